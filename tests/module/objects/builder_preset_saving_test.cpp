// Saving the Projector Builder's design: the message table, file names made from the typed names,
// JSON in metres and degrees, the PNG beside it, and old files surviving a failed save.
#include <cmath>
#include <filesystem>

#include "builder_test_fixture.h"
#include "catalogue/procedural_preset.h"

using namespace cinema;
using cinema_test::Am;
using cinema_test::Host;
using objects_test::ReadText;
using Builder = objects_test::BuilderTest;

// The tests press the builder's save buttons and read the outcome from the message boxes, the
// status field and the files in a temporary folder. Messages() empties its record when read, so
// each comparison covers only the presses since the previous one. Folder, name and sizes must be
// set before the press that uses them. The typed name goes into the JSON unchanged, while the file
// name is a cleaned form of it. The preset is written before the picture, which decides what is
// left behind when one of the two fails.
TEST_F(Builder, SaveFailuresShowOneMessageEachAndWriteNothing) {
  const std::string noFolder =
      "The projector preset was not saved: no save folder is set.\n\nChoose a folder in \"Save Folder\" at the top of "
      "the Projector Builder, then press Save again.";
  // Press returns true although nothing is saved, so the refusal shows only in the message.
  EXPECT_TRUE(Am::Press(builder_, kBuilderSaveProjector));
  EXPECT_EQ(Messages(), std::vector<std::string>{noFolder});

  // This folder is set but was never created, which gets a different message from having no folder
  // at all. The lens button also changes the opening words.
  const auto missing = folder_ / "missing";
  SetFolder(missing);
  Am::Press(builder_, kBuilderSaveLens);
  EXPECT_EQ(Messages(), std::vector<std::string>{"The lens preset was not saved: the save folder does not exist.\n\n" +
                                                 missing.string() +
                                                 "\n\nCreate it, or choose another folder in \"Save Folder\"."});

  SetFolder(folder_.Path());
  // Blanks and dots at the ends are trimmed from a file name, so these names come down to nothing
  // and count as empty.
  for (const char* name : {"...", "   ", ""}) {
    SetName(kBuilderProjectorName, name);
    Am::Press(builder_, kBuilderSaveProjector);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "The projector preset was not saved: \"Projector Name\" is empty.\n\nThe file is named "
                              "after it. Fill it in, then press Save again."});
  }
  // None of the five refused presses may leave a file or touch the status line.
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
  EXPECT_TRUE(Status(kBuilderProjectorStatus).empty());
}

TEST_F(Builder, ProjectorPresetIsSavedInMetresWithItsPictureBeside) {
  SetFolder(folder_.Path());
  // The outer blanks and the last dot are dropped and the colon becomes an underscore, giving
  // My_Proj.
  SetName(kBuilderProjectorName, "  My:Proj. ");
  builder_->SetParameter(DescID(kBuilderMountX), GeData(100.0));  // beyond the face: clamped to 32
  // Clearing the log here lets the status bar check further down expect exactly one entry.
  Host::ClearLog();
  Am::Press(builder_, kBuilderSaveProjector);
  EXPECT_TRUE(Messages().empty());
  const auto json = folder_ / "My_Proj.json";
  const auto png = folder_ / "My_Proj.png";
  ASSERT_TRUE(std::filesystem::exists(json));
  ASSERT_TRUE(std::filesystem::exists(png));
  vellum_core::Procedural3DPreset preset;
  std::string error;
  ASSERT_TRUE(vellum_core::ReadProcedural3DPreset(ReadText(json), preset, &error)) << error;
  EXPECT_EQ(preset.kind, vellum_core::kPresetKindProjector);
  EXPECT_EQ(preset.name, "  My:Proj. ");
  EXPECT_DOUBLE_EQ(preset.model.width, 0.8);
  EXPECT_DOUBLE_EQ(preset.model.depth, 1.1);
  // Lengths are divided by 100 for the file: the mount position typed as 100 is held at 32 and
  // stored as 0.32.
  EXPECT_DOUBLE_EQ(preset.model.mountX, 0.32);
  const std::string status = "Saved " + json.string() + " and My_Proj.png";
  EXPECT_EQ(Status(kBuilderProjectorStatus), status);
  const auto statusBar = Host::Log("status");
  ASSERT_EQ(statusBar.size(), 1u);
  EXPECT_EQ(statusBar[0].text, status);

  // Loading the picture through the host shows that it can be decoded, which its mere existence
  // would not.
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->Init(Filename(png.string().c_str())), IMAGERESULT_OK);
  EXPECT_EQ(std::max(bmp->GetBw(), bmp->GetBh()), 2048);
  BaseBitmap::Free(bmp);
  // The copy must survive repeated runs: an existing folder is no error here, and without
  // overwrite_existing copy_file would throw on the second run.
  std::filesystem::create_directories(KESTROVE_TEST_OUTPUT_DIR);
  std::filesystem::copy_file(png, std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "builder_saved_chassis_80x40x110.png",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST_F(Builder, LensPresetStoresMetresAndDegrees) {
  SetFolder(folder_.Path());
  // The tab is replaced by an underscore in the file name but kept in the preset's own name.
  SetName(kBuilderLensName, "Zoom\tA");
  builder_->SetParameter(DescID(kBuilderLensType), GeData(Int32(1)));
  builder_->SetParameter(DescID(kBuilderLensRotation), GeData(M_PI / 2));
  Am::Press(builder_, kBuilderSaveLens);
  EXPECT_TRUE(Messages().empty());
  const auto json = folder_ / "Zoom_A.json";
  vellum_core::Procedural3DPreset preset;
  ASSERT_TRUE(vellum_core::ReadProcedural3DPreset(ReadText(json), preset, nullptr));
  EXPECT_EQ(preset.kind, vellum_core::kPresetKindLens);
  EXPECT_EQ(preset.name, "Zoom\tA");
  EXPECT_EQ(preset.model.lensType, 1);
  EXPECT_DOUBLE_EQ(preset.model.diameter, 0.16);
  EXPECT_DOUBLE_EQ(preset.model.l1, 0.15);
  // The parameter holds radians, so pi / 2 becomes 90. The conversion may round, hence the
  // tolerance.
  EXPECT_NEAR(preset.model.rotationDeg, 90, 1e-9);
  EXPECT_EQ(Status(kBuilderLensStatus), "Saved " + json.string());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Zoom_A.png"));
}

TEST_F(Builder, ReservedDeviceNamesAreAvoided) {
  SetFolder(folder_.Path());
  // Windows reserves CON as a device name in either case and even with an extension, so the file
  // name gets a leading underscore.
  SetName(kBuilderLensName, "con");
  Am::Press(builder_, kBuilderSaveLens);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "_con.json"));
}

TEST_F(Builder, OldFilesSurviveAFailedSave) {
  SetFolder(folder_.Path());
  SetName(kBuilderProjectorName, "Rig");
  Am::Press(builder_, kBuilderSaveProjector);
  const std::string firstJson = ReadText(folder_ / "Rig.json");
  const std::string firstPng = ReadText(folder_ / "Rig.png");
  const std::string firstStatus = Status(kBuilderProjectorStatus);
  // ReadText gives an empty string for a missing file, so without this check two missing pictures
  // would later compare as equal.
  ASSERT_FALSE(firstPng.empty());

  // The picture cannot be written: the new JSON stays, the old picture is intact, status unchanged.
  builder_->SetParameter(DescID(kBuilderWidth), GeData(120.0));
  cinema_test::Faults::Arm("BaseBitmap.Save.PNG");
  Host::ClearLog();
  Am::Press(builder_, kBuilderSaveProjector);
  const auto png = folder_ / "Rig.png";
  EXPECT_EQ(Messages(), std::vector<std::string>{"The projector preset was saved, but its texture could not be "
                                                 "written.\n\n" + png.string() +
                                                 "\n\nCheck that you are allowed to write in this folder and that the "
                                                 "file is not open elsewhere."});
  EXPECT_EQ(ReadText(png), firstPng);
  // The width was changed to 120 before this press, so a preset that was really rewritten must
  // differ from the first.
  EXPECT_NE(ReadText(folder_ / "Rig.json"), firstJson);
  EXPECT_EQ(Status(kBuilderProjectorStatus), firstStatus);
  EXPECT_TRUE(Host::Log("status").empty());

  // The preset cannot replace its target: one message, the target as it was.
  std::filesystem::remove(folder_ / "Rig.json");
  // A folder that is not empty takes the place of the target file, so the preset cannot be moved
  // onto it.
  std::filesystem::create_directories(folder_ / "Rig.json" / "keep");
  Am::Press(builder_, kBuilderSaveProjector);
  const auto json = folder_ / "Rig.json";
  EXPECT_EQ(Messages(), std::vector<std::string>{"The projector preset was not saved: the file could not be "
                                                 "written.\n\n" + json.string() +
                                                 "\n\nCheck that you are allowed to write in this folder and that "
                                                 "the file is not open elsewhere."});
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "Rig.json" / "keep"));
  // With one message and the same picture bytes, the save has stopped at the preset without going
  // on to the picture.
  EXPECT_EQ(ReadText(png), firstPng);
  // Neither failure may leave a temporary file behind.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}
