// Internal lookups over the host's live nodes and registered types, shared by the stream and the
// scene file.
#pragma once

#include <map>

#include "cinema/cinema.h"

namespace cinema::host {

// The live node with this GUID, or null. While a scene file loads on this thread, the nodes of that
// file come first, so links resolve inside the loaded document even when its source is still open.
BaseList2D* FindNodeByGuid(UInt64 guid);

// Makes the nodes of a loading file the first place FindNodeByGuid looks, for its lifetime.
class GuidScope {
 public:
  explicit GuidScope(const std::map<UInt64, BaseList2D*>* nodes);
  ~GuidScope();
  GuidScope(const GuidScope&) = delete;
  GuidScope& operator=(const GuidScope&) = delete;

 private:
  const std::map<UInt64, BaseList2D*>* previous_;
};
// The scene-file level a plugin node type or custom data type was registered with (0 when unknown).
Int32 RegisteredDiskLevel(Int32 type);

}  // namespace cinema::host
