// The plugin root as the module's start stored it, read by every part of the module.
#include "core/plugin_root.h"

namespace cinema {
namespace {

std::u16string g_rootPath;
Filename g_rootFilename;

}  // namespace

void SetPluginRoot(const Filename& path) {
  g_rootPath = path.GetString().ToUtf16();
  g_rootFilename = Filename(String(g_rootPath));
}

const std::u16string& GetPluginRootPath() { return g_rootPath; }

Filename GetPluginRootFilename() { return g_rootFilename; }

}  // namespace cinema
