// The casing-settle timer chain of a projector and the custom frame fit.
#include "scene/casing_settle_timer.h"

#include <algorithm>
#include <cmath>

#include "projector/casing_settle.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"

namespace cinema {

namespace {

// Replaces the projector's settle timer by one due after `delayMs`; false (nothing stored) when
// the host gives no timer.
Bool ArmCasingSettleTimer(ProjectorGenerator& generator, const GeData& link, Int32 delayMs) {
  std::unique_ptr<HostTimer> timer = CreateTimer(delayMs * 0.001, [link] { OnCasingSettleTimer(link); });
  if (!timer) return false;
  generator.ReplaceSettleTimer(std::move(timer));
  return true;
}

Int32 NonZeroTime(Int32 now) { return now == 0 ? 1 : now; }

Float PositiveOr(const BaseContainer& data, Int32 id, Float fallback) {
  const Float value = data.GetFloat(id);
  return std::isfinite(value) && value > 0 ? value : fallback;
}

}  // namespace

void ProjectorGenerator::ScheduleCasingSettle(BaseObject* object) {
  if (!object || !GeIsMainThread()) return;
  const Int32 now = GeGetTimer();
  if (settleArmedTime != 0 && static_cast<Int32>(static_cast<UInt32>(now) - static_cast<UInt32>(settleArmedTime)) <
                                  kCasingSettleWindowMs) {
    return;
  }
  GeData link;
  link.SetLink(object);
  if (ArmCasingSettleTimer(*this, link, kCasingSettleDelayMs)) settleArmedTime = NonZeroTime(now);
}

void OnCasingSettleTimer(const GeData& link) {
  BaseDocument* document = GetActiveDocument();
  auto* object = document ? static_cast<BaseObject*>(link.GetLink(document, kProjectorId)) : nullptr;
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  if (!generator) return;
  const Int32 now = GeGetTimer();
  const Int32 last = generator->GetSettleStartTime();
  const UInt32 sinceEdit = static_cast<UInt32>(now) - static_cast<UInt32>(last);
  if (last != 0 && sinceEdit < static_cast<UInt32>(kCasingSettleDelayMs) &&
      ArmCasingSettleTimer(*generator, link, last - now + 515)) {
    generator->SetSettleArmedTime(NonZeroTime(now));
    return;
  }
  generator->SetSettleArmedTime(0);
  CasingSettle(object, document);
}

Bool FitCustomFrameToBody(BaseContainer* data) {
  if (!data || !IsCustomProjector(data) || EffectiveFrameChoice(data) != 1) return false;
  const Vector body(PositiveOr(*data, PROJECTOR_CUSTOM_BODY_WIDTH, 80), PositiveOr(*data, PROJECTOR_CUSTOM_BODY_HEIGHT, 40),
                    PositiveOr(*data, PROJECTOR_CUSTOM_BODY_DEPTH, 110));
  const Vector last = data->GetVector(PROJECTOR_FRAME_FITTED_BOX);
  Bool rescaled = false;
  if (last.x > 0 && last.y > 0 && last.z > 0) {
    if ((body - last).GetLength() < 1e-6) return false;
    const Int32 frameIds[] = {PROJECTOR_CUSTOM_FRAME_WIDTH, PROJECTOR_CUSTOM_FRAME_HEIGHT, PROJECTOR_CUSTOM_FRAME_DEPTH};
    const Float now[] = {body.x, body.y, body.z};
    const Float before[] = {last.x, last.y, last.z};
    for (int i = 0; i < 3; ++i) {
      const Float old = PositiveOr(*data, frameIds[i], before[i] * 1.2);
      data->SetFloat(frameIds[i], std::max(now[i] * old / before[i], 1.0));
    }
    rescaled = true;
  }
  data->SetVector(PROJECTOR_FRAME_FITTED_BOX, body);
  return rescaled;
}

}  // namespace cinema
