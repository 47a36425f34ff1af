// Saving the Projector Builder's design: the preset file (JSON in metres and degrees) and, for a
// projector body, its chassis picture beside it. Both are written to a temporary file in the save
// folder and renamed over the target, so a failed save leaves an earlier file intact.
#include <filesystem>

#include "common/atomic_file_write.h"
#include "models/builder_preset.h"
#include "objects/projector_builder.h"
#include "models/preset_file_names.h"
#include "catalogue/procedural_preset.h"

namespace cinema {

namespace {

// Checks the save folder and the name, builds the preset from the object's parameters, writes it
// as JSON and, for a projector, paints and writes a PNG with the same base name. Each failed check
// shows a warning box and ends the save, so the status text and the redraw are reached after
// complete success alone. The model and placement read once from the container feed both files,
// which keeps the picture in step with the JSON.
constexpr Int32 kWarningBox = MESSAGE_ICON_WARNING | MESSAGE_OK;  // 48

void Warn(const std::string& text) { MessageDialog(kWarningBox, String(text)); }

std::string PathText(const std::filesystem::path& path) { return path.string(); }

}  // namespace

// Returns false for an empty picture, a failed allocation or a failed write. The bitmap is created
// here and freed here, and the caller gets nothing but the result.
Bool WriteChassisPicture(const std::string& pngPath, const vellum_core::ProceduralModel& model,
                         const vellum_core::LensPlacement& placement) {
  const vellum_core::GreyPicture picture = vellum_core::PaintBuilderChassisPicture(model, placement);
  if (picture.width <= 0 || picture.height <= 0 || picture.pixels.empty()) return false;
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp) return false;
  bool ok = bmp->Init(picture.width, picture.height, 24) == IMAGERESULT_OK;
  if (ok) {
    for (Int32 y = 0; y < picture.height; ++y)
      for (Int32 x = 0; x < picture.width; ++x) {
        // Pixels lie row by row, so x = 3, y = 2 in a picture 640 wide reads index 2 * 640 + 3 =
        // 1283. The cast widens y before the multiplication, so a large picture cannot overflow
        // Int32.
        const Int32 v = picture.pixels[static_cast<size_t>(y) * picture.width + x];
        bmp->SetPixel(x, y, v, v, v);
      }
    ok = vellum_core::WriteFileAtomically(
        std::filesystem::path(pngPath),
        [&](const std::filesystem::path& temporary) {
          // The picture goes to the path handed in by the writer, not to pngPath; saving straight
          // to the target would defeat the replacement by rename.
          return bmp->Save(Filename(temporary.string().c_str()), FILTER_PNG) == IMAGERESULT_OK;
        },
        nullptr);
  }
  // Reached after a failed Init or save as well, so the bitmap is released on each path after its
  // allocation.
  BaseBitmap::Free(bmp);
  return ok;
}

void SaveBuilderPreset(BaseObject* op, Bool isLens) {
  if (!op) return;
  const BaseContainer* bc = op->GetDataInstance();
  if (!bc) return;
  const std::string kind = isLens ? "lens" : "projector";
  const std::string label = isLens ? "Lens Name" : "Projector Name";
  const Int32 nameId = isLens ? kBuilderLensName : kBuilderProjectorName;
  const Int32 statusId = isLens ? kBuilderLensStatus : kBuilderProjectorStatus;

  const std::string folderText = bc->GetFilename(kBuilderSaveFolder).GetPath();
  if (folderText.empty()) {
    Warn("The " + kind + " preset was not saved: no save folder is set.\n\n"
         "Choose a folder in \"Save Folder\" at the top of the Projector Builder, then press Save again.");
    return;
  }
  if (!GeFExist(Filename(folderText.c_str()), true)) {
    Warn("The " + kind + " preset was not saved: the save folder does not exist.\n\n" + folderText +
         "\n\nCreate it, or choose another folder in \"Save Folder\".");
    return;
  }
  const std::string name = bc->GetString(nameId).ToUtf8();
  // Also keeps reserved device names out and the name within the file system's 255 bytes.
  const std::string base = vellum_core::PresetFileBaseName(name);
  // An empty base name would give a file called just ".json", so the save stops before any path is
  // built.
  if (base.empty()) {
    Warn("The " + kind + " preset was not saved: \"" + label + "\" is empty.\n\n"
         "The file is named after it. Fill it in, then press Save again.");
    return;
  }
  const std::filesystem::path folder(folderText);
  const std::filesystem::path presetPath = folder / (base + ".json");

  vellum_core::ProceduralModel model;
  vellum_core::LensPlacement placement;
  ReadBuilderModel(bc, model, placement);
  const vellum_core::Procedural3DPreset preset = vellum_core::MakeBuilderPreset(model, placement, isLens, name);
  const std::string text = vellum_core::WriteProcedural3DPreset(preset);
  if (!vellum_core::WriteFileAtomically(presetPath, text, nullptr)) {
    Warn("The " + kind + " preset was not saved: the file could not be written.\n\n" + PathText(presetPath) +
         "\n\nCheck that you are allowed to write in this folder and that the file is not open elsewhere.");
    return;
  }
  std::string status = "Saved " + PathText(presetPath);
  if (!isLens) {
    const std::filesystem::path picturePath = folder / (base + ".png");
    // The JSON is already on disk at this point. A failed picture leaves it there and keeps the
    // old status text, and the warning says which half succeeded.
    if (!WriteChassisPicture(picturePath.string(), model, placement)) {
      Warn("The projector preset was saved, but its texture could not be written.\n\n" + PathText(picturePath) +
           "\n\nCheck that you are allowed to write in this folder and that the file is not open elsewhere.");
      return;
    }
    status += " and " + picturePath.filename().string();
  }
  // The status goes in through SetParameter, and the description is marked dirty before EventAdd
  // so that the panel shows the new text.
  op->SetParameter(DescID(statusId), GeData(String(status)));
  StatusSetText(String(status));
  op->SetDirty(DIRTYFLAGS_DESCRIPTION);
  EventAdd();
}

}  // namespace cinema
