// The casing-settle timer chain of a projector and the custom frame fit.
#include "scene/casing_settle_timer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <vector>

#include "projector/casing_settle.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"

namespace cinema {

namespace {

// The projectors that hold a settle timer, so that the module's end can cancel them all. A node
// leaves it when it is destroyed; every change of a node's timer happens under the lock.
struct SettleTimerRegistry {
  std::mutex mutex;
  std::set<ProjectorGenerator*> holders;
};

SettleTimerRegistry& Registry() {
  static SettleTimerRegistry registry;
  return registry;
}

// Zero stands for "no time" in the armed and start times, so a clock reading of exactly 0 is
// stored as 1, one millisecond off.
Int32 NonZeroTime(UInt32 now) { return now == 0 ? 1 : static_cast<Int32>(now); }

// Milliseconds from `earlier` to `later` on the host's 32-bit clock, across its wrap.
UInt32 ElapsedMs(Int32 earlier, Int32 later) { return static_cast<UInt32>(later) - static_cast<UInt32>(earlier); }

Float PositiveOr(const BaseContainer& data, Int32 id, Float fallback) {
  const Float value = data.GetFloat(id);
  return std::isfinite(value) && value > 0 ? value : fallback;
}

void FreeLink(const BaseLink* link) {
  // The shared link is const, while Free needs a pointer it may modify, hence the cast and the
  // local copy.
  auto* owned = const_cast<BaseLink*>(link);
  BaseLink::Free(owned);
}

}  // namespace

void ProjectorGenerator::ReplaceSettleTimer(std::unique_ptr<HostTimer> timer) {
  SettleTimerRegistry& registry = Registry();
  std::unique_ptr<HostTimer> previous;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    previous = std::move(settleTimer);
    settleTimer = std::move(timer);
    // Storing a null timer removes the node, so the set holds just the nodes that have a timer.
    if (settleTimer) {
      registry.holders.insert(this);
    } else {
      registry.holders.erase(this);
    }
  }
  // Cancelled outside the lock: the old job's captured link goes with it.
}

void ProjectorGenerator::ReleaseSettleTimer() {
  SettleTimerRegistry& registry = Registry();
  // Declared ahead of the locked block, so the timer is destroyed after the lock is released.
  std::unique_ptr<HostTimer> timer;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.holders.erase(this);
    timer = std::move(settleTimer);
  }
}

void EndCasingSettleTimers() {
  SettleTimerRegistry& registry = Registry();
  std::vector<std::unique_ptr<HostTimer>> timers;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    // ReleaseSettleTimer would not do here: it takes the same mutex again and erases from the set
    // this loop is walking.
    for (ProjectorGenerator* holder : registry.holders) timers.push_back(holder->TakeSettleTimer());
    registry.holders.clear();
  }
}

Bool ArmCasingSettleTimer(ProjectorGenerator& projector, const SettleLink& link, Int32 delayMs) {
  if (!link) return false;
  const Float64 seconds = delayMs * 0.001;
  SettleLink copy = link;
  // The job captures the link, not the projector, so a node deleted meanwhile is noticed when the
  // link is resolved. A 500 ms delay gets 50 ms of tolerance; a 16 ms one would get 1.6 and is
  // raised to 10.
  std::unique_ptr<HostTimer> timer =
      CreateTimer(seconds, [copy] { OnCasingSettleTimer(copy); }, std::max(0.1 * seconds, 0.01));
  // An earlier timer stays in place when no new one could be made, since the replacement comes
  // after this test.
  if (!timer) return false;
  projector.ReplaceSettleTimer(std::move(timer));
  return true;
}

void ProjectorGenerator::ScheduleCasingSettle(BaseObject* object) {
  if (!object || !GeIsMainThread()) return;
  const Int32 now = GeGetTimer();
  // Armed at 10000, an edit at 11500 returns here, while one at 12000 arms a new timer in place of
  // the old.
  if (settleArmedTime != 0 && static_cast<Int32>(ElapsedMs(settleArmedTime, now)) < kCasingSettleWindowMs) return;
  SettleLink link(BaseLink::Alloc(), FreeLink);
  if (!link) return;
  const_cast<BaseLink*>(link.get())->SetLink(object);
  // The time is noted only for a timer that started; after a failure the next edit tries again.
  if (ArmCasingSettleTimer(*this, link, kCasingSettleDelayMs)) settleArmedTime = NonZeroTime(now);
}

void OnCasingSettleTimer(const SettleLink& link) {
  BaseDocument* document = GetActiveDocument();
  if (!document || !link) return;
  auto* object = static_cast<BaseObject*>(link->GetLink(document, kProjectorId));
  ProjectorGenerator* projector = ProjectorGenerator::From(object);
  if (!projector) return;
  const Int32 now = GeGetTimer();
  const Int32 last = projector->GetSettleStartTime();
  const UInt32 sinceEdit = ElapsedMs(last, now);
  // An edit 200 ms old re-arms for 515 - 200 = 315 ms. Since the age is below 500, the delay is at
  // least 16 ms. If arming fails, the code falls through and settles now.
  if (last != 0 && sinceEdit < static_cast<UInt32>(kCasingSettleDelayMs) &&
      ArmCasingSettleTimer(*projector, link, kCasingSettleRearmMs - static_cast<Int32>(sinceEdit))) {
    projector->SetSettleArmedTime(NonZeroTime(now));
    return;
  }
  // Cleared before settling, so the next edit can arm a timer without waiting for the window to
  // pass.
  projector->SetSettleArmedTime(0);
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
      // A body width going from 80 to 100 takes a frame of 96 to 100 * 96 / 80 = 120. A frame size
      // that is not above 0 starts from 1.2 times the old body, here also 96.
      const Float old = PositiveOr(*data, frameIds[i], before[i] * 1.2);
      data->SetFloat(frameIds[i], std::max(now[i] * old / before[i], 1.0));
    }
    rescaled = true;
  }
  data->SetVector(PROJECTOR_FRAME_FITTED_BOX, body);
  return rescaled;
}

}  // namespace cinema
