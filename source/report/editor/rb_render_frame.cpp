// RenderFrame: the camera of a camera-choice id, the document copy with its projector switches and
// its own camera mapping, the render settings and the host's renderer with the time-out break test.
// Relies on the projector services (list, state, hash, generated camera, slide shader, camera
// mapping) and the top view beside it.
#include "report/editor/rb_render_frame.h"

#include <algorithm>

#include "projector/execution_passes.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "scenehook/camera_mapping.h"
#include "scenehook/projector_scenehook.h"
#include "report/model/report_number_text.h"
#include "report/model/report_scene_data.h"
#include "scene/cache_lookups.h"
#include "scene/slide_material.h"

namespace cinema {

namespace {

// Render settings written over the copy's active render data (host ids).
constexpr Int32 kRenderEngine = 5300;
constexpr Int32 kAntialiasing = 5002;
constexpr Int32 kWidth = 5008;
constexpr Int32 kHeight = 5009;
constexpr Int32 kFilmAspect = 6006;
constexpr Int32 kPixelAspect = 6008;
constexpr Int32 kFixedIntSettings[2][2] = {{6002, 0}, {5016, 1}};
constexpr Int32 kBoolSettingsOff[] = {6014, 5076, 5036, 5202};
constexpr Int32 kRenderFlags = 3;

bool HasPrefix(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string ProjectorChoiceId(const BaseObject* projector) {
  return "proj:" + ObjectHexId(HashObjectUniqueId(projector));
}

// The camera a non-"top" choice names, in the user's document. `notBuilt` is set when the choice
// names a projector whose generated scene holds no camera yet.
BaseObject* FindChosenCamera(BaseDocument* document, const std::string& cameraId,
                             const std::vector<BaseObject*>& projectors, bool& notBuilt) {
  if (cameraId == "view") {
    BaseDraw* view = document->GetActiveBaseDraw();
    if (!view) return nullptr;
    if (BaseObject* camera = view->GetSceneCamera(document)) return camera;
    return view->GetEditorCamera();
  }
  if (HasPrefix(cameraId, "cam:")) return FindObjectByHexId(document->GetFirstObject(), cameraId.substr(4));
  if (HasPrefix(cameraId, "proj:")) {
    for (BaseObject* projector : projectors) {
      if (ProjectorChoiceId(projector) != cameraId) continue;
      BaseObject* camera = FindProjectorCamera(projector->GetCache());
      notBuilt = camera == nullptr;
      return camera;
    }
  }
  return nullptr;
}

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The switches of the copy's projectors, paired by hierarchy order with the user's projectors whose
// ids the lists name.
void SwitchProjectors(const std::vector<BaseObject*>& projectors, BaseDocument* copy,
                      const std::vector<std::string>& patternIds, const std::vector<std::string>& contentIds,
                      const std::string& soloId) {
  const std::vector<BaseObject*> copies = ListDocumentProjectors(copy);
  const size_t count = std::min(projectors.size(), copies.size());
  for (size_t i = 0; i < count; ++i) {
    const std::string id = ProjectorChoiceId(projectors[i]);
    BaseObject* projector = copies[i];
    BaseContainer* data = projector->GetDataInstance();
    if (!soloId.empty() && soloId != id) {
      SetProjectorFlag(projector, PROJECTOR_STATE_ACTIVE, false);
    } else if (Contains(patternIds, id)) {
      SetProjectorFlag(projector, PROJECTOR_STATE_SHOW_SLIDE, true);
      if (data) data->SetFilename(PROJECTOR_SLIDE_FILE, Filename());  // no picture: the test pattern shows
      RefreshSlideShader(projector);
    } else if (Contains(contentIds, id) && data) {
      // A projector that would show its test pattern lights the scene with flat white instead.
      if (ReadProjectorState(projector).showSlide && !data->GetFilename(PROJECTOR_SLIDE_FILE).IsPopulated()) {
        const Float white[3] = {1, 1, 1};
        SetProjectorColour(projector, white);
        SetProjectorFlag(projector, PROJECTOR_STATE_SHOW_SLIDE, false);
        RefreshSlideShader(projector);
      }
    }
  }
}

// Builds and maps the copy on its own: the scene hook's mapping job serves the active document
// only and may not have run yet (a scene just opened) or lag the switches (a projector switched off
// would keep its texture tags), so the copy's camera-mapped projection would differ from what the
// scene renders. The copy keeps the light budget's choice of the document.
void MapCopy(BaseDocument* copy) {
  if (IsCameraMappingMode() && !copy->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_NONE)) return;
  MapDocumentForRender(copy);
}

// The active render data's settings of the copy (none when it has no render data) with the
// frame's engine, size and fixed switches.
BaseContainer FrameSettings(BaseDocument* copy, int width, int height, int quality, int renderEngine) {
  BaseContainer settings;
  if (RenderData* renderData = copy->GetActiveRenderData())
    if (const BaseContainer* data = renderData->GetDataInstance()) settings = *data;
  if (renderEngine >= 0) {
    settings.SetInt32(kRenderEngine, renderEngine);
  } else if (quality == 0) {
    settings.SetInt32(kRenderEngine, 0);
    settings.SetInt32(kAntialiasing, 1);
  }
  settings.SetInt32(kWidth, width);
  settings.SetInt32(kHeight, height);
  settings.SetFloat(kFilmAspect, static_cast<Float>(width) / height);
  settings.SetFloat(kPixelAspect, 1.0);
  for (const auto& [id, value] : kFixedIntSettings) settings.SetInt32(id, value);
  for (Int32 id : kBoolSettingsOff) settings.SetBool(id, false);
  return settings;
}

std::string RenderFailure(Int32 result, RbRenderThread& thread, double timeoutSeconds) {
  if (thread.TestBreak())
    return "The render took longer than " + RbFixed(timeoutSeconds, 0) + " s and was stopped.";
  if (result == RENDERRESULT_USERBREAK) return "Render cancelled.";
  return "The render failed (code " + std::to_string(result) + ").";
}

}  // namespace

Bool RbRenderThread::TestBreak() { return timeout > 0 && GeGetMilliSeconds() - start > timeout; }

BaseObject* FindObjectByHexId(BaseObject* start, const std::string& hex) {
  for (BaseObject* op = start; op; op = op->GetNext()) {
    if (ObjectHexId(op->GetGUID()) == hex) return op;
    if (BaseObject* found = FindObjectByHexId(op->GetDown(), hex)) return found;
  }
  return nullptr;
}

BaseBitmap* RenderFrame(BaseDocument* document, const std::string& cameraId, int width, int height, int quality,
                        const std::vector<std::string>& patternIds, std::string& error, double timeoutSeconds,
                        int renderEngine, const std::string& soloId, const std::vector<std::string>& contentIds) {
  if (width <= 0 || height <= 0 || !document || !GeIsMainThread()) {
    error = kRbRenderNothing;
    return nullptr;
  }
  const std::vector<BaseObject*> projectors = ListDocumentProjectors(document);

  // The camera, free and owned here: the top view's own, or a childless copy of the chosen one.
  // Without one the message comes from what the search found, never from the caller's text.
  const bool top = cameraId == "top";
  Matrix cameraMatrix;
  BaseObject* camera = nullptr;
  if (top) {
    camera = MakeTopViewCamera(document, projectors, width, height, cameraMatrix);
  } else {
    bool notBuilt = false;
    BaseObject* chosen = FindChosenCamera(document, cameraId, projectors, notBuilt);
    if (!chosen) {
      error = notBuilt ? kRbRenderNoProjectorCamera : kRbRenderCameraGone;
      return nullptr;
    }
    cameraMatrix = chosen->GetMg();
    camera = chosen->GetClone(COPYFLAGS_NONE);
    while (BaseObject* child = camera ? camera->GetDown() : nullptr) {
      child->Remove();
      BaseObject::Free(child);
    }
  }
  if (!camera) {
    error = kRbRenderOutOfMemory;
    return nullptr;
  }

  BaseDocument* copy = document->GetClone(COPYFLAGS_DOCUMENT);
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  if (!copy || !bitmap || bitmap->Init(width, height, 24) != IMAGERESULT_OK) {
    BaseObject::Free(camera);
    BaseBitmap::Free(bitmap);
    BaseDocument::Free(copy);
    error = kRbRenderOutOfMemory;
    return nullptr;
  }
  if (!patternIds.empty() || !contentIds.empty() || !soloId.empty())
    SwitchProjectors(projectors, copy, patternIds, contentIds, soloId);
  MapCopy(copy);

  copy->InsertObject(camera);  // the copy owns it from here on
  camera->SetMg(cameraMatrix);
  if (BaseDraw* view = copy->GetRenderBaseDraw()) view->SetSceneCamera(camera);
  if (top) {
    BaseObject* light = MakeTopViewLight();
    if (!light) {
      BaseBitmap::Free(bitmap);
      BaseDocument::Free(copy);
      error = kRbRenderOutOfMemory;
      return nullptr;
    }
    copy->InsertObject(light);
  }

  const BaseContainer settings = FrameSettings(copy, width, height, quality, renderEngine);
  RbRenderThread thread;
  thread.timeout = timeoutSeconds * 1000;
  thread.start = GeGetMilliSeconds();
  const Int32 result = RenderDocument(copy, settings, nullptr, bitmap, kRenderFlags, &thread);
  BaseDocument::Free(copy);
  if (result == RENDERRESULT_OK) return bitmap;
  BaseBitmap::Free(bitmap);
  error = RenderFailure(result, thread, timeoutSeconds);
  return nullptr;
}

}  // namespace cinema
