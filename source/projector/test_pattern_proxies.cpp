// Reaching the slide's Test Pattern from the projector, and the Test Pattern defaults.
#include "projector/test_pattern_proxies.h"

#include <atomic>
#include <mutex>

#include "projector/projector_params.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

// The Test Pattern's overlay switches counted with the projector's own ones.
constexpr Int32 kPatternOverlaySwitches[] = {1030, 1102, 1020, 1031, 1033, 1103, 1104, 1105};
constexpr Int32 kProjectorOverlaySwitches[] = {PROJECTOR_SHOW_FRUSTUM,      PROJECTOR_SHOW_IMAGE_PLANE,
                                               PROJECTOR_SHOW_HUD_TILE,     PROJECTOR_SHOW_THROW_RANGE,
                                               PROJECTOR_SHOW_IMAGE_HANDLES, PROJECTOR_SHOW_BANKING_RING,
                                               PROJECTOR_SHOW_BUTTON_BAR};
constexpr Int32 kOverlayTotal = 16;

// The defaults and their one-time guard: `built` is published after the container is filled, so a
// reader that sees it set reads a complete container without taking the lock.
struct DefaultsSlot {
  std::mutex mutex;
  std::atomic<bool> built{false};
  BaseContainer container;
};

DefaultsSlot& Defaults() {
  static DefaultsSlot slot;
  return slot;
}

// Fills the defaults from a freshly allocated Test Pattern (its initialisation sets them all);
// empty when the shader cannot be allocated. Called under the slot's lock.
void BuildTestPatternDefaults(BaseContainer& defaults) {
  defaults = BaseContainer();
  BaseShader* shader = BaseShader::Alloc(kTestPatternShaderId);
  if (!shader) return;
  if (const BaseContainer* data = shader->GetDataInstance()) defaults = *data;
  BaseShader::Free(shader);
}

}  // namespace

Bool IsTestPatternProxy(Int32 id) { return id >= PROJECTOR_TEST_PATTERN_FIRST && id <= PROJECTOR_TEST_PATTERN_LAST; }

const BaseContainer& TestPatternDefaults() { return EnsureTestPatternDefaults(); }

const BaseContainer& EnsureTestPatternDefaults() {
  DefaultsSlot& slot = Defaults();
  if (!slot.built.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.built.load(std::memory_order_relaxed)) {
      BuildTestPatternDefaults(slot.container);
      slot.built.store(true, std::memory_order_release);
    }
  }
  return slot.container;
}

void ReleaseTestPatternDefaults() {
  DefaultsSlot& slot = Defaults();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.built.store(false, std::memory_order_release);
  slot.container = BaseContainer();
}

BaseShader* FindSlideTestPattern(const BaseObject* object, BaseMaterial** material) {
  if (material) *material = nullptr;
  const BaseContainer* data = ProjectorData(object);
  BaseDocument* document = object ? object->GetDocument() : nullptr;
  if (!data || !document) return nullptr;
  auto* slide = static_cast<BaseMaterial*>(data->GetLink(PROJECTOR_SLIDE_MATERIAL, document, Mbase));
  if (!slide) return nullptr;
  if (material) *material = slide;
  for (BaseShader* shader = slide->GetFirstShader(); shader; shader = shader->GetNext()) {
    if (shader->IsInstanceOf(kTestPatternShaderId)) return shader;
  }
  return nullptr;
}

void CountDrawnOverlays(const BaseObject* object, Int32& count, Int32& total) {
  total = kOverlayTotal;
  count = 0;
  const BaseContainer* data = ProjectorData(object);
  if (!data) return;
  for (Int32 id : kProjectorOverlaySwitches) count += data->GetBool(id) ? 1 : 0;
  count += data->GetBool(PROJECTOR_SHOW_PICTURE, true) ? 1 : 0;
  const BaseShader* pattern = FindSlideTestPattern(object);
  const BaseContainer* patternData = pattern ? pattern->GetDataInstance() : &TestPatternDefaults();
  if (!patternData) return;
  for (Int32 id : kPatternOverlaySwitches) count += patternData->GetBool(id) ? 1 : 0;
}

}  // namespace cinema
