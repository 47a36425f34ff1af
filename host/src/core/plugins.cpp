// The plugin registry: records every registration in order, can be made to refuse one (fault
// sites "Register#<n>" by attempt and "Register:<id>" by id), and allocates registered nodes.
#include "core/host_state.h"
#include "core/node_access.h"
#include "core/node_lookup.h"

namespace cinema {

namespace {

using cinema_test::RegistrationRecord;

// Counts the attempt and asks the fault registry whether this registration must be refused.
bool Refused(Int32 id) {
  // Refused attempts count too, but calls turned away earlier for a null argument do not, because
  // callers test the pointer first. If the first attempt is for id 5, the sites asked are
  // "Register#1" and "Register:5".
  auto& st = host::GetState();
  int attempt = 0;
  {
    std::lock_guard lock(st.mutex);
    attempt = ++st.registrationAttempts;
  }
  // Both sites are asked before either answer is used, so a hit by number does not keep the id
  // site from being consulted.
  const bool byIndex = host::FaultHit("Register#" + std::to_string(attempt));
  const bool byId = host::FaultHit("Register:" + std::to_string(id));
  return byIndex || byId;
}

// Takes the record by value so that the icon's size can be added here. The bitmap is only measured
// and its pointer is not kept. The event is logged after the state mutex is released.
void Record(RegistrationRecord rec, const BaseBitmap* icon) {
  if (icon) {
    rec.hasIcon = true;
    rec.iconWidth = icon->GetBw();
    rec.iconHeight = icon->GetBh();
  }
  auto& st = host::GetState();
  {
    std::lock_guard lock(st.mutex);
    st.registrations.push_back(rec);
  }
  host::LogEvent("registration", rec.kind + " " + rec.name, rec.id);
}

// Shared path of the object, shader, scene hook and video post registrations. A refusal returns
// before anything is stored. The priority goes only into the record, not into the plugin entry.
Bool RegisterNodePlugin(const char* kind, Int32 id, const String& name, Int32 info, DataAllocator alloc,
                        const String& description, BaseBitmap* icon, Int32 diskLevel, Int32 priority) {
  if (Refused(id)) return false;
  auto& st = host::GetState();
  {
    std::lock_guard lock(st.mutex);
    host::ObjectPluginEntry e;
    e.id = id;
    e.name = name;
    e.info = info;
    e.alloc = alloc;
    e.description = description;
    e.diskLevel = diskLevel;
    e.kind = kind;
    // The table is keyed by id alone, so a repeated id replaces the earlier entry even if its kind
    // differs, while the list of registrations keeps both.
    st.nodePlugins[id] = e;
  }
  RegistrationRecord rec;
  rec.kind = kind;
  rec.id = id;
  rec.name = name.ToUtf8();
  rec.description = description.ToUtf8();
  rec.info = info;
  rec.diskLevel = diskLevel;
  rec.priority = priority;
  Record(rec, icon);
  return true;
}

}  // namespace

Bool RegisterObjectPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc, const String& description,
                          BaseBitmap* icon, Int32 diskLevel) {
  return RegisterNodePlugin("object", id, name, info, alloc, description, icon, diskLevel, 0);
}

Bool RegisterShaderPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc, const String& description,
                          Int32 diskLevel) {
  return RegisterNodePlugin("shader", id, name, info, alloc, description, nullptr, diskLevel, 0);
}

Bool RegisterIcon(Int32 id, BaseBitmap* bmp, Int32 x, Int32 y, Int32 w, Int32 h, Int32 flags) {
  if (!bmp || Refused(id)) return false;
  RegistrationRecord rec;
  rec.kind = "icon";
  rec.id = id;
  Record(rec, bmp);
  return true;
}

Bool RegisterSceneHookPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc, Int32 priority,
                             Int32 diskLevel) {
  // This function takes priority before diskLevel and the helper takes them the other way round;
  // both are Int32, so the compiler would not notice a swap.
  return RegisterNodePlugin("scenehook", id, name, info, alloc, String(), nullptr, diskLevel, priority);
}

Bool RegisterToolPlugin(Int32 id, const String& name, Int32 info, BaseBitmap* icon, const String& help,
                        ToolData* tool) {
  // Ownership is taken before any check, so a refused registration destroys the tool. The caller
  // must not use or delete the pointer after this call, whatever it returns.
  std::unique_ptr<ToolData> owned(tool);
  if (!tool || Refused(id)) return false;
  auto& st = host::GetState();
  {
    std::lock_guard lock(st.mutex);
    // The raw pointer must be stored before the move, since owned.get() is null afterwards. With a
    // repeated id the lookup finds the newer tool, and the older one stays alive in the owning
    // list.
    st.toolsById[id] = owned.get();
    st.tools.push_back(std::move(owned));
  }
  RegistrationRecord rec;
  rec.kind = "tool";
  rec.id = id;
  rec.name = name.ToUtf8();
  rec.description = help.ToUtf8();
  rec.info = info;
  Record(rec, icon);
  return true;
}

Bool RegisterCommandPlugin(Int32 id, const String& name, Int32 info, BaseBitmap* icon, const String& help,
                           CommandData* command) {
  // As with tools, the command belongs to this function from here on and is destroyed on refusal.
  std::unique_ptr<CommandData> owned(command);
  if (!command || Refused(id)) return false;
  auto& st = host::GetState();
  {
    std::lock_guard lock(st.mutex);
    st.commandsById[id] = owned.get();
    st.commands.push_back(std::move(owned));
  }
  RegistrationRecord rec;
  rec.kind = "command";
  rec.id = id;
  rec.name = name.ToUtf8();
  rec.description = help.ToUtf8();
  rec.info = info;
  Record(rec, icon);
  return true;
}

namespace {

// The lock ends with this function, so callers run the command's own code without holding the
// state mutex. Registering the same id again redirects the lookup but does not destroy the earlier
// command.
CommandData* FindCommand(Int32 id) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  const auto it = st.commandsById.find(id);
  return it == st.commandsById.end() ? nullptr : it->second;
}

}  // namespace

Bool CallCommand(Int32 id) {
  CommandData* command = FindCommand(id);
  if (!command) return false;
  host::LogEvent("command", "", id);
  BaseDocument* doc = GetActiveDocument();
  try {
    // Execute runs only if bit 30 of the state is set. The "command" event is already logged by
    // then, so it shows that a call was made, not that the command ran.
    if ((command->GetState(doc, nullptr) & (1 << 30)) == 0) return false;
    return command->Execute(doc, nullptr);
  } catch (const std::exception& e) {
    host::LogEvent("fatal", std::string("exception escaped a command: ") + e.what(), id);
  } catch (...) {
    host::LogEvent("fatal", "exception escaped a command", id);
  }
  // Reached only after an exception, which is logged as fatal and reported to the caller as a
  // plain failure.
  return false;
}

Bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc,
                             const String& description, Int32 diskLevel, Int32 priority) {
  return RegisterNodePlugin("videopost", id, name, info, alloc, description, nullptr, diskLevel, priority);
}

BaseList2D* RegisterPreferencePlugin(Int32 id, DataAllocator alloc, const String& name, const String& description,
                                     Int32 parentId, Int32 sortId) {
  if (!alloc || Refused(id)) return nullptr;
  BaseList2D* page = HostNodeAccess::NewPageNode(id);
  // The page is not in the table yet, so when attaching the node data fails it can be deleted
  // without leaving a dangling entry.
  if (!HostNodeAccess::AttachNodeData(page, alloc())) {
    HostNodeAccess::DeleteNode(page);
    return nullptr;
  }
  auto& st = host::GetState();
  // An earlier page with this id is swapped out under the lock and deleted after it, so the table
  // never points to a deleted page and the deletion runs without the state mutex.
  BaseList2D* old = nullptr;
  {
    std::lock_guard lock(st.mutex);
    auto it = st.preferencePages.find(id);
    if (it != st.preferencePages.end()) old = it->second;
    st.preferencePages[id] = page;
  }
  if (old) HostNodeAccess::DeleteNode(old);
  RegistrationRecord rec;
  rec.kind = "preference";
  rec.id = id;
  rec.name = name.ToUtf8();
  rec.description = description.ToUtf8();
  rec.parentId = parentId;
  rec.sortId = sortId;
  Record(rec, nullptr);
  return page;
}

// The pointer returned is good only until the same id is registered again, which deletes the
// earlier page.
BaseList2D* FindPreferencePage(Int32 id) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  auto it = st.preferencePages.find(id);
  return it == st.preferencePages.end() ? nullptr : it->second;
}

Bool RegisterCustomDataTypePlugin(const String& name, Int32 info, CustomDataTypeClass* cls, Int32 diskLevel) {
  if (!cls || Refused(cls->GetId())) return false;
  auto& st = host::GetState();
  {
    std::lock_guard lock(st.mutex);
    st.customTypes[cls->GetId()] = cls;  // the module owns its classes
  }
  RegistrationRecord rec;
  rec.kind = "customdatatype";
  rec.id = cls->GetId();
  rec.name = name.ToUtf8();
  rec.info = info;
  rec.diskLevel = diskLevel;
  Record(rec, nullptr);
  return true;
}

Bool RegisterCustomGuiPlugin(const String& name, Int32 info, CustomGuiData* gui) {
  // Takes ownership first, so a refused gui is destroyed on return.
  std::unique_ptr<CustomGuiData> owned(gui);
  if (!gui || Refused(gui->GetId())) return false;
  auto& st = host::GetState();
  RegistrationRecord rec;
  rec.kind = "customgui";
  rec.id = gui->GetId();
  rec.name = name.ToUtf8();
  rec.info = info;
  {
    std::lock_guard lock(st.mutex);
    st.customGuis.push_back(std::move(owned));
  }
  Record(rec, nullptr);
  return true;
}

Bool RegisterDescription(Int32 id, const String& name) {
  if (Refused(id)) return false;
  auto& st = host::GetState();
  {
    std::lock_guard lock(st.mutex);
    st.descriptions[id] = name;
  }
  RegistrationRecord rec;
  rec.kind = "description";
  rec.id = id;
  rec.name = name.ToUtf8();
  Record(rec, nullptr);
  return true;
}

Bool InstallLibrary(Int32 id, Int32 version) {
  // Uses fault sites of its own and leaves the registration attempt count alone, so installing a
  // library does not shift the "Register#" numbers. If the general site hits, the one with the id
  // is not asked.
  if (host::FaultHit("InstallLibrary") || host::FaultHit("InstallLibrary:" + std::to_string(id))) return false;
  host::LogEvent("library", "installed version " + std::to_string(version), id);
  return true;
}

Bool NodeData::GetDDescription(const GeListNode* node, Description* description, Int32& flags) {
  if (!node || !description) return false;
  if (!description->LoadDescription(node->GetType())) return false;
  // Set only after the description has loaded; the other bits the caller passed in are kept.
  flags |= DESCFLAGS_DESC_LOADED;
  return true;
}

}  // namespace cinema

namespace cinema::host {

// Node plugins are looked up first. Custom data types have their disk level only in the
// registration records, so those are searched in order and the first match answers. An unknown
// type gives 0.
Int32 RegisteredDiskLevel(Int32 type) {
  auto& st = GetState();
  std::lock_guard lock(st.mutex);
  auto it = st.nodePlugins.find(type);
  if (it != st.nodePlugins.end()) return it->second.diskLevel;
  for (const auto& r : st.registrations)
    if (r.kind == "customdatatype" && r.id == type) return r.diskLevel;
  return 0;
}

}  // namespace cinema::host

namespace cinema_test {

// An unknown id gives -1 and logs nothing. If GetState throws, state keeps its initial 0, and both
// the fatal event and a "commandState" event with 0 are logged.
Int32 Commands::State(Int32 id) {
  cinema::CommandData* command = cinema::FindCommand(id);
  if (!command) return -1;
  Int32 state = 0;
  try {
    state = command->GetState(cinema::GetActiveDocument(), nullptr);
  } catch (...) {
    cinema::host::LogEvent("fatal", "exception escaped a command's state", id);
  }
  cinema::host::LogEvent("commandState", std::to_string(state), id);
  return state;
}

}  // namespace cinema_test
