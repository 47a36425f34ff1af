// Ids the host and the module exchange, grouped by area. Module-defined ids are opaque to the host.
#pragma once

#include "cinema/types.h"

namespace cinema {

class BaseDocument;
class BaseList2D;
class BaseObject;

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

// The host's own Move tool (BaseDocument::GetAction/SetAction).
inline constexpr Int32 ID_MODELING_MOVE = 200000088;

// The API version of this host (module entry refuses hosts below 2026000).
inline constexpr Int32 HOST_API_VERSION = 2026000;

// Node messages. The host sends them through GeListNode::Message; the data each one carries is
// named beside it.
enum : Int32 {
  MSG_UPDATE = 5,                           // no data
  MSG_DESCRIPTION_COMMAND = 18,             // DescriptionCommand*
  MSG_DESCRIPTION_POSTSETPARAMETER = 19,    // DescriptionPostSetValue*
  MSG_MENUPREPARE = 22,                     // BaseDocument*: the object was created from a menu
  MSG_DESCRIPTION_USERINTERACTION_END = 32, // no data: an interactive drag (handle or value) ended
  MSG_DOCUMENTINFO = 1001078,               // DocumentInfoData*
  MSG_EDIT_HANDLE_START = 1021543,          // no data: a handle drag starts (before the first move)
  MSG_GET_CAMERA_OBJECT = 1028476,          // CameraObjectSlot*: the node puts its camera in the slot
  // The module's "configuration applied" (module-defined; the host only passes it on): data is a
  // BaseContainer* whose 1002 is the previous model id, or null.
  MSG_PROJECTOR_CONFIG_APPLIED = 1069549,
};

// Kinds of MSG_DOCUMENTINFO. 1001: the document was loaded (LoadDocument sends it to every loaded
// object, object null); 1010: the document was reset (our name; sent by tests).
enum : Int32 {
  MSG_DOCUMENTINFO_TYPE_LOAD = 1001,
  MSG_DOCUMENTINFO_TYPE_RESET = 1010,
};
// Data of MSG_DOCUMENTINFO: the kind, the document and the object concerned (null: the whole
// document). The pointers are borrowed for the call.
struct DocumentInfoData {
  Int32 type = 0;
  BaseDocument* doc = nullptr;
  BaseList2D* object = nullptr;
};

// Data of MSG_GET_CAMERA_OBJECT: a slot the receiver fills with a camera object it owns (or leaves
// null). The caller must not free what it gets.
struct CameraObjectSlot {
  BaseObject* camera = nullptr;
};

// Built-in object types (the host's table; BaseObject::Alloc).
enum : Int32 {
  Opolygon = 5100,
  Olight = 5102,
  Ocamera = 5103,
  Onull = 5140,
  Ocube = 5159,
};

// Camera (Ocamera) parameters, container entries. The views (cinema/draw.h) and the renderer
// (cinema/render.h) read them; a camera's own changes raise its data counter like any parameter.
enum : Int32 {
  CAMERA_FOCUS = 500,                  // Float focal length (36 when absent or not above 0)
  CAMERAOBJECT_PROJECTION = 1001,      // Int32: 0 perspective, else parallel
  CAMERAOBJECT_APERTURE = 1006,        // Float sensor width (36 when absent or not above 0)
  CAMERAOBJECT_FILM_OFFSET_X = 1118,   // Float, a fraction of the frame width (+ moves the view right)
  CAMERAOBJECT_FILM_OFFSET_Y = 1119,   // Float, a fraction of the frame height (+ moves the view down)
  CAMERAOBJECT_NEAR_CLIPPING = 1122,   // Float
  CAMERAOBJECT_NEAR_CLIPPING_ENABLE = 1123,  // Bool
};

// Undo entry types of BaseDocument::AddUndo.
enum : Int32 {
  UNDOTYPE_CHANGE = 40,        // full change: container, name, matrix, bits, editor mode, tags, node data
  UNDOTYPE_CHANGE_SMALL = 42,  // the container only
  UNDOTYPE_NEW = 44,           // a new object, recorded after its insertion
  UNDOTYPE_BITS = 48,          // object bits and node bits
};

// Execution priorities of PriorityList::Add (the module uses 1000, 3000, 4999 and 5001).
enum : Int32 {
  EXECUTIONPRIORITY_INITIAL = 1000,
  EXECUTIONPRIORITY_ANIMATION = 2000,
  EXECUTIONPRIORITY_EXPRESSION = 3000,
  EXECUTIONPRIORITY_DYNAMICS = 4000,
  EXECUTIONPRIORITY_GENERATOR = 5000,
};

// Results of Execute (ObjectData, SceneHookData). The host logs any other result as "executeResult".
enum : Int32 {
  EXECUTIONRESULT_OK = 0,
  EXECUTIONRESULT_USERBREAK = 1,
  EXECUTIONRESULT_OUTOFMEMORY = 2,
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
