// Gobo folder clean-up: the folder is listed without following links, and only regular files with
// the module's own gobo names are collected, then deleted by name relative to the opened folder, so
// a link swapped in under a listed name or a replaced folder path cannot redirect a delete.
#include "scene/gobo_folder_cleanup.h"

#include <vector>

#include "scene/gobo_names.h"

namespace cinema {

Filename GoboCleanupFolder() {
  const Filename base = GeGetHostFolder(HOSTFOLDER_STARTUPWRITE);
  if (base.IsEmpty()) return {};
  return base + Filename(kGoboCleanupFolderName);
}

void CleanGoboFolder(const Filename& folder) {
  if (folder.IsEmpty()) return;
  BrowseFiles* browse = BrowseFiles::Alloc();
  if (!browse) return;
  if (browse->Init(folder, BROWSEFILES_NOFOLLOW)) {
    std::vector<Filename> doomed;
    while (browse->GetNext()) {
      if (!browse->IsFile()) continue;
      const Filename name = browse->GetFilename();
      if (IsModuleGoboName(name.GetPath())) doomed.push_back(name);
    }
    for (const Filename& name : doomed) (void)browse->KillEntry(name);
  }
  BrowseFiles::Free(browse);
}

}  // namespace cinema
