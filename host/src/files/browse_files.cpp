// Folder listings (BrowseFiles) of OS folders: the folder is opened once and its entries read whole
// and sorted; each entry's kind is that of the entry itself (lstat), so links are never followed,
// and KillEntry deletes by name relative to the opened folder. Also the test-set host folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/host_state.h"
#include "files/vfs_paths.h"

namespace cinema {

namespace {

enum class EntryKind { Other, File, Folder, Link };

struct Entry {
  std::string name;
  EntryKind kind = EntryKind::Other;
};

EntryKind KindOf(const struct stat& sb) {
  if (S_ISLNK(sb.st_mode)) return EntryKind::Link;
  if (S_ISDIR(sb.st_mode)) return EntryKind::Folder;
  if (S_ISREG(sb.st_mode)) return EntryKind::File;
  return EntryKind::Other;
}

// A plain entry name: no folder part, not "." or "..".
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

struct BrowseFiles::Impl {
  int folder = -1;  // the opened folder (O_DIRECTORY)
  std::vector<Entry> entries;
  size_t next = 0;  // index of the entry GetNext moves to
  const Entry* current = nullptr;

  void Close() {
    if (folder >= 0) ::close(folder);
    folder = -1;
    entries.clear();
    next = 0;
    current = nullptr;
  }
};

BrowseFiles* BrowseFiles::Alloc() {
  if (host::FaultHit("BrowseFiles.Alloc")) return nullptr;
  auto* browse = new BrowseFiles();
  browse->impl_ = new Impl();
  return browse;
}

void BrowseFiles::Free(BrowseFiles*& browse) {
  delete browse;
  browse = nullptr;
}

BrowseFiles::~BrowseFiles() {
  if (impl_) impl_->Close();
  delete impl_;
}

Bool BrowseFiles::Init(const Filename& folder, Int32 flags) {
  impl_->Close();
  if (host::FaultHit("BrowseFiles.Init")) return false;
  std::string id, file;
  const std::string& path = folder.GetPath();
  if (path.empty() || folder.GetMemoryReadData() || host::SplitRamPath(path, id, file)) return false;
  const int openFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | ((flags & BROWSEFILES_NOFOLLOW) ? O_NOFOLLOW : 0);
  const int fd = ::open(path.c_str(), openFlags);
  if (fd < 0) return false;
  // The directory stream works on its own descriptor, so `fd` stays open for KillEntry.
  const int streamFd = ::dup(fd);
  DIR* dir = streamFd >= 0 ? ::fdopendir(streamFd) : nullptr;
  if (!dir) {
    if (streamFd >= 0) ::close(streamFd);
    ::close(fd);
    return false;
  }
  std::vector<Entry> entries;
  while (const dirent* d = ::readdir(dir)) {
    Entry entry;
    entry.name = d->d_name;
    if (!IsPlainName(entry.name)) continue;
    struct stat sb {};
    if (::fstatat(fd, d->d_name, &sb, AT_SYMLINK_NOFOLLOW) == 0) entry.kind = KindOf(sb);
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  impl_->folder = fd;
  impl_->entries = std::move(entries);
  return true;
}

Bool BrowseFiles::GetNext() {
  if (impl_->next >= impl_->entries.size()) {
    impl_->current = nullptr;
    return false;
  }
  impl_->current = &impl_->entries[impl_->next++];
  return true;
}

Filename BrowseFiles::GetFilename() const { return impl_->current ? Filename(impl_->current->name) : Filename(); }
Bool BrowseFiles::IsDir() const { return impl_->current && impl_->current->kind == EntryKind::Folder; }
Bool BrowseFiles::IsLink() const { return impl_->current && impl_->current->kind == EntryKind::Link; }
Bool BrowseFiles::IsFile() const { return impl_->current && impl_->current->kind == EntryKind::File; }

Bool BrowseFiles::KillEntry(const Filename& name) {
  const std::string& text = name.GetPath();
  if (impl_->folder < 0 || !IsPlainName(text)) return false;
  if (host::FaultHit("File.Kill")) return false;
  struct stat sb {};
  if (::fstatat(impl_->folder, text.c_str(), &sb, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(sb.st_mode)) return false;
  // Without AT_REMOVEDIR, unlinkat never removes a folder, and it removes a link itself.
  return ::unlinkat(impl_->folder, text.c_str(), 0) == 0;
}

}  // namespace cinema

namespace cinema_test {

void HostFolders::Set(Int32 kind, const std::string& path) {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.mutex);
  if (path.empty()) st.hostFolders.erase(kind);
  else st.hostFolders[kind] = path;
}

}  // namespace cinema_test
