// Folder listings, deletes and host folders: a listing reports each entry as what it is itself
// (file, folder, link), follows no link, and deletes by name inside the folder it opened; a
// delete removes a link, never its target; host folders by kind are what a test set.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::HostFolders;

namespace fs = std::filesystem;

namespace {

// A fresh temporary folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name)
      : path_(fs::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }
  void Write(const fs::path& file) const { ASSERT_TRUE(WriteFileBytes(Filename((path_ / file).string()), "x", 1)); }

 private:
  fs::path path_;
};

// name -> kind letter (f file, d folder, l link) of every entry the listing gives, in its order.
std::vector<std::pair<std::string, char>> List(BrowseFiles* browse) {
  std::vector<std::pair<std::string, char>> out;
  while (browse->GetNext()) {
    const int kinds = int(browse->IsFile()) + int(browse->IsDir()) + int(browse->IsLink());
    EXPECT_LE(kinds, 1) << browse->GetFilename().GetPath();
    out.emplace_back(browse->GetFilename().GetPath(), browse->IsFile() ? 'f' : browse->IsDir() ? 'd' : browse->IsLink() ? 'l' : '?');
  }
  return out;
}

}  // namespace

TEST(BrowseFiles, EntriesAreWhatTheyAreThemselvesAndLinksAreNotFollowed) {
  Host::Reset();
  TempFolder outside("browse_outside");
  outside.Write("target.png");
  TempFolder tmp("browse_kinds");
  tmp.Write("b_file.tif");
  fs::create_directory(tmp.Path() / "c_folder");
  tmp.Write("c_folder/inner.tif");
  fs::create_symlink(outside.Path() / "target.png", tmp.Path() / "a_link_to_file.png");
  fs::create_directory_symlink(outside.Path(), tmp.Path() / "d_link_to_folder");
  fs::create_symlink(tmp.Path() / "missing", tmp.Path() / "e_dangling");

  BrowseFiles* browse = BrowseFiles::Alloc();
  ASSERT_NE(browse, nullptr);
  ASSERT_TRUE(browse->Init(Filename(tmp.Path().string())));
  EXPECT_EQ(List(browse), (std::vector<std::pair<std::string, char>>{{"a_link_to_file.png", 'l'},
                                                                    {"b_file.tif", 'f'},
                                                                    {"c_folder", 'd'},
                                                                    {"d_link_to_folder", 'l'},
                                                                    {"e_dangling", 'l'}}));
  EXPECT_FALSE(browse->GetNext());
  EXPECT_TRUE(browse->GetFilename().IsEmpty());

  // A linked folder: followed by default (as the host does), refused with BROWSEFILES_NOFOLLOW.
  const Filename linked((tmp.Path() / "d_link_to_folder").string());
  ASSERT_TRUE(browse->Init(linked));
  EXPECT_EQ(List(browse), (std::vector<std::pair<std::string, char>>{{"target.png", 'f'}}));
  EXPECT_FALSE(browse->Init(linked, BROWSEFILES_NOFOLLOW));
  EXPECT_FALSE(browse->GetNext());  // a failed Init leaves an empty listing
  EXPECT_TRUE(browse->Init(Filename(tmp.Path().string()), BROWSEFILES_NOFOLLOW));

  // What cannot be listed.
  for (const std::string& path : {(tmp.Path() / "b_file.tif").string(), (tmp.Path() / "absent").string(),
                                  std::string("ramdisk://tex/"), std::string()}) {
    EXPECT_FALSE(browse->Init(Filename(path))) << path;
  }
  Faults::Arm("BrowseFiles.Init");
  EXPECT_FALSE(browse->Init(Filename(tmp.Path().string())));
  BrowseFiles::Free(browse);
  EXPECT_EQ(browse, nullptr);
  Faults::Arm("BrowseFiles.Alloc");
  EXPECT_EQ(BrowseFiles::Alloc(), nullptr);
}

TEST(BrowseFiles, KillEntryDeletesByNameInTheOpenedFolderAndRemovesLinksNotTargets) {
  Host::Reset();
  TempFolder outside("kill_outside");
  outside.Write("target.png");
  TempFolder tmp("kill_entries");
  tmp.Write("gobo_render_3.png");
  fs::create_directory(tmp.Path() / "gobo_dir");
  fs::create_symlink(outside.Path() / "target.png", tmp.Path() / "gobo_render_4.png");

  BrowseFiles* browse = BrowseFiles::Alloc();
  ASSERT_TRUE(browse->Init(Filename(tmp.Path().string()), BROWSEFILES_NOFOLLOW));
  // Refused: nothing open beside the names, folders, missing entries, names that leave the folder.
  for (const char* name : {"gobo_dir", "absent", "", ".", "..", "../kill_outside/target.png", "gobo_dir/x"}) {
    EXPECT_FALSE(browse->KillEntry(Filename(name))) << name;
  }
  EXPECT_TRUE(browse->KillEntry(Filename("gobo_render_4.png")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.Path() / "gobo_render_4.png")));
  EXPECT_TRUE(fs::exists(outside.Path() / "target.png"));  // the link went, its target stays

  // The folder's path is swapped for another folder after Init: the delete still reaches the
  // folder that was listed, never the one now at that path.
  const fs::path moved = tmp.Path().string() + "_moved";
  fs::rename(tmp.Path(), moved);
  fs::create_directories(tmp.Path());
  tmp.Write("gobo_render_3.png");
  EXPECT_TRUE(browse->KillEntry(Filename("gobo_render_3.png")));
  EXPECT_FALSE(fs::exists(moved / "gobo_render_3.png"));
  EXPECT_TRUE(fs::exists(tmp.Path() / "gobo_render_3.png"));
  EXPECT_TRUE(fs::is_directory(moved / "gobo_dir"));
  fs::remove_all(moved);

  Faults::Arm("File.Kill");
  EXPECT_FALSE(browse->KillEntry(Filename("gobo_render_3.png")));
  BrowseFiles::Free(browse);
  BrowseFiles* closed = BrowseFiles::Alloc();
  EXPECT_FALSE(closed->KillEntry(Filename("gobo_render_3.png")));  // nothing opened
  BrowseFiles::Free(closed);
}

TEST(Files, GeFKillRemovesALinkItselfNeverItsTarget) {
  Host::Reset();
  TempFolder tmp("fkill_link");
  tmp.Write("target.tif");
  fs::create_symlink(tmp.Path() / "target.tif", tmp.Path() / "link.tif");
  fs::create_directory(tmp.Path() / "linked_dir");
  tmp.Write("linked_dir/inner.tif");
  fs::create_directory_symlink(tmp.Path() / "linked_dir", tmp.Path() / "dir_link");
  EXPECT_TRUE(GeFKill(Filename((tmp.Path() / "link.tif").string())));
  EXPECT_TRUE(GeFKill(Filename((tmp.Path() / "dir_link").string())));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.Path() / "link.tif")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.Path() / "dir_link")));
  EXPECT_TRUE(fs::exists(tmp.Path() / "target.tif"));
  EXPECT_TRUE(fs::exists(tmp.Path() / "linked_dir" / "inner.tif"));
  EXPECT_FALSE(GeFKill(Filename((tmp.Path() / "linked_dir").string())));  // a folder with files stays
  Faults::Arm("File.Kill");
  EXPECT_FALSE(GeFKill(Filename((tmp.Path() / "target.tif").string())));
  EXPECT_TRUE(fs::exists(tmp.Path() / "target.tif"));
}

TEST(Files, HostFoldersAreWhatTheTestSet) {
  Host::Reset();
  EXPECT_TRUE(GeGetHostFolder(HOSTFOLDER_STARTUPWRITE).IsEmpty());
  HostFolders::Set(HOSTFOLDER_STARTUPWRITE, "/tmp/startup");
  EXPECT_EQ(GeGetHostFolder(HOSTFOLDER_STARTUPWRITE).GetPath(), "/tmp/startup");
  EXPECT_TRUE(GeGetHostFolder(1).IsEmpty());
  HostFolders::Set(HOSTFOLDER_STARTUPWRITE, "");
  EXPECT_TRUE(GeGetHostFolder(HOSTFOLDER_STARTUPWRITE).IsEmpty());
  HostFolders::Set(HOSTFOLDER_STARTUPWRITE, "/tmp/startup");
  Host::Reset();
  EXPECT_TRUE(GeGetHostFolder(HOSTFOLDER_STARTUPWRITE).IsEmpty());
}
