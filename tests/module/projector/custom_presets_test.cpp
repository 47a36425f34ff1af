// Custom projector presets: the save and load columns, the file chosen by QV_PRESET_FILE or the
// scripted dialog, the size limit, every failure box, a failed save leaving the old file, refused
// links and folders, and a load as one undo step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "host_control.h"
#include "models/custom_projector_preset.h"
#include "projector/custom_presets.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"

using namespace cinema;

namespace {

// QV_PRESET_FILE for one test; unset again afterwards.
class PresetFileSetting {
 public:
  // The last argument makes setenv replace a value that is already there.
  explicit PresetFileSetting(const std::string& value) { setenv("QV_PRESET_FILE", value.c_str(), 1); }
  // The variable is removed, not put back to an earlier value, so two of these must not be nested:
  // the inner one would take the outer setting away.
  ~PresetFileSetting() { unsetenv("QV_PRESET_FILE"); }
};

// Binary mode keeps the bytes as they are, which the comparisons with the old file need. A file
// that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the file is complete when the
  // function returns. Existing content is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Save and load run on projectors in a real document, since a load records an undo step there.
// Results are read back from three places: the file, the message boxes and the status lines.
class CustomPresetTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    // The variable may come from the environment the tests are started in. Removing it first lets
    // tests without a PresetFileSetting reach the dialogs.
    unsetenv("QV_PRESET_FILE");
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    // Only the path is set; the file does not exist until a test writes or saves it.
    preset_ = folder_.Path() / "preset.json";
  }
  // A custom projector in the test document with a full set of custom values.
  BaseObject* DocumentProjector(const char* name = "Hall Left") {
    // The name given here matters: a save puts it into the preset and derives the dialog's default
    // file name from it.
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    op->SetName(String(name));
    doc_->InsertObject(op);
    return op;
  }
  ProjectorGenerator& Generator(BaseObject* op) { return *ProjectorGenerator::From(op); }
  // The texts come in the order the boxes were shown. Tests compare the whole list, so an extra
  // box fails as well as a missing one.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& record : cinema_test::Modals::Records()) texts.push_back(record.text);
    return texts;
  }
  std::vector<std::string> Statuses() const {
    std::vector<std::string> texts;
    for (const auto& entry : cinema_test::Host::Log("status")) texts.push_back(entry.text);
    return texts;
  }
  // Parses the saved file with the same reader a load uses. If it is refused, the check fails with
  // the reader's reason, and the tests go on with whatever the preset then holds.
  vellum_core::CustomProjectorPreset Saved() const {
    vellum_core::CustomProjectorPreset preset;
    std::string error;
    EXPECT_TRUE(vellum_core::ReadCustomProjectorPreset(ReadFile(preset_), preset, &error)) << error;
    return preset;
  }
  // The box names the path, so callers must pass exactly the path the code under test was given.
  std::string NotPresetBox(const std::filesystem::path& path) const {
    return "The preset was not loaded: the file could not be read, or is not a preset.\n\n" + path.string();
  }
  std::string NotSavedBox(const std::filesystem::path& path) const {
    return "The preset was not saved: the file could not be written.\n\n" + path.string() +
           "\n\nCheck that you are allowed to write in this folder and that the file is not open elsewhere.";
  }

  BaseDocument* doc_ = nullptr;
  std::filesystem::path preset_;
};

// The file holds metres and fractions of the whole image, the parameters centimetres and fractions
// of half an image. The same test feeds values that are out of range and expects them repaired in
// the file.
TEST_F(CustomPresetTest, SaveConvertsCentimetresShiftsRangeAndFrame) {
  PresetFileSetting setting(preset_.string());
  BaseObject* op = DocumentProjector();
  BaseContainer* data = op->GetDataInstance();
  // Zero is not a usable depth: the file gets 1.1 m for the body, and 1.32 m for the frame whose
  // depth is zeroed on the next line.
  data->SetFloat(PROJECTOR_CUSTOM_BODY_DEPTH, 0);
  data->SetFloat(PROJECTOR_CUSTOM_FRAME_DEPTH, 0);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_UP, 50);   // a percentage
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_DOWN, 1);  // one half image
  data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 1.2);
  // The maximum lies below the minimum, so the saved maximum is raised to 1.2 and the range is
  // never reversed.
  data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 1.0);
  // The two frame settings disagree on purpose. The saved preset has its frame enabled, so the on
  // switch is enough without a frame choice.
  data->SetInt32(PROJECTOR_FRAME_CHOICE, 0);
  data->SetBool(PROJECTOR_CUSTOM_FRAME_ON, true);
  data->SetInt32(PROJECTOR_CUSTOM_LENS_TYPE, 7);
  data->SetInt32(PROJECTOR_CUSTOM_PIXELS_H, 2147483647);  // as a scene file may hold them
  data->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, -5);

  SaveCustomPreset(Generator(op), op);

  const vellum_core::CustomProjectorPreset saved = Saved();
  EXPECT_EQ(saved.name, "Hall Left");
  EXPECT_DOUBLE_EQ(saved.model.width, 0.8);
  EXPECT_DOUBLE_EQ(saved.model.depth, 1.1);
  EXPECT_DOUBLE_EQ(saved.frameDepth, 1.32);
  // A shift parameter of 50 is read as 50 %, that is 0.5 of half an image, or 0.25 of the whole.
  // The value 1 is one half image, which makes 0.5.
  EXPECT_DOUBLE_EQ(saved.shiftUp, 0.25);
  EXPECT_DOUBLE_EQ(saved.shiftDown, 0.5);
  EXPECT_DOUBLE_EQ(saved.throwRatioMin, 1.2);
  EXPECT_DOUBLE_EQ(saved.throwRatioMax, 1.2);
  EXPECT_TRUE(saved.frameEnabled);
  // Lens type 7 is not kept but saved as 0. The pixel counts below are clamped instead: the huge
  // one to kMaxCustomPixels, the negative one to 1.
  EXPECT_EQ(saved.model.lensType, 0);
  EXPECT_EQ(saved.matrixWidth, kMaxCustomPixels);
  EXPECT_EQ(saved.matrixHeight, 1);
  EXPECT_TRUE(cinema_test::Modals::FileSelects().empty());
  EXPECT_EQ(Statuses(), std::vector<std::string>{"Saved " + preset_.string()});
}

TEST_F(CustomPresetTest, LoadWritesTheLoadColumnAndKeepsTheName) {
  PresetFileSetting setting(preset_.string());
  vellum_core::CustomProjectorPreset preset;
  preset.name = "Other Name";
  preset.model.depth = 1.1;
  preset.shiftUp = 0.25;
  preset.shiftLeft = 0.5;
  preset.model.lensType = 2;
  preset.matrixWidth = 3840;
  preset.frameEnabled = true;
  preset.frameDepth = 1.32;
  WriteFile(preset_, vellum_core::WriteCustomProjectorPreset(preset));
  BaseObject* op = DocumentProjector();
  // Switched on beforehand so the test can see the load switch it off: a loaded frame is expressed
  // by the frame choice alone.
  op->GetDataInstance()->SetBool(PROJECTOR_CUSTOM_FRAME_ON, true);

  LoadCustomPreset(Generator(op), op);

  const BaseContainer* data = op->GetDataInstance();
  EXPECT_EQ(op->GetName(), String("Hall Left"));
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_CUSTOM_BODY_DEPTH), 110);
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_CUSTOM_FRAME_DEPTH), 132);
  // The reverse of saving: 0.25 of the whole image is 0.5 of half an image, and 0.5 becomes 1.0.
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_CUSTOM_SHIFT_UP), 0.5);
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_CUSTOM_SHIFT_LEFT), 1.0);
  EXPECT_EQ(data->GetInt32(PROJECTOR_CUSTOM_LENS_TYPE), 2);
  EXPECT_EQ(data->GetInt32(PROJECTOR_CUSTOM_PIXELS_H), 3840);
  EXPECT_EQ(data->GetInt32(PROJECTOR_FRAME_CHOICE), 1);
  EXPECT_FALSE(data->GetBool(PROJECTOR_CUSTOM_FRAME_ON));
  // The box the frame was fitted to is the loaded body in centimetres. Only the depth was set in
  // this preset; 80 and 40 come from its default width and height.
  const Vector box = data->GetVector(PROJECTOR_FRAME_FITTED_BOX);
  EXPECT_NEAR(box.x, 80, 1e-9);
  EXPECT_NEAR(box.y, 40, 1e-9);
  EXPECT_NEAR(box.z, 110, 1e-9);
  EXPECT_EQ(Statuses(), std::vector<std::string>{"Loaded " + preset_.string()});
  EXPECT_TRUE(Boxes().empty());
}

// The shift does not come back as the same number but as the same shift: 50 is saved as 0.25 and
// loaded as 0.5, which means 50 % without the percentage form. The width returns exactly, 93.5 cm
// by way of 0.935 m.
TEST_F(CustomPresetTest, SavedPresetLoadsBackToTheSameParameters) {
  PresetFileSetting setting(preset_.string());
  BaseObject* source = DocumentProjector();
  source->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_SHIFT_UP, 50);
  source->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 93.5);
  SaveCustomPreset(Generator(source), source);
  BaseObject* target = DocumentProjector("Second");
  LoadCustomPreset(Generator(target), target);
  EXPECT_DOUBLE_EQ(target->GetDataInstance()->GetFloat(PROJECTOR_CUSTOM_SHIFT_UP), 0.5);
  EXPECT_DOUBLE_EQ(target->GetDataInstance()->GetFloat(PROJECTOR_CUSTOM_BODY_WIDTH), 93.5);
}

TEST_F(CustomPresetTest, FileSizeDecidesWhetherALoadIsRead) {
  PresetFileSetting setting(preset_.string());
  const std::string valid = vellum_core::WriteCustomProjectorPreset(vellum_core::CustomProjectorPreset{});
  struct Case {
    size_t size;
    bool read;
  } cases[] = {{4194304, true}, {4194305, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    cinema_test::Modals::Clear();
    // Spaces after the JSON text leave it valid, so size is the sole difference between the first
    // two cases.
    WriteFile(preset_, c.size == 0 ? std::string() : valid + std::string(c.size - valid.size(), ' '));
    BaseObject* op = DocumentProjector();
    // A width unlike the preset's default of 80 cm, so the final value shows whether the load took
    // place.
    op->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 50);
    LoadCustomPreset(Generator(op), op);
    EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(PROJECTOR_CUSTOM_BODY_WIDTH), c.read ? 80 : 50);
    EXPECT_EQ(Boxes(), c.read ? std::vector<std::string>{} : std::vector<std::string>{NotPresetBox(preset_)});
  }
}

// These files can be read but are refused for their content, so the box gives a reason. 1e307 m is
// a finite number, but times 100 it exceeds the largest double, about 1.8e308, and the conversion
// to centimetres has to catch that.
TEST_F(CustomPresetTest, RefusedPresetsShowTheReasonAndChangeNothing) {
  PresetFileSetting setting(preset_.string());
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"[1, 2]", "not a JSON object"},
      {"{\"format\": \"orvex.customprojector\", \"body\": {\"width\": -1}}", "body.width must be > 0"},
      // Taken by the reader in metres, but not finite in centimetres.
      {"{\"format\": \"orvex.customprojector\", \"body\": {\"width\": 1e307}}", "body.width must be a finite number"},
      {"{\"format\": \"orvex.customprojector\", \"frame\": {\"tubeDiameter\": 1.5e307}}",
       "frame.tubeDiameter must be a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    cinema_test::Modals::Clear();
    WriteFile(preset_, c.text);
    BaseObject* op = DocumentProjector();
    const BaseContainer before = *op->GetDataInstance();
    LoadCustomPreset(Generator(op), op);
    // Compares the whole container, so a load that wrote a few values before finding the bad one
    // would fail here.
    EXPECT_TRUE(*op->GetDataInstance() == before);
    EXPECT_EQ(Boxes(), std::vector<std::string>{std::string("The preset was not loaded: ") + c.reason + ".\n\n" +
                                                preset_.string() + "\n\nThe projector was left as it was."});
  }
}

TEST_F(CustomPresetTest, MissingFileIsNotAPreset) {
  PresetFileSetting setting((folder_.Path() / "absent.json").string());
  BaseObject* op = DocumentProjector();
  LoadCustomPreset(Generator(op), op);
  EXPECT_EQ(Boxes(), std::vector<std::string>{NotPresetBox(folder_.Path() / "absent.json")});
  EXPECT_TRUE(Statuses().empty());
}

TEST_F(CustomPresetTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  PresetFileSetting setting(preset_.string());
  const std::string old = "old preset bytes";
  struct Case {
    const char* site;
    // Which call at the site fails, counted from 1. With 101 a hundred writes succeed first, so
    // the failure comes in the middle of the file.
    int nth;
  } cases[] = {{"BaseFile.Alloc", 1}, {"BaseFile.Open", 1}, {"BaseFile.Write", 1}, {"BaseFile.Write", 101},
               {"BaseFile.Close", 1}};
  WriteFile(preset_, old);
  const auto entries = [this] { return std::distance(std::filesystem::directory_iterator(folder_.Path()), {}); };
  // Counted after the old preset was written, so the folder already holds that file and any
  // further entry is a leftover.
  const auto before = entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + std::to_string(c.nth));
    cinema_test::Modals::Clear();
    // Clearing before arming keeps a fault from the previous case from firing in this one.
    cinema_test::Faults::Clear();
    cinema_test::Faults::Arm(c.site, c.nth);
    BaseObject* op = DocumentProjector();
    SaveCustomPreset(Generator(op), op);
    // Proves that the armed call was really reached. Without it, a save that never got to this
    // site could hide behind the other checks.
    EXPECT_GE(cinema_test::Faults::Hits(c.site), c.nth);
    EXPECT_EQ(ReadFile(preset_), old);
    EXPECT_EQ(entries(), before);  // no temporary file left beside the preset
    EXPECT_EQ(Boxes(), std::vector<std::string>{NotSavedBox(preset_)});
  }
  // Takes the last fault away, so that it cannot fire in later tests.
  cinema_test::Faults::Clear();
}

TEST_F(CustomPresetTest, SettingThatNamesALinkOrFolderIsRefused) {
  const std::filesystem::path real = folder_.Path() / "real.json";
  const std::string valid = vellum_core::WriteCustomProjectorPreset(vellum_core::CustomProjectorPreset{});
  // The link leads to a valid preset, so a refusal can only be due to the link and not to the
  // content behind it.
  WriteFile(real, valid);
  const std::filesystem::path link = folder_.Path() / "link.json";
  std::filesystem::create_symlink(real, link);
  const std::filesystem::path folder = folder_.Path() / "folder.json";
  std::filesystem::create_directory(folder);
  for (const std::filesystem::path& path : {link, folder}) {
    SCOPED_TRACE(path.string());
    PresetFileSetting setting(path.string());
    cinema_test::Modals::Clear();
    BaseObject* op = DocumentProjector();
    op->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 50);
    SaveCustomPreset(Generator(op), op);
    LoadCustomPreset(Generator(op), op);
    // Exactly one box per attempt, first for the save and then for the load.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{NotSavedBox(path), NotPresetBox(path)}));
    EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(PROJECTOR_CUSTOM_BODY_WIDTH), 50);
  }
  // The save neither wrote through the link into the real file nor, as the next check shows, put a
  // regular file in the link's place.
  EXPECT_EQ(ReadFile(real), valid);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(CustomPresetTest, WithoutTheSettingTheScriptedDialogsOpen) {
  // An empty value counts as no setting: the dialogs open just as they do when the variable is
  // missing.
  PresetFileSetting empty("");
  BaseObject* op = DocumentProjector("Hall/Left: 2");
  // The scripted choice has no extension. The save adds it, which is why chosen.json is expected
  // below.
  cinema_test::Modals::ScriptFileSelect((folder_.Path() / "chosen").string());
  SaveCustomPreset(Generator(op), op);
  // No path stands for a cancelled dialog.
  cinema_test::Modals::ScriptFileSelect(std::nullopt);
  LoadCustomPreset(Generator(op), op);

  const auto selects = cinema_test::Modals::FileSelects();
  ASSERT_EQ(selects.size(), 2u);
  EXPECT_EQ(selects[0].mode, "save");
  EXPECT_EQ(selects[0].title, "Save Custom Projector Preset");
  EXPECT_EQ(selects[0].suffix, "json");
  // The slash and the colon, which cannot stand in file names everywhere, each become an
  // underscore. The space is kept.
  EXPECT_EQ(selects[0].defaultName, "Hall_Left_ 2.json");
  EXPECT_EQ(selects[1].mode, "load");
  EXPECT_EQ(selects[1].title, "Load Custom Projector Preset");
  EXPECT_EQ(selects[1].suffix, "");
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_.Path() / "chosen.json"));
  EXPECT_EQ(Statuses(), std::vector<std::string>{"Saved " + (folder_.Path() / "chosen.json").string()});
  EXPECT_TRUE(Boxes().empty());  // a cancelled load says nothing
}

// The same refusal as for a folder named by the setting, here for a path that came from the
// dialog.
TEST_F(CustomPresetTest, DialogChosenFolderIsNotLoaded) {
  const std::filesystem::path folder = folder_.Path() / "presets";
  std::filesystem::create_directory(folder);
  cinema_test::Modals::ScriptFileSelect(folder.string());
  BaseObject* op = DocumentProjector();
  LoadCustomPreset(Generator(op), op);
  EXPECT_EQ(Boxes(), std::vector<std::string>{NotPresetBox(folder)});
}

TEST_F(CustomPresetTest, SettingIsLoggedOncePerRun) {
  PresetFileSetting setting(preset_.string());
  BaseObject* op = DocumentProjector();
  SaveCustomPreset(Generator(op), op);
  SaveCustomPreset(Generator(op), op);
  int lines = 0;
  for (const std::string& line : cinema_test::Host::ConsoleLines()) {
    // The comparison adds 0 or 1, so a line holding both the variable's name and the path counts
    // once.
    lines += line.find("QV_PRESET_FILE") != std::string::npos || line.find(preset_.string()) != std::string::npos;
  }
  EXPECT_LE(lines, 1);  // at most once: an earlier test of this run may have logged it already
}

TEST_F(CustomPresetTest, LoadIsOneUndoStepThatRestoresEveryCustomParameter) {
  PresetFileSetting setting(preset_.string());
  vellum_core::CustomProjectorPreset preset;
  preset.model.width = 1.5;
  preset.lumens = 12000;
  preset.shiftRight = 0.4;
  preset.frameEnabled = true;
  WriteFile(preset_, vellum_core::WriteCustomProjectorPreset(preset));
  BaseObject* op = DocumentProjector();
  // A box no fitting would give. The load overwrites it, so finding it again at the end shows that
  // undo restores this derived value along with the custom parameters.
  op->GetDataInstance()->SetVector(PROJECTOR_FRAME_FITTED_BOX, Vector(1, 2, 3));
  const BaseContainer before = *op->GetDataInstance();

  LoadCustomPreset(Generator(op), op);
  // Stops the test if the load changed nothing, since the undo checks after it would then pass
  // without meaning.
  ASSERT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(PROJECTOR_CUSTOM_LUMENS), 12000);
  EXPECT_EQ(cinema_test::Undo::StepCount(doc_), 1);
  ASSERT_TRUE(doc_->DoUndo());

  const BaseContainer* data = op->GetDataInstance();
  for (Int32 id : {PROJECTOR_CUSTOM_BODY_WIDTH, PROJECTOR_CUSTOM_LUMENS, PROJECTOR_CUSTOM_SHIFT_RIGHT}) {
    EXPECT_DOUBLE_EQ(data->GetFloat(id), before.GetFloat(id)) << id;
  }
  EXPECT_EQ(data->GetInt32(PROJECTOR_FRAME_CHOICE), before.GetInt32(PROJECTOR_FRAME_CHOICE));
  EXPECT_EQ(data->GetVector(PROJECTOR_FRAME_FITTED_BOX), Vector(1, 2, 3));
}

}  // namespace
