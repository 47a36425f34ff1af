// Scene files and HyperFile: a document round-trips with everything a plugin stores (containers of
// every value type, custom values, links, markers, GUIDs, bits, matrices, node data at its level);
// a corrupt or truncated file fails cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

namespace {

// Each fixture test starts from a reset host with one object plugin registered and works in a
// temporary folder of its own process. The round trip fills a document through the API, saves it,
// loads a second document and compares the two while both are alive. The failure tests hand
// LoadDocument written or edited text and want null together with a reason. The last test leaves
// files aside and drives HyperFile through its bytes in memory.
constexpr Int32 kTestObject = 990001;

// A plugin object that keeps a member outside its container, written at level 2.
class CounterObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new CounterObject(); }
  // Count goes before label, and Read has to take them in that order because the stream checks the
  // type of each value. The && stops at the first failed write and passes the failure on.
  Bool Write(const GeListNode*, HyperFile* hf) const override { return hf->WriteInt32(count) && hf->WriteString(label); }
  // Keeps the level it was handed so that a test can compare it with the registered one. Returning
  // false here fails the whole load, not just this object.
  Bool Read(GeListNode*, HyperFile* hf, Int32 level) override {
    readLevel = level;
    return hf->ReadInt32(&count) && hf->ReadString(&label);
  }
  Bool Message(GeListNode*, Int32 type, void*) override {
    if (type == MSG_DOCUMENTINFO) ++infoMessages;
    return true;
  }
  Int32 count = 0;
  String label;
  // -1 means Read has not run, which cannot be mistaken for the registered level 2.
  Int32 readLevel = -1;
  int infoMessages = 0;
};

class SceneFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    // The closing 2 is the level that must come back as readLevel after a load.
    ASSERT_TRUE(RegisterObjectPlugin(kTestObject, String("Counter"), OBJECT_GENERATOR, CounterObject::Alloc,
                                     String("ocounter"), nullptr, 2));
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("scene_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    Host::Reset();
    std::filesystem::remove_all(dir_);
  }
  Filename File(const char* name) { return Filename((dir_ / name).string()); }
  std::filesystem::path dir_;
};

// The cast is unchecked, so op must be an object of type kTestObject; the plain 5140 child must
// not be passed.
CounterObject* Counter(BaseObject* op) { return static_cast<CounterObject*>(op->GetNodeData()); }

}  // namespace

TEST_F(SceneFiles, DocumentRoundTripsEverythingAPluginStores) {
  BaseDocument* doc = BaseDocument::Alloc();
  doc->SetName(String("Stage – left"));
  BaseObject* parent = BaseObject::Alloc(kTestObject);
  BaseObject* child = BaseObject::Alloc(5140);
  ASSERT_TRUE(parent && child);
  doc->InsertObject(parent);
  doc->InsertObject(child, parent);
  parent->SetName(String("Projector 90°"));
  // The length is given because the marker starts with a zero byte: built from the bare literal,
  // the string would be empty.
  parent->SetUniqueMarker(std::string("\x00\xff\x10", 3));
  parent->SetGUID(0x0123456789abcdefull);
  parent->SetBit(1);
  // Bit 63 lies beyond a 32-bit mask, so flags stored in half the width would lose it.
  parent->ChangeNBit(63, true);
  Matrix ml = HPBToMatrix(Vector(0.1, 0.2, 0.3));
  // One third has no finite decimal form and 1e-300 would vanish in fixed-point text, so both try
  // how numbers are written.
  ml.off = Vector(1.0 / 3.0, -2, 1e-300);
  parent->SetMl(ml);
  Counter(parent)->count = 42;
  Counter(parent)->label = String("sixteen");
  BaseContainer* bc = parent->GetDataInstance();
  bc->SetInt32(1002, 7);
  // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. The result
  // is 30064771081; cut to 32 bits it would be 9.
  bc->SetInt64(1006, (Int64(7) << 32) | 9);
  bc->SetFloat(2002, 0.1);
  // JSON has no literal for NaN, and NaN never equals itself, so the loaded value is checked with
  // isnan instead of a comparison.
  bc->SetFloat(2003, std::nan(""));
  bc->SetVector(4010, Vector(1, 0.5, 0.25));
  bc->SetString(1005, String("Auto – name"));
  bc->SetFilename(1180, Filename("/pictures/logo.png"));
  bc->SetLink(9011, child);
  BaseContainer sub;
  sub.SetBool(1, true);
  bc->SetContainer(1068537, sub);
  GeData gradient(CUSTOMDATATYPE_GRADIENT, DEFAULTVALUE);
  bc->SetData(1031, gradient);  // a custom type whose class does not write: comes back as a default value
  doc->GetDataInstance()->SetContainer(1070268, sub);

  ASSERT_TRUE(SaveDocument(doc, File("stage.scene.json")));
  String error;
  BaseDocument* loaded = LoadDocument(File("stage.scene.json"), 3, nullptr, &error);
  ASSERT_NE(loaded, nullptr) << error.ToUtf8();
  EXPECT_EQ(loaded->GetName(), doc->GetName());
  EXPECT_EQ(loaded->GetDataInstance()->GetContainer(1070268).GetBool(1), true);
  BaseObject* p = loaded->GetFirstObject();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->GetDown(), nullptr);
  EXPECT_EQ(p->GetName(), parent->GetName());
  EXPECT_EQ(p->GetUniqueMarker(), parent->GetUniqueMarker());
  EXPECT_EQ(p->GetGUID(), 0x0123456789abcdefull);
  EXPECT_TRUE(p->GetBit(1));
  EXPECT_TRUE(p->GetNBit(63));
  EXPECT_EQ(p->GetMl(), ml);
  EXPECT_EQ(Counter(p)->count, 42);
  EXPECT_EQ(Counter(p)->label, String("sixteen"));
  EXPECT_EQ(Counter(p)->readLevel, 2);
  EXPECT_EQ(Counter(p)->infoMessages, 1);
  const BaseContainer* lb = p->GetDataInstance();
  EXPECT_EQ(lb->GetInt32(1002), 7);
  // Type and value are checked apart, so an entry that came back as another integer type fails
  // here.
  EXPECT_EQ(lb->GetType(1006), DA_LLONG);
  EXPECT_EQ(lb->GetInt64(1006), (Int64(7) << 32) | 9);
  EXPECT_EQ(lb->GetFloat(2002), 0.1);
  EXPECT_TRUE(std::isnan(lb->GetFloat(2003)));
  EXPECT_EQ(lb->GetVector(4010), Vector(1, 0.5, 0.25));
  EXPECT_EQ(lb->GetString(1005), String("Auto – name"));
  EXPECT_EQ(lb->GetFilename(1180).GetPath(), "/pictures/logo.png");
  EXPECT_EQ(lb->GetLink(9011, loaded), p->GetDown());  // resolved to the loaded child
  EXPECT_EQ(lb->GetContainer(1068537).GetBool(1), true);
  EXPECT_EQ(lb->GetType(1031), CUSTOMDATATYPE_GRADIENT);
  // Order of entries is kept.
  EXPECT_EQ(lb->GetIndexId(0), 1002);
  // Ten entries were set, 1002 first and 1031 last, so the last index is 9. Sorted by id, 1068537
  // would stand here instead.
  EXPECT_EQ(lb->GetIndexId(9), 1031);
  // Both documents live until here because the name and marker checks read the original as well as
  // the loaded one.
  BaseDocument::Free(loaded);
  BaseDocument::Free(doc);
}

TEST_F(SceneFiles, BrokenFilesFailWithAReason) {
  struct Case {
    const char* name;
    const char* text;
  };
  // Each text fails for a different cause: no valid JSON, a foreign format name, version 9, an
  // unregistered object type, and a "real" entry that holds a string.
  const Case cases[] = {
      {"garbage.json", "{ not json"},
      {"other.json", R"({"format": "something else", "version": 1})"},
      {"newer.json", R"({"format": "kestrove.scene", "version": 9})"},
      {"unknown.json", R"({"format": "kestrove.scene", "version": 1, "objects": [{"type": 424242}]})"},
      {"badentry.json", R"({"format": "kestrove.scene", "version": 1, "data": {"entries": [[1, "real", "x"]]}})"},
  };
  for (const auto& c : cases) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadDocument opens it.
    std::ofstream(dir_ / c.name) << c.text;
    String error;
    EXPECT_EQ(LoadDocument(File(c.name), 3, nullptr, &error), nullptr) << c.name;
    EXPECT_FALSE(error.IsEmpty()) << c.name;
  }
  String error;
  EXPECT_EQ(LoadDocument(File("missing.json"), 3, nullptr, &error), nullptr);
  EXPECT_FALSE(error.IsEmpty());
}

TEST_F(SceneFiles, NodeDataThatCannotReadFailsTheLoad) {
  BaseDocument* doc = BaseDocument::Alloc();
  doc->InsertObject(BaseObject::Alloc(kTestObject));
  ASSERT_TRUE(SaveDocument(doc, File("a.scene.json")));
  BaseDocument::Free(doc);
  // Cut the node data's bytes to nothing.
  std::ifstream in(dir_ / "a.scene.json");
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The searched text is 10 characters long, so pos + 10 is the first character of the value and
  // the next quote ends it. With pos 100 and end 130, the 20 characters from 110 are replaced.
  const auto pos = text.find("\"bytes\": \"");
  ASSERT_NE(pos, std::string::npos);
  const auto end = text.find('"', pos + 10);
  text.replace(pos + 10, end - pos - 10, "AQ==");
  std::ofstream(dir_ / "a.scene.json") << text;
  String error;
  EXPECT_EQ(LoadDocument(File("a.scene.json"), 3, nullptr, &error), nullptr);
  // The wording is checked too, so a load that failed for another cause, such as broken JSON,
  // would not pass.
  EXPECT_NE(error.ToUtf8().find("could not be read"), std::string::npos);
}

TEST(HyperFileStream, ReadsFailPastTheEndAndOnTypeMismatch) {
  Host::Reset();
  HyperFile out;
  BaseContainer bc;
  bc.SetString(1, String("x"));
  bc.SetContainer(2, bc);
  out.WriteInt32(5);
  out.WriteContainer(bc);
  out.WriteFloat(0.5);
  HyperFile in(out.GetBytes());
  Float64 f = 0;
  // A read of the wrong type must not use up the value: the ReadInt32 that follows still has to
  // find it.
  EXPECT_FALSE(in.ReadFloat(&f));  // an Int32 comes first
  Int32 i = 0;
  ASSERT_TRUE(in.ReadInt32(&i));
  BaseContainer back;
  ASSERT_TRUE(in.ReadContainer(&back));
  EXPECT_EQ(back, bc);
  ASSERT_TRUE(in.ReadFloat(&f));
  EXPECT_FALSE(in.ReadFloat(&f));
  // The three bytes come off the tail, where the float was written last, so the integer and the
  // container before it still read whole.
  std::vector<unsigned char> cut(out.GetBytes().begin(), out.GetBytes().end() - 3);
  HyperFile truncated(cut);
  ASSERT_TRUE(truncated.ReadInt32(&i));
  ASSERT_TRUE(truncated.ReadContainer(&back));
  EXPECT_FALSE(truncated.ReadFloat(&f));
}
