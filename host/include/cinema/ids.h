// Ids the host and the module exchange, grouped by area. Module-defined ids are opaque to the host.
#pragma once

#include "cinema/types.h"

namespace cinema {

class BaseDocument;

// Module entry message types (c4d_main).
enum : Int32 {
  C4DPL_INIT_SYS = 1,
  C4DPL_INIT = 2,
  C4DPL_END = 3,
  C4DPL_MESSAGE = 6,
  C4DPL_INIT_VERSION = 4,
};

// Plugin messages (PluginMessage).
enum : Int32 {
  C4DPL_STARTACTIVITY = 0,
  C4DPL_INIT_RESOURCE = 1,
  C4DPL_ENDACTIVITY = 1001,
  C4DPL_COMMANDLINEARGS = 1002,
  C4DPL_PROGRAM_STARTED = 450000215,
};

// The API version of this host (module entry refuses hosts below 2026000).
inline constexpr Int32 HOST_API_VERSION = 2026000;

// Node messages.
enum : Int32 {
  MSG_UPDATE = 5,
  MSG_DESCRIPTION_COMMAND = 18,
  MSG_DESCRIPTION_POSTSETPARAMETER = 19,
  MSG_MENUPREPARE = 22,
};

// Document information message and its data (kinds 1001 loaded, 1010 ...).
enum : Int32 {
  MSG_DOCUMENTINFO = 1001078,
  MSG_DOCUMENTINFO_TYPE_LOAD = 1001,
};
struct DocumentInfoData {
  Int32 type = 0;
  BaseDocument* doc = nullptr;
};

// Data of MSG_DESCRIPTION_COMMAND: the description id of the pressed button.
struct DescriptionCommand {
  DescID _descId;
};

// Data of MSG_DESCRIPTION_POSTSETPARAMETER: the description id of the parameter that was set.
struct DescriptionPostSetValue {
  const DescID* descid = nullptr;
};

// Data of C4DPL_COMMANDLINEARGS.
struct C4DPL_CommandLineArgs {
  Int32 argc = 0;
  char** argv = nullptr;
};

// The module entry is c4d_main(Int32 action, void* p1, void* p2, void* p3). For C4DPL_INIT_SYS, p1
// carries the host's API version as an integer value and p2 (the entry's third argument) points to
// the host's HostEntryInfo; for C4DPL_MESSAGE, p1 carries the message id and p2 its data.
struct HostEntryInfo {
  const char* hostName = "stand-in host";
};

}  // namespace cinema
