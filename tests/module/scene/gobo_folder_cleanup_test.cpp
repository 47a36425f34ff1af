// The gobo names and the once-per-run clean-up of "orvex_gobo": only the module's own gobo names,
// only regular files, no link followed, no linked folder entered.
#include <filesystem>
#include <fstream>

#include "gobo_fixture.h"
#include "host_control.h"
#include "scene/gobo_folder_cleanup.h"
#include "scene/gobo_names.h"

namespace scene_test {
namespace {

using namespace cinema;
namespace fs = std::filesystem;

// Checks which names count as the module's own gobo files, and that a clean-up deletes those files
// and nothing else. The folder tests plant files, links and folders, start the clean-up through a
// first bake or a direct call, and then look at what is left on disk. Files have to be planted
// before the first bake, since a later one deletes nothing.
void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(GoboNames, NamesAreBuiltAndRecognisedFromTheirParts) {
  EXPECT_EQ(GoboFileName(true, 42, 0, 7), "gobo_render_7.png");
  EXPECT_EQ(GoboFileName(false, 42, 0, 8), "gobo_42_0_view_8.tif");
  // 18446744073709551615 is 2^64 - 1, so this number must be printed unsigned, while the one after
  // it keeps its minus sign.
  EXPECT_EQ(GoboFileName(false, 18446744073709551615ull, -3, 1), "gobo_18446744073709551615_-3_view_1.tif");
  struct Case {
    const char* name;
    bool own;
  };
  // The extension must fit the form, .png for render names and .tif for view names, and the whole
  // name must match, case included.
  for (const Case& c : {Case{"gobo_render_3.png", true}, Case{"gobo_42_0_view_8.tif", true},
                        Case{"gobo_42_-3_view_8.tif", true}, Case{"gobo_old.tif", false},
                        Case{"gobo_render_.png", false}, Case{"gobo_render_3.tif", false},
                        Case{"gobo_render_3.png.bak", false}, Case{"Gobo_render_3.png", false},
                        Case{"gobo_42_0_view_8.png", false}, Case{"gobo_42_view_8.tif", false},
                        Case{"gobo_x_0_view_8.tif", false}, Case{"keep.tif", false}, Case{"", false}})
    EXPECT_EQ(IsModuleGoboName(c.name), c.own) << c.name;
}

class GoboFolderCleanupTest : public GoboTest {
 protected:
  fs::path Folder() const { return startup_.Path() / kGoboCleanupFolderName; }
  catalogue_test::TempFolder outside_;
};

TEST_F(GoboFolderCleanupTest, TheFirstBakeDeletesOnlyTheModulesOwnRegularGoboFiles) {
  fs::create_directories(Folder() / "gobo_dir");
  Touch(Folder() / "gobo_dir" / "gobo_render_1.png");
  for (const char* name : {"gobo_render_3.png", "gobo_12_0_view_5.tif", "gobo_old.tif", "keep.tif"})
    Touch(Folder() / name);
  Touch(outside_ / "target.png");
  // The link's own name fits the pattern, so only its being a link can save it.
  fs::create_symlink(outside_ / "target.png", Folder() / "gobo_render_4.png");
  ASSERT_EQ(GoboCleanupFolder().GetPath(), Folder().string());

  BaseShader* shader = NewPattern();
  ASSERT_FALSE(Acquire(Request(AddPlainProjector(), 2), shader).IsEmpty());

  struct Case {
    fs::path path;
    bool stays;
  };
  // symlink_status looks at the link itself, where a plain exists would follow it to the target.
  // The file in gobo_dir has a matching name, so its survival shows that subfolders are not
  // entered.
  for (const Case& c : {Case{Folder() / "gobo_render_3.png", false}, Case{Folder() / "gobo_12_0_view_5.tif", false},
                        Case{Folder() / "gobo_old.tif", true}, Case{Folder() / "keep.tif", true},
                        Case{Folder() / "gobo_dir", true}, Case{Folder() / "gobo_dir" / "gobo_render_1.png", true},
                        Case{Folder() / "gobo_render_4.png", true}, Case{outside_ / "target.png", true}})
    EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), c.stays) << c.path;
  EXPECT_TRUE(fs::is_symlink(Folder() / "gobo_render_4.png"));

  // Once per run: a later bake leaves a new file alone.
  Touch(Folder() / "gobo_render_9.png");
  // The other u asks for a different picture, so this is a second bake and not a cache hit.
  ASSERT_FALSE(Acquire(Request(AddPlainProjector(), 2), shader, 0.5).IsEmpty());
  EXPECT_TRUE(fs::exists(Folder() / "gobo_render_9.png"));
}

TEST_F(GoboFolderCleanupTest, ALinkedFolderIsNotEntered) {
  Touch(outside_ / "gobo_render_5.png");
  // The link takes the folder's own name, so the folder must not have been created before.
  fs::create_directory_symlink(outside_.Path(), Folder());
  CleanGoboFolder(GoboCleanupFolder());
  EXPECT_TRUE(fs::exists(outside_ / "gobo_render_5.png"));
}

TEST_F(GoboFolderCleanupTest, AMissingFolderOrHostFolderIsNoError) {
  CleanGoboFolder(GoboCleanupFolder());
  EXPECT_FALSE(fs::exists(Folder()));
  // With no start-up folder the clean-up has no place to work in, yet the bake must still give a
  // picture.
  cinema_test::HostFolders::Set(HOSTFOLDER_STARTUPWRITE, "");
  EXPECT_TRUE(GoboCleanupFolder().IsEmpty());
  EXPECT_FALSE(Acquire(Request(AddPlainProjector(), 2), NewPattern()).IsEmpty());
}

}  // namespace
}  // namespace scene_test
