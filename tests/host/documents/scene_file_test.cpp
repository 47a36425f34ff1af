// Scene files and HyperFile: a document round-trips with everything a plugin stores (containers of
// every value type, custom values, links, markers, GUIDs, bits, matrices, node data at its level);
// a corrupt or truncated file fails cleanly; a save writes through links, keeps permissions and
// refuses a target that is no regular file; a save to a RAM disk lands on that disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

namespace {

constexpr Int32 kTestObject = 990001;
constexpr Int32 kDefaultsObject = 990002;

// A plugin object that keeps a member outside its container, written at level 2.
class CounterObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new CounterObject(); }
  // Read must take the values in this same order, count and then label, because the stream checks
  // the type of each value. The && stops at the first failure and passes it on to the host.
  Bool Write(const GeListNode*, HyperFile* hf) const override { return hf->WriteInt32(count) && hf->WriteString(label); }
  Bool Read(GeListNode*, HyperFile* hf, Int32 level) override {
    // The field starts at -1, so a 2 after loading shows both that Read ran and that it got the
    // level given at registration.
    readLevel = level;
    return hf->ReadInt32(&count) && hf->ReadString(&label);
  }
  Bool Message(GeListNode*, Int32 type, void*) override {
    // Counted so that the round trip can check that a loaded object gets this message exactly
    // once.
    if (type == MSG_DOCUMENTINFO) ++infoMessages;
    return true;
  }
  Int32 count = 0;
  String label;
  Int32 readLevel = -1;
  int infoMessages = 0;
};

// A plugin object whose Init gives its container two defaults.
class DefaultsObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new DefaultsObject(); }
  Bool Init(GeListNode* node, Bool) override {
    // The node is cast to BaseObject to reach its container, which holds because this class is
    // registered as an object plugin.
    BaseContainer* bc = static_cast<BaseObject*>(node)->GetDataInstance();
    bc->SetBool(4003, true);
    bc->SetInt32(1002, 3);
    return true;
  }
};

class SceneFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    // The last argument, 2, is the level that is saved with the node data and handed back to
    // CounterObject::Read.
    ASSERT_TRUE(RegisterObjectPlugin(kTestObject, String("Counter"), OBJECT_GENERATOR, CounterObject::Alloc,
                                     String("ocounter"), nullptr, 2));
    ASSERT_TRUE(RegisterObjectPlugin(kDefaultsObject, String("Defaults"), OBJECT_GENERATOR, DefaultsObject::Alloc,
                                     String("odefaults"), nullptr, 0));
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

// The cast is unchecked: use it for objects of type kTestObject and not, say, for the 5140 child.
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
  // the string would be empty. Its 0xff byte is not valid UTF-8 either, so the file cannot hold
  // the marker as plain text.
  parent->SetUniqueMarker(std::string("\x00\xff\x10", 3));
  // The value lies above 2^53, so passing it through a double would lose its low digits.
  parent->SetGUID(0x0123456789abcdefull);
  parent->SetBit(1);
  parent->ChangeNBit(63, true);
  Matrix ml = HPBToMatrix(Vector(0.1, 0.2, 0.3));
  // 1/3 and 1e-300 survive only if the numbers are written with full double precision. The loaded
  // matrix is compared for equality, without a tolerance.
  ml.off = Vector(1.0 / 3.0, -2, 1e-300);
  parent->SetMl(ml);
  Counter(parent)->count = 42;
  Counter(parent)->label = String("sixteen");
  BaseContainer* bc = parent->GetDataInstance();
  bc->SetInt32(1002, 7);
  // The value is 7 * 2^32 + 9 = 30064771081. Cut to 32 bits it would come back as 9.
  bc->SetInt64(1006, (Int64(7) << 32) | 9);
  bc->SetFloat(2002, 0.1);
  // JSON has no number for NaN, so the file needs a form of its own for it. The check after
  // loading uses isnan because NaN does not equal itself.
  bc->SetFloat(2003, std::nan(""));
  bc->SetVector(4010, Vector(1, 0.5, 0.25));
  bc->SetString(1005, String("Auto – name"));
  bc->SetFilename(1180, Filename("/pictures/logo.png"));
  // The link points at an object of this document. After loading it must lead to the loaded
  // counterpart, not to this child.
  bc->SetLink(9011, child);
  BaseContainer sub;
  sub.SetBool(1, true);
  bc->SetContainer(1068537, sub);
  // The host's custom types: a gradient (knots and mode) and an object list that names the child.
  Gradient ramp;
  // Nearly every field changes from knot to knot, so a dropped or swapped one breaks the
  // comparison. For i = 2 the knot has colour (0.2, 0.5, 0.5), brightness 3, position 1, bias 0.5,
  // index 12 and interpolation 2.
  for (Int32 i = 0; i < 3; ++i) {
    GradientKnot knot;
    knot.col = Vector(0.1 * i, 0.5, 1 - 0.25 * i);
    knot.brightness = 1 + i;
    knot.pos = 0.5 * i;
    knot.bias = 0.25 + 0.125 * i;
    knot.index = 10 + i;
    knot.interpolation = i;
    ramp.InsertKnot(knot);
  }
  ramp.SetData(GRADIENT_MODE, GeData(GRADIENTMODE_ALPHA));
  bc->SetData(1031, GeData(CUSTOMDATATYPE_GRADIENT, ramp));
  GeData list(CUSTOMDATATYPE_INEXCLUDE_LIST, DEFAULTVALUE);
  // The list inside the GeData is changed in place, and then the GeData goes into the container.
  // The 15 is the flags value that GetFlags(0) must return after loading.
  static_cast<InExcludeData*>(list.GetCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST))->InsertObject(child, 15);
  bc->SetData(1032, list);
  // The document's own container is saved as well, separately from those of its objects.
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
  // Exactly one: neither a missed nor a repeated message passes.
  EXPECT_EQ(Counter(p)->infoMessages, 1);
  const BaseContainer* lb = p->GetDataInstance();
  EXPECT_EQ(lb->GetInt32(1002), 7);
  // The type is checked as well as the value, since a number stored back as another type could
  // still read as equal.
  EXPECT_EQ(lb->GetType(1006), DA_LLONG);
  EXPECT_EQ(lb->GetInt64(1006), (Int64(7) << 32) | 9);
  EXPECT_EQ(lb->GetFloat(2002), 0.1);
  EXPECT_TRUE(std::isnan(lb->GetFloat(2003)));
  EXPECT_EQ(lb->GetVector(4010), Vector(1, 0.5, 0.25));
  EXPECT_EQ(lb->GetString(1005), String("Auto – name"));
  EXPECT_EQ(lb->GetFilename(1180).GetPath(), "/pictures/logo.png");
  EXPECT_EQ(lb->GetLink(9011, loaded), p->GetDown());  // resolved to the loaded child
  EXPECT_EQ(lb->GetContainer(1068537).GetBool(1), true);
  const auto* loadedRamp = static_cast<const Gradient*>(lb->GetCustomDataType(1031, CUSTOMDATATYPE_GRADIENT));
  ASSERT_NE(loadedRamp, nullptr);
  EXPECT_EQ(loadedRamp->GetKnotCount(), 3);
  EXPECT_TRUE(*loadedRamp == ramp);  // every knot's fields and the mode
  const auto* loadedList =
      static_cast<const InExcludeData*>(lb->GetCustomDataType(1032, CUSTOMDATATYPE_INEXCLUDE_LIST));
  ASSERT_NE(loadedList, nullptr);
  ASSERT_EQ(loadedList->GetObjectCount(), 1);
  EXPECT_EQ(loadedList->ObjectFromIndex(loaded, 0), p->GetDown());
  EXPECT_EQ(loadedList->GetFlags(0), 15);
  // Order of entries is kept.
  EXPECT_EQ(lb->GetIndexId(0), 1002);
  // Counting the calls on bc from 0, the 1068537 container is entry 8, so the gradient is 9 and
  // the object list 10. Ids are not sorted: 1031 follows 1068537.
  EXPECT_EQ(lb->GetIndexId(9), 1031);
  EXPECT_EQ(lb->GetIndexId(10), 1032);
  BaseDocument::Free(loaded);
  BaseDocument::Free(doc);
}

// A file written without some of a node's entries (an older or hand-made file) loads into a node
// that keeps its Init defaults for them; the file's values win and keep their order.
TEST_F(SceneFiles, LoadedNodesKeepTheInitDefaultsTheFileLacks) {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(kDefaultsObject);
  ASSERT_NE(op, nullptr);
  doc->InsertObject(op);
  BaseContainer* bc = op->GetDataInstance();
  // Takes out an entry that Init has set, so that the saved file lacks it. The assert also proves
  // that Init ran and made the entry.
  ASSERT_TRUE(bc->RemoveData(4003));
  // Overwrites the default 3 that Init gave, so that after loading the file's value can be told
  // from the default.
  bc->SetInt32(1002, 7);
  bc->SetFloat(2003, 774);
  ASSERT_TRUE(SaveDocument(doc, File("partial.scene.json")));
  BaseDocument::Free(doc);

  String error;
  BaseDocument* loaded = LoadDocument(File("partial.scene.json"), 3, nullptr, &error);
  ASSERT_NE(loaded, nullptr) << error.ToUtf8();
  const BaseContainer* lb = loaded->GetFirstObject()->GetDataInstance();
  EXPECT_EQ(lb->GetInt32(1002), 7);
  EXPECT_EQ(lb->GetFloat(2003), 774);
  ASSERT_NE(lb->GetData(4003), nullptr);
  EXPECT_TRUE(lb->GetBool(4003));
  // The file's entries come first in their saved order, 1002 and 2003, and the missing default
  // 4003 is added behind them. Init itself sets 4003 before 1002, so its order does not win.
  ASSERT_EQ(lb->GetCount(), 3);
  EXPECT_EQ(lb->GetIndexId(0), 1002);
  EXPECT_EQ(lb->GetIndexId(1), 2003);
  EXPECT_EQ(lb->GetIndexId(2), 4003);
  BaseDocument::Free(loaded);
}

TEST_F(SceneFiles, BrokenFilesFailWithAReason) {
  // Each text breaks at another stage: the JSON syntax, the format name, the version, the type of
  // an object and the value of a container entry.
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"garbage.json", "{ not json"},
      {"other.json", R"({"format": "something else", "version": 1})"},
      {"newer.json", R"({"format": "kestrove.scene", "version": 9})"},
      {"unknown.json", R"({"format": "kestrove.scene", "version": 1, "objects": [{"type": 424242}]})"},
      {"badentry.json", R"({"format": "kestrove.scene", "version": 1, "data": {"entries": [[1, "real", "x"]]}})"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir_ / c.name) << c.text;
    // Declared inside the loop so that a reason left by an earlier case cannot satisfy the check.
    String error;
    EXPECT_EQ(LoadDocument(File(c.name), 3, nullptr, &error), nullptr) << c.name;
    EXPECT_FALSE(error.IsEmpty()) << c.name;
  }
  String error;
  // A file that does not exist must give a reason too, just like one that cannot be parsed.
  EXPECT_EQ(LoadDocument(File("missing.json"), 3, nullptr, &error), nullptr);
  EXPECT_FALSE(error.IsEmpty());
}

// A scene file around `objects` (a JSON list) and `data` (a container).
std::string SceneText(const std::string& objects, const std::string& data = R"({"entries": []})") {
  return R"({"format": "kestrove.scene", "version": 1, "data": )" + data + R"(, "objects": )" + objects + "}";
}

TEST_F(SceneFiles, BadMembersAreRefusedWithTheirReasonNeverAnException) {
  const std::string counter = std::to_string(kTestObject);
  // Most cases sit just past a type's limits. 3000000000 exceeds the Int32 maximum 2147483647, and
  // 5000000000 does so as an entry id and as an object type. 4294967297 is 2^32 + 1, which would
  // pass as version 1 if cut to 32 bits. "12x" starts with digits, so a parser that stops at the
  // first other character would accept it as 12.
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {SceneText("[]", R"({"entries": [[1, "llong", "abc"]]})"), "bad value for container entry 1"},
      {SceneText("[]", R"({"entries": [[2, "llong", "99999999999999999999"]]})"), "bad value for container entry 2"},
      {SceneText("[]", R"({"entries": [[3, "llong", "12x"]]})"), "bad value for container entry 3"},
      {SceneText("[]", R"({"entries": [[4, "long", 3000000000]]})"), "bad value for container entry 4"},
      {SceneText("[]", R"({"entries": [[5000000000, "long", 1]]})"), "malformed container entry"},
      {SceneText("[]", R"({"id": "x", "entries": []})"), "container id is not an integer"},
      {R"({"format": 5, "version": 1})", "not a scene file"},
      {R"({"format": "kestrove.scene", "version": "1"})", "unsupported scene file version"},
      {R"({"format": "kestrove.scene", "version": 4294967297})", "unsupported scene file version"},
      {SceneText(R"([{"type": 5000000000}])"), "object without a type"},
      {SceneText(R"([{"type": )" + counter + R"(, "nodeData": {"level": "x", "bytes": ""}}])"),
       "node data level is not an integer"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "bad" + std::to_string(i) + ".json";
    std::ofstream(dir_ / name) << cases[i].text;
    String error;
    EXPECT_EQ(LoadDocument(File(name.c_str()), 3, nullptr, &error), nullptr) << cases[i].text;
    // The exact text is compared, so each case must fail at its own check and not at some earlier
    // one. Changing a message in the loader means changing it here.
    EXPECT_EQ(error.ToUtf8(), cases[i].reason) << cases[i].text;
  }
  // The good neighbours of those values still load.
  std::ofstream(dir_ / "good.json") << SceneText(
      R"([{"type": )" + counter + "}]", R"({"id": 7, "entries": [[1, "llong", "-9223372036854775808"], [4, "long", -5]]})");
  String error;
  BaseDocument* doc = LoadDocument(File("good.json"), 3, nullptr, &error);
  ASSERT_NE(doc, nullptr) << error.ToUtf8();
  // The magnitude 9223372036854775808 is one above the Int64 maximum, so a parser that read the
  // digits first and negated afterwards would overflow on this valid value.
  EXPECT_EQ(doc->GetDataInstance()->GetInt64(1), INT64_MIN);
  EXPECT_EQ(doc->GetDataInstance()->GetInt32(4), -5);
  BaseDocument::Free(doc);
}

TEST_F(SceneFiles, AFolderIsNoSceneFile) {
  std::filesystem::create_directories(dir_ / "folder.scene.json");
  String error;
  EXPECT_EQ(LoadDocument(File("folder.scene.json"), 3, nullptr, &error), nullptr);
  EXPECT_EQ(error.ToUtf8(), (dir_ / "folder.scene.json").string() + " is a folder, not a scene file");
  // Filled with one byte beforehand, so that the empty vector below shows that a failed read
  // clears its output and leaves no old content.
  std::vector<unsigned char> bytes = {1};
  EXPECT_FALSE(ReadFileBytes(File("folder.scene.json"), bytes));
  EXPECT_TRUE(bytes.empty());
}

// `levels` copies of `open`, then `middle`, then `levels` copies of `close`.
std::string Nested(const std::string& open, const std::string& middle, const std::string& close, int levels) {
  std::string text;
  // Reserving the full size at once avoids repeated reallocation while tens of thousands of pieces
  // are appended.
  text.reserve((open.size() + close.size()) * levels + middle.size());
  for (int i = 0; i < levels; ++i) text += open;
  text += middle;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

TEST_F(SceneFiles, DeepNestingIsRefusedBeforeReading) {
  // Opens one level, a list with one object whose children follow. The matching close is "}]", so
  // the number of opens and closes must agree for the JSON to be valid.
  const std::string object = R"([{"type": )" + std::to_string(kTestObject) + R"(, "children": )";
  const std::string texts[] = {
      SceneText(Nested(object, "[]", "}]", 30000)),
      SceneText("[]", Nested(R"({"entries": [[1, "container", )", R"({"entries": []})", "]]}", 30000)),
  };
  // The first text nests through the children of objects, the second through containers. Both must
  // stop at the same depth check, since a recursive reader could use up the stack on 30000 levels.
  for (const std::string& text : texts) {
    std::ofstream(dir_ / "deep.json") << text;
    String error;
    EXPECT_EQ(LoadDocument(File("deep.json"), 3, nullptr, &error), nullptr);
    EXPECT_EQ(error.ToUtf8(), "the scene nests deeper than 512 levels");
  }
  // A hundred levels of objects, deeper than any real scene, still load.
  std::ofstream(dir_ / "hundred.json") << SceneText(Nested(object, "[]", "}]", 100));
  String error;
  // Each object level adds a list and an object, so 100 levels make about 200 nested brackets,
  // still below the limit of 512.
  BaseDocument* doc = LoadDocument(File("hundred.json"), 3, nullptr, &error);
  ASSERT_NE(doc, nullptr) << error.ToUtf8();
  BaseDocument::Free(doc);
}

TEST_F(SceneFiles, NodeDataThatCannotReadFailsTheLoad) {
  BaseDocument* doc = BaseDocument::Alloc();
  // A CounterObject is used because its Write puts node data into the file, which the test can
  // then damage.
  doc->InsertObject(BaseObject::Alloc(kTestObject));
  ASSERT_TRUE(SaveDocument(doc, File("a.scene.json")));
  BaseDocument::Free(doc);
  // Cut the node data's bytes to nothing.
  std::ifstream in(dir_ / "a.scene.json");
  // The extra parentheses around the first argument are needed: without them the line would
  // declare a function instead of a string.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The search relies on the writer's exact spelling, with one space after the colon. The pattern
  // is 10 characters long, so pos + 10 is the first character of the value.
  const auto pos = text.find("\"bytes\": \"");
  ASSERT_NE(pos, std::string::npos);
  const auto end = text.find('"', pos + 10);
  // Replaces just the text between the quotes, which keeps the JSON valid. The load therefore gets
  // as far as CounterObject::Read, whose false result must fail it.
  text.replace(pos + 10, end - pos - 10, "AQ==");
  std::ofstream(dir_ / "a.scene.json") << text;
  String error;
  EXPECT_EQ(LoadDocument(File("a.scene.json"), 3, nullptr, &error), nullptr);
  EXPECT_NE(error.ToUtf8().find("could not be read"), std::string::npos);
}

TEST(HyperFileStream, GradientStreamsThatAreCutOrClaimTooManyKnotsFailAndKeepTheValue) {
  // These tests have no fixture, so each resets the host by itself.
  Host::Reset();
  CustomDataTypeClass* type = FindCustomDataTypeClass(CUSTOMDATATYPE_GRADIENT);
  ASSERT_NE(type, nullptr);
  Gradient two;
  two.InsertKnot(GradientKnot());
  GradientKnot end;
  end.pos = 1;
  end.col = Vector(1, 0, 0);
  two.InsertKnot(end);
  two.SetData(GRADIENT_MODE, GeData(GRADIENTMODE_COLOR));
  HyperFile whole;
  ASSERT_TRUE(type->WriteData(&two, &whole));
  // The value to keep has one knot while the stream holds two, so a partly applied read would show
  // in the comparison.
  Gradient kept;
  kept.InsertKnot(end);
  // Tries each cut length from 0 bytes up to one short of the whole stream; the full stream is
  // read at the end of the test. ReadData may change its target only once everything has been
  // read, or a late cut would leave a half-filled gradient.
  for (size_t keep = 0; keep < whole.GetBytes().size(); ++keep) {
    HyperFile cut(std::vector<unsigned char>(whole.GetBytes().begin(), whole.GetBytes().begin() + keep));
    Gradient read = kept;
    EXPECT_FALSE(type->ReadData(&read, &cut, 0)) << keep;
    EXPECT_TRUE(read == kept) << keep;
  }
  // The counts are a negative one, the first above the limit and the largest Int32. The stream
  // holds nothing after the count, so no knot data backs the claim.
  for (Int32 count : {-1, kGradientMaxKnots + 1, INT32_MAX}) {
    HyperFile claim;
    claim.WriteInt32(count);
    HyperFile in(claim.GetBytes());
    Gradient read = kept;
    EXPECT_FALSE(type->ReadData(&read, &in, 0)) << count;
    EXPECT_TRUE(read == kept) << count;
  }
  HyperFile in(whole.GetBytes());
  Gradient read;
  ASSERT_TRUE(type->ReadData(&read, &in, 0));
  EXPECT_TRUE(read == two);
}

TEST(HyperFileStream, ContainersNestedBeyondTheLimitFailInsteadOfExhaustingTheStack) {
  Host::Reset();
  BaseContainer shallow;
  // Each round wraps the previous container in a new one, which gives 200 levels around an empty
  // container. That depth must still read back equal.
  for (int i = 0; i < 200; ++i) {
    BaseContainer outer;
    outer.SetContainer(1, shallow);
    shallow = outer;
  }
  HyperFile out;
  out.WriteContainer(shallow);
  HyperFile in(out.GetBytes());
  BaseContainer back;
  EXPECT_TRUE(in.ReadContainer(&back));
  EXPECT_EQ(back, shallow);

  // 100,000 levels: the bytes of a container holding one container, repeated, around an empty one.
  BaseContainer empty;
  BaseContainer wrapper;
  wrapper.SetContainer(1, empty);
  HyperFile emptyBytes, wrapperBytes;
  emptyBytes.WriteContainer(empty);
  wrapperBytes.WriteContainer(wrapper);
  const std::vector<unsigned char>& tail = emptyBytes.GetBytes();
  // The wrapper's bytes end with those of the empty container inside it. Cutting that tail off
  // leaves what opens one level, and repeating this piece before a single tail gives a valid
  // stream of any depth. No BaseContainer of that depth has to be built.
  const std::vector<unsigned char> level(wrapperBytes.GetBytes().begin(),
                                         wrapperBytes.GetBytes().end() - static_cast<long>(tail.size()));
  std::vector<unsigned char> deep;
  for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), level.begin(), level.end());
  deep.insert(deep.end(), tail.begin(), tail.end());
  HyperFile hostile(deep);
  // The read must return false through its own depth limit. Without one, 100000 nested calls could
  // overflow the stack and end the process instead of failing the test.
  EXPECT_FALSE(hostile.ReadContainer(&back));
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
  // A type mismatch must not use up the value: the ReadInt32 below still finds the same 5.
  EXPECT_FALSE(in.ReadFloat(&f));  // an Int32 comes first
  Int32 i = 0;
  ASSERT_TRUE(in.ReadInt32(&i));
  BaseContainer back;
  ASSERT_TRUE(in.ReadContainer(&back));
  EXPECT_EQ(back, bc);
  ASSERT_TRUE(in.ReadFloat(&f));
  // The float was the last value, so the second read meets the end of the stream.
  EXPECT_FALSE(in.ReadFloat(&f));
  // Three bytes less cuts into the float at the end. The values before it are whole and must still
  // read, so the failure shows up at the damaged value and not earlier.
  std::vector<unsigned char> cut(out.GetBytes().begin(), out.GetBytes().end() - 3);
  HyperFile truncated(cut);
  ASSERT_TRUE(truncated.ReadInt32(&i));
  ASSERT_TRUE(truncated.ReadContainer(&back));
  EXPECT_FALSE(truncated.ReadFloat(&f));
}

TEST_F(SceneFiles, SavingWritesThroughALinkKeepsPermissionsAndRefusesWhatIsNoFile) {
  BaseDocument* doc = BaseDocument::Alloc();
  doc->InsertObject(BaseObject::Alloc(kTestObject));
  // A link to a file in another folder: the file is replaced, the link stays.
  std::filesystem::create_directories(dir_ / "real");
  std::ofstream(dir_ / "real/target.scene.json") << "old";
  std::filesystem::create_symlink(dir_ / "real/target.scene.json", dir_ / "link.scene.json");
  ASSERT_TRUE(SaveDocument(doc, File("link.scene.json")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.scene.json"));
  // Loading by the real path shows that the save reached the target: its former content, "old", is
  // no scene and would fail.
  BaseDocument* loaded = LoadDocument(File("real/target.scene.json"));
  ASSERT_NE(loaded, nullptr);
  BaseDocument::Free(loaded);
  // A private file stays private, and what a save killed before its rename left an hour ago goes.
  const auto leftover = dir_ / ".vellum-0123456789abcdef.tmp";
  std::ofstream(leftover) << "partial";
  // The file was created a moment ago, so its time is set back by an hour to look like the remains
  // of a save that died earlier.
  std::filesystem::last_write_time(leftover, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  std::ofstream(dir_ / "private.scene.json") << "old";
  const auto privateBits = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  std::filesystem::permissions(dir_ / "private.scene.json", privateBits);
  ASSERT_TRUE(SaveDocument(doc, File("private.scene.json")));
  // The mask keeps the nine permission bits and leaves out set-user-id, set-group-id and sticky. A
  // save that replaces the file with a new one has to carry the bits over.
  EXPECT_EQ(std::filesystem::status(dir_ / "private.scene.json").permissions() & std::filesystem::perms::all,
            privateBits);
  EXPECT_FALSE(std::filesystem::exists(leftover));
  // A FIFO and a folder are refused and stay what they were.
  const std::string fifo = (dir_ / "pipe.scene.json").string();
  // Opening a FIFO for writing blocks until a reader appears, so the save has to recognise it
  // before opening it, or this test would hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(dir_ / "folder.scene.json");
  EXPECT_FALSE(SaveDocument(doc, Filename(fifo)));
  EXPECT_FALSE(SaveDocument(doc, File("folder.scene.json")));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder.scene.json"));
  const auto refusals = Host::Log("sceneSaveRefused");
  // Just these two entries, in the order of the calls: the earlier saves through the link and to
  // the private file must not have logged a refusal.
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0].text, fifo + ": a FIFO, not a regular file");
  EXPECT_EQ(refusals[1].text, (dir_ / "folder.scene.json").string() + ": a folder, not a file");
  // A failed write leaves the old file whole and no temporary file behind.
  cinema_test::Faults::Arm("File.Write");
  EXPECT_FALSE(SaveDocument(doc, File("private.scene.json")));
  cinema_test::Faults::Clear();
  // The file still holds the scene from the successful save above, so it must load. The check is
  // not fatal, so the search for temporary files below runs in either case.
  BaseDocument* old = LoadDocument(File("private.scene.json"));
  EXPECT_NE(old, nullptr);
  if (old) BaseDocument::Free(old);
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  BaseDocument::Free(doc);
}

// A scene saved to a RAM disk lands on that disk (the OS file writer never sees the name): it is
// listed there, loads back, is replaced by the next save, and a save that fails keeps the last one.
TEST_F(SceneFiles, SavingToARamDiskWritesTheFileOnThatDisk) {
  auto disk = RamDisk::Create("scenes.disk");
  ASSERT_TRUE(disk);
  // The target is named by the disk's root URL and not by a path on the file system, so the save
  // has to write to the RAM disk.
  const Filename file = UrlToFilename(disk.GetValue()->GetRoot().GetValue() + String("stage.scene.json"));
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(kTestObject);
  op->SetName(String("first"));
  doc->InsertObject(op);
  ASSERT_TRUE(SaveDocument(doc, file));
  EXPECT_EQ(Host::RamDiskFiles("scenes.disk"), std::vector<std::string>{"stage.scene.json"});
  EXPECT_TRUE(Host::Log("sceneSaveRefused").empty());
  // Each save gets another object name, so the name found after loading tells which save the file
  // holds.
  op->SetName(String("second"));
  ASSERT_TRUE(SaveDocument(doc, file));
  op->SetName(String("third"));
  cinema_test::Faults::Arm("File.Write");
  EXPECT_FALSE(SaveDocument(doc, file));
  cinema_test::Faults::Clear();
  // Still one file: the second save replaced the first, and the failed third left no temporary
  // file on the disk.
  EXPECT_EQ(Host::RamDiskFiles("scenes.disk"), std::vector<std::string>{"stage.scene.json"});
  String error;
  BaseDocument* loaded = LoadDocument(file, 3, nullptr, &error);
  ASSERT_NE(loaded, nullptr) << error.GetCStringCopy();
  ASSERT_NE(loaded->GetFirstObject(), nullptr);
  // "second" shows that the second save took effect and that the failed one did not touch the
  // file.
  EXPECT_EQ(loaded->GetFirstObject()->GetName(), String("second"));
  BaseDocument::Free(loaded);
  BaseDocument::Free(doc);
}
