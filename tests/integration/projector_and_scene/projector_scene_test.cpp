// The projector object's file state through the module loaded with dlopen, as the host loads it:
// scene files saved and loaded again, older files, cut and unusable streams, clones, and the custom
// mode of a file read as 0 or 1.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "booted_module.h"
#include "host_control.h"
#include "module_ids.h"

using namespace cinema;
using cinema_test::Host;
using nlohmann::json;

namespace {

using integration_test::kProjector;

// The six values of a projector's file state, in their stream order.
std::vector<unsigned char> StateBytes(Int32 handle, Vector target, Bool hasTarget, Vector anchor, Bool anchored,
                                      Vector offset) {
  // The write order is the stream format itself: two values swapped here would make each
  // comparison below test a different layout from the one the module reads.
  HyperFile hf;
  hf.WriteInt32(handle);
  hf.WriteVector(target);
  hf.WriteBool(hasTarget);
  hf.WriteVector(anchor);
  hf.WriteBool(anchored);
  hf.WriteVector(offset);
  return hf.GetBytes();
}

// Packs three bytes into a 24-bit number and cuts it into four 6-bit table indices. The bytes 1, 2
// give 0x010200, indices 0, 16 and 8, so "AQI="; the single byte 1 gives "AQ==", and empty input
// gives an empty string.
std::string Base64(const std::vector<unsigned char>& in) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += table[(v >> s) & 63];
  }
  // The loop leaves i at a multiple of three with zero, one or two bytes over; with none over,
  // neither branch runs and no padding is added.
  if (i + 1 == in.size()) {
    const unsigned v = in[i] << 16;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    const unsigned v = (in[i] << 16) | (in[i + 1] << 8);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// The first "nodeData" object anywhere in the scene.
json* FindNodeData(json& j) {
  // The object's own key is tested before its children, so the search is depth first. The pointer
  // refers into j, which lets callers edit the scene in place, and it is valid only while j lives.
  if (j.is_object()) {
    if (j.contains("nodeData")) return &j["nodeData"];
    for (auto& [key, value] : j.items()) {
      if (json* found = FindNodeData(value)) return found;
    }
  } else if (j.is_array()) {
    for (auto& value : j) {
      if (json* found = FindNodeData(value)) return found;
    }
  }
  return nullptr;
}

// Each test saves a fresh scene, alters its JSON, loads it through the module, and usually saves
// it again to compare the state written back with the expected bytes.
class ProjectorScene : public integration_test::BootedModuleTest {
 protected:
  ProjectorScene() : BootedModuleTest("projector_scene") {}

  // A saved scene with one projector, as JSON.
  json SavedScene() {
    BaseDocument* doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    BaseObject* op = BaseObject::Alloc(kProjector);
    EXPECT_NE(op, nullptr);
    doc->InsertObject(op);
    const std::string path = (folder_ / "made.scene.json").string();
    EXPECT_TRUE(SaveDocument(doc, Filename(path)));
    KillDocument(doc);
    std::ifstream in(path);
    return json::parse(in);
  }
  // Loads a scene whose projector carries the given file state at the given level.
  BaseDocument* LoadWithState(const std::vector<unsigned char>& bytes, Int32 level, String* error = nullptr) {
    json scene = SavedScene();
    json* nodeData = FindNodeData(scene);
    EXPECT_NE(nodeData, nullptr);
    (*nodeData)["level"] = level;
    (*nodeData)["bytes"] = Base64(bytes);
    const std::string path = (folder_ / "edited.scene.json").string();
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before LoadDocument opens it.
    std::ofstream(path) << scene.dump();
    BaseDocument* doc = LoadDocument(Filename(path), 3, nullptr, error);
    if (doc) InsertBaseDocument(doc);
    return doc;
  }
  // The file state the projector of a document writes when saved.
  std::string SavedState(BaseDocument* doc) {
    // Uses a file name of its own, so the scene that was loaded is not overwritten.
    const std::string path = (folder_ / "again.scene.json").string();
    EXPECT_TRUE(SaveDocument(doc, Filename(path)));
    std::ifstream in(path);
    json scene = json::parse(in);
    json* nodeData = FindNodeData(scene);
    EXPECT_NE(nodeData, nullptr);
    // Holds for a projector loaded at level 0 too: saving writes level 1 whatever level was read.
    EXPECT_EQ((*nodeData)["level"], 1);
    return (*nodeData)["bytes"].get<std::string>();
  }

  // Loads the saved one-projector scene with its custom mode 5000 written as `mode`.
  BaseDocument* LoadWithCustomMode(Int32 mode) {
    json scene = SavedScene();
    bool written = false;
    for (json& object : scene["objects"]) {
      for (json& entry : object["data"]["entries"]) {
        // An entry is an array with the parameter id at index 0 and its value at index 2.
        if (entry[0] == 5000) {
          entry[2] = mode;
          written = true;
        }
      }
    }
    // Without this check, a scene that stores no entry for 5000 would load unedited and the mode
    // would never be tested.
    EXPECT_TRUE(written);
    const std::string path = (folder_ / ("mode" + std::to_string(mode) + ".scene.json")).string();
    std::ofstream(path) << scene.dump();
    BaseDocument* doc = LoadDocument(Filename(path), 3, nullptr, nullptr);
    if (doc) InsertBaseDocument(doc);
    return doc;
  }
};

// The vectors all differ and both flags are set, so a lost or exchanged vector changes the encoded
// bytes.
const std::vector<unsigned char> kAimed =
    StateBytes(2, Vector(100, 50, 900), true, Vector(-10, 120, 30), true, Vector(0, 0, -870));
const std::vector<unsigned char> kDefault = StateBytes(0, Vector(), false, Vector(), false, Vector());

TEST_F(ProjectorScene, SavedAndReloadedSceneKeepsHandleTargetAnchorAndOffset) {
  BaseDocument* doc = LoadWithState(kAimed, 1);
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->GetFirstObject(), nullptr);
  EXPECT_EQ(SavedState(doc), Base64(kAimed));
}

TEST_F(ProjectorScene, OlderFileLoadsTheDefaults) {
  // The bytes are the full aimed state; only the level differs, so getting the defaults back shows
  // that level 0 ignores them.
  BaseDocument* doc = LoadWithState(kAimed, 0);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(SavedState(doc), Base64(kDefault));
  EXPECT_EQ(doc->GetFirstObject()->GetDataInstance()->GetInt32(5000), 1);
}

TEST_F(ProjectorScene, StreamCutAtEveryByteFailsTheLoad) {
  // Starts with an empty stream and stops one byte short of the full length, which would load.
  for (size_t cut = 0; cut < kAimed.size(); ++cut) {
    String error;
    BaseDocument* doc = LoadWithState(std::vector<unsigned char>(kAimed.begin(), kAimed.begin() + cut), 1, &error);
    EXPECT_EQ(doc, nullptr) << cut;
    EXPECT_NE(error.ToUtf8().find("could not be read"), std::string::npos) << cut;
  }
}

TEST_F(ProjectorScene, NonFiniteStateIsRefused) {
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  // One NaN component discards the whole state, handle and flags included, yet the document still
  // opens, unlike with a cut stream.
  BaseDocument* doc = LoadWithState(StateBytes(2, Vector(nan, 0, 0), true, Vector(), true, Vector()), 1);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(SavedState(doc), Base64(kDefault));
}

TEST_F(ProjectorScene, CloneKeepsAimAndPivot) {
  BaseDocument* doc = LoadWithState(kAimed, 1);
  ASSERT_NE(doc, nullptr);
  BaseObject* copy = doc->GetFirstObject()->GetClone();
  ASSERT_NE(copy, nullptr);
  // SavedState reads the first node data in the file, so the clone goes alone into a new document
  // to be sure its state is the one compared.
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  other->InsertObject(copy);
  EXPECT_EQ(SavedState(other), Base64(kAimed));
}

TEST_F(ProjectorScene, AnyNonZeroCustomModeInAFileOpensAsCustom) {
  // What the Attribute Manager shows of the projector: each element's id, hide and enable flags.
  auto page = [](BaseObject* op) {
    std::vector<std::tuple<Int32, bool, bool>> shown;
    for (const cinema_test::AmElement& e : cinema_test::Am::Show(op).elements) shown.emplace_back(e.id, e.hidden, e.enabled);
    return shown;
  };
  // The reference page comes from a file that already stores 1, and this document stays open while
  // the other modes are compared with it.
  BaseDocument* custom = LoadWithCustomMode(1);
  ASSERT_NE(custom, nullptr);
  for (Int32 mode : {2, -7, 0}) {
    BaseDocument* doc = LoadWithCustomMode(mode);
    ASSERT_NE(doc, nullptr) << mode;
    BaseObject* op = doc->GetFirstObject();
    // Both 2 and -7 must read back as 1, while 0 stays 0.
    EXPECT_EQ(op->GetDataInstance()->GetInt32(5000), mode != 0 ? 1 : 0) << mode;
    // Mode 0 has to give a different page; otherwise the equality for the other modes would prove
    // nothing.
    if (mode != 0) EXPECT_EQ(page(op), page(custom->GetFirstObject())) << mode;
    else EXPECT_NE(page(op), page(custom->GetFirstObject()));
  }
}

}  // namespace
