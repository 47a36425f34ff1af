// Descriptions and the Attribute-Manager snapshot: static description files carry every element
// setting, added elements keep their level's data type and creator, and Am::Show reports what the
// node's GetDDescription and GetDEnabling made of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "host_control.h"

using namespace cinema;
using cinema_test::Am;
using cinema_test::AmSnapshot;
using cinema_test::Host;

namespace {

// This id serves twice: it is the object type that BaseObject::Alloc takes, and the creator
// stamped on every level that Probe or a test adds, so an element's origin can be told from the
// file's own.
constexpr Int32 kProbe = 990401;
constexpr Int32 kBrokenProbe = 990402;
constexpr Int32 kUnloadedProbe = 990403;
// The characters are packed with the first in the highest byte: 0x66 0x70 0x63 0x74 is 0x66706374,
// or 1718641524. The file spells the unit as text, and the loader has to arrive at this number.
constexpr Int32 kPercent = 1718641524;  // 'fpct'

// The order matters: 2002 stands before 2001 and cycle entry 3 before 1, so a loader that sorted
// by id would fail the order checks. 4012 leaves out its parent and 2001 its maximum, to show what
// a left-out key turns into.
const char* kProbeDescription = R"({"elements": [
  {"id": 2000, "type": 1, "parent": 0, "name": "Optics", "columns": 2, "scaleH": true},
  {"id": 2002, "type": 19, "parent": 2000, "name": "Width", "shortName": "W", "default": 500, "step": 0.5,
   "unit": "fpct", "animate": 0, "customGui": 19, "min": 0, "max": 1000.5},
  {"id": 2001, "type": 15, "parent": 2000, "name": "Mode", "default": 2, "cycle": [[3, "Pixel"], [1, "Width"]],
   "min": 1},
  {"id": 4010, "type": 23, "parent": 0, "name": "Colour", "default": [1, 0.5, 0], "hide": true},
  {"id": 4012, "type": 130, "name": "Label", "default": "none"}
]})";

// Hides 2002 while 4010 is hidden in the file, adds a cycle entry and an element with a creator,
// and disables 2001 while its value is above 2.
class Probe : public ObjectData {
 public:
  static NodeData* Alloc() { return new Probe(); }
  // The file is found through the node's type, which SetUp registered with the description name
  // "probe". The early return matters because the lines after it use the pointers from
  // GetParameterI unchecked, and these elements exist only once the file is loaded.
  Bool GetDDescription(const GeListNode* node, Description* desc, Int32& flags) override {
    if (!desc->LoadDescription(node->GetType())) return false;
    desc->GetParameterI(DescID(2002))->SetBool(DESC_HIDE, true);
    desc->GetParameterI(DescID(4010))->SetBool(DESC_HIDE, false);
    BaseContainer* mode = desc->GetParameterI(DescID(2001));
    // The cycle is taken out as a container of its own, so the new entry reaches the element only
    // through SetContainer below. Entry 2 goes to the end, which gives the order 3, 1, 2.
    BaseContainer cycle = mode->GetContainer(DESC_CYCLE);
    cycle.SetString(2, String("Distance"));
    mode->SetContainer(DESC_CYCLE, cycle);
    BaseContainer group = Description::GetParameterDefault(DA_GROUP);
    group.SetBool(DESC_SCALEH, true);
    desc->SetParameter(DescID(DescLevel(2018, DA_GROUP, kProbe)), group, DescID(2000));
    // The flag is separate from the return value: Am::Show reports the return value as described
    // and this flag as loaded.
    flags |= DESCFLAGS_DESC_LOADED;
    return true;
  }
  // Only element 2001 can be disabled, and only from 3 upwards: a value of 2 leaves it enabled, 3
  // greys it out. The snapshot test tries both sides of that limit.
  Bool GetDEnabling(const GeListNode*, const DescID& id, const GeData& value, Int32) override {
    return !(id == DescID(2001) && value.GetInt32() > 2);
  }
};

// Stands for a node whose description fails. It never loads its file, so the malformed "broken"
// file is reached only by the test that loads it by name.
class Refusing : public ObjectData {
 public:
  static NodeData* Alloc() { return new Refusing(); }
  Bool GetDDescription(const GeListNode*, Description*, Int32&) override { return false; }
};

// Answers true without adding the loaded flag (the "no container" path of a module object).
class Unloaded : public ObjectData {
 public:
  static NodeData* Alloc() { return new Unloaded(); }
  Bool GetDDescription(const GeListNode*, Description*, Int32&) override { return true; }
};

// Every test gets its own plugin folder with fresh description files, so a test may overwrite or
// delete them without affecting the next one.
class Descriptions : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("descriptions_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_ / "res/description");
    Write("probe", kProbeDescription);
    Write("broken", R"({"elements": [{"id": 1, "type": 15, "cycle": {"1": "A"}}]})");
    Host::SetPluginPath(dir_.string());
    ASSERT_TRUE(RegisterObjectPlugin(kProbe, String("Probe"), 0, Probe::Alloc, String("probe"), nullptr, 0));
    ASSERT_TRUE(RegisterObjectPlugin(kBrokenProbe, String("Broken"), 0, Refusing::Alloc, String("broken"), nullptr, 0));
    ASSERT_TRUE(RegisterObjectPlugin(kUnloadedProbe, String("Unloaded"), 0, Unloaded::Alloc, String("probe"), nullptr, 0));
  }
  void TearDown() override {
    Host::Reset();
    std::filesystem::remove_all(dir_);
  }
  void Write(const char* name, const char* text) {
    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // a LoadDescription right after it sees the whole text. Opening it also empties an earlier
    // file of that name.
    std::ofstream(dir_ / "res/description" / (std::string(name) + ".json")) << text;
  }
  std::filesystem::path dir_;
};

}  // namespace

TEST_F(Descriptions, FilesCarryEverySetting) {
  Description desc;
  ASSERT_TRUE(desc.LoadDescription(String("probe")));
  ASSERT_EQ(desc.GetElements().size(), 5u);
  const BaseContainer* width = desc.GetParameterI(DescID(2002));
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->GetString(DESC_NAME).ToUtf8(), "Width");
  EXPECT_EQ(width->GetString(DESC_SHORT_NAME).ToUtf8(), "W");
  EXPECT_EQ(width->GetType(DESC_DEFAULT), DA_REAL);  // a Float element's integer default is a Float
  EXPECT_EQ(width->GetFloat(DESC_DEFAULT), 500.0);
  EXPECT_EQ(width->GetFloat(DESC_STEP), 0.5);
  EXPECT_EQ(width->GetInt32(DESC_UNIT), kPercent);
  // The fallback of 1 differs from the expected 0, so a setting the loader dropped would fail here
  // instead of passing as a default.
  EXPECT_EQ(width->GetInt32(DESC_ANIMATE, 1), 0);
  EXPECT_EQ(width->GetInt32(DESC_CUSTOMGUI), 19);
  EXPECT_EQ(width->GetInt32(DESC_PARENTGROUP), 2000);
  EXPECT_EQ(width->GetType(DESC_MIN), DA_REAL);  // the range has the element's numeric type
  EXPECT_EQ(width->GetFloat(DESC_MAX), 1000.5);
  const BaseContainer* group = desc.GetParameterI(DescID(2000));
  EXPECT_EQ(group->GetInt32(DESC_COLUMNS), 2);
  EXPECT_TRUE(group->GetBool(DESC_SCALEH));
  const BaseContainer* mode = desc.GetParameterI(DescID(2001));
  EXPECT_EQ(mode->GetType(DESC_DEFAULT), DA_LONG);
  EXPECT_EQ(mode->GetType(DESC_MIN), DA_LONG);
  // A range may be open at one end: the file gives 2001 a minimum only, so no maximum may be
  // stored. The edit test relies on this when it types 90.
  EXPECT_EQ(mode->GetData(DESC_MAX), nullptr);
  const BaseContainer cycle = mode->GetContainer(DESC_CYCLE);
  ASSERT_EQ(cycle.GetCount(), 2);
  EXPECT_EQ(cycle.GetIndexId(0), 3);  // file order, not id order
  // GetString looks up by cycle id, GetIndexId by position: id 1 is the second entry.
  EXPECT_EQ(cycle.GetString(1).ToUtf8(), "Width");
  EXPECT_EQ(desc.GetParameterI(DescID(4010))->GetVector(DESC_DEFAULT).y, 0.5);
  EXPECT_TRUE(desc.GetParameterI(DescID(4010))->GetBool(DESC_HIDE));
  EXPECT_EQ(desc.GetParameterI(DescID(4012))->GetString(DESC_DEFAULT).ToUtf8(), "none");
  // The fallback of -1 proves that a left-out parent is stored as 0 and not merely missing.
  EXPECT_EQ(desc.GetParameterI(DescID(4012))->GetInt32(DESC_PARENTGROUP, -1), 0);

  Description broken;
  EXPECT_FALSE(broken.LoadDescription(String("broken")));  // a cycle must be a list of pairs
}

TEST_F(Descriptions, AddedElementsKeepTheirLevelAndReplaceInPlace) {
  Description desc;
  ASSERT_TRUE(desc.LoadDescription(String("probe")));
  BaseContainer shift = Description::GetParameterDefault(DA_REAL);
  shift.SetString(DESC_NAME, String("Shift H"));
  desc.SetParameter(DescID(DescLevel(5214, DA_REAL, kProbe)), shift, DescID(2000));
  // This refers into the description's own element list, so it is read before the next
  // SetParameter changes that list.
  const Description::Element& added = desc.GetElements().back();
  EXPECT_EQ(added.dtype, DA_REAL);
  EXPECT_EQ(added.id[0].creator, kProbe);
  EXPECT_EQ(added.settings.GetInt32(DESC_PARENTGROUP), 2000);
  // Replacing an element keeps its place in the list.
  desc.SetParameter(DescID(DescLevel(2002, DA_REAL, kProbe)), shift, DescID(0));
  // The file's 2002 has no creator while the new id carries kProbe, yet the two count as the same
  // element. Index 1 is its place in the file, and the total stays at 6: five from the file plus
  // 5214.
  EXPECT_EQ(desc.GetElements()[1].id[0].id, 2002);
  EXPECT_EQ(desc.GetElements()[1].id[0].creator, kProbe);
  EXPECT_EQ(desc.GetElements().size(), 6u);
}

TEST_F(Descriptions, EachLoadIsAFreshCopyOfTheFileAsItIsNow) {
  Description first;
  ASSERT_TRUE(first.LoadDescription(String("probe")));
  // GetContainerInstance edits the nested cycle in place, so this also catches a load that copies
  // the elements but shares their inner containers.
  first.GetParameterI(DescID(2001))->GetContainerInstance(DESC_CYCLE)->SetString(1, String("Changed"));
  first.GetParameterI(DescID(2002))->SetString(DESC_NAME, String("Changed"));
  // What one description did to its copy is not in the next.
  Description second;
  ASSERT_TRUE(second.LoadDescription(String("probe")));
  EXPECT_EQ(second.GetParameterI(DescID(2002))->GetString(DESC_NAME).ToUtf8(), "Width");
  EXPECT_EQ(second.GetParameterI(DescID(2001))->GetContainer(DESC_CYCLE).GetString(1).ToUtf8(), "Width");
  // A rewritten file is read anew (whatever its write time says), and one that no longer parses
  // fails the load.
  Write("probe", R"({"elements": [{"id": 2002, "type": 19, "name": "Wide"}]})");
  Description third;
  ASSERT_TRUE(third.LoadDescription(String("probe")));
  ASSERT_EQ(third.GetElements().size(), 1u);
  EXPECT_EQ(third.GetParameterI(DescID(2002))->GetString(DESC_NAME).ToUtf8(), "Wide");
  // The closing brace of the outer object is left out, which makes the text invalid JSON.
  Write("probe", R"({"elements": [{"id": 2002, "type": 19, "name": "Wide"}])");
  Description fourth;
  EXPECT_FALSE(fourth.LoadDescription(String("probe")));
}

// The kind and size have to be checked before any reading: opening a FIFO without a writer would
// block, and /dev/zero never ends.
TEST_F(Descriptions, ADataFileThatIsNoRegularFileWithinTheBoundIsRefusedAtOnce) {
  const std::filesystem::path file = dir_ / "res/description/probe.json";
  struct Case {
    const char* kind;
    std::function<void()> make;
    const char* reason;
  };
  // The lambdas hold file by reference, so it has to outlive this list.
  const std::vector<Case> cases = {
      {"folder", [&] { std::filesystem::create_directory(file); }, "a folder, not a file"},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "a FIFO, not a regular file"},
      {"device", [&] { std::filesystem::create_symlink("/dev/zero", file); }, "a device, not a regular file"},
      {"oversized",
       [&] {
         std::ofstream(file) << kProbeDescription;
         // One byte above the bound of 1048576. Growing a file this way fills it with zero bytes,
         // so the JSON at its start is still the valid one and only the size can cause the
         // refusal.
         std::filesystem::resize_file(file, 1048577);
       },
       "larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    // Clears the file from SetUp or from the case before, whether it is a folder, a FIFO or a
    // link; for the link, only the link itself goes and not the device.
    std::filesystem::remove_all(file);
    c.make();
    Host::ClearLog();
    Description desc;
    EXPECT_FALSE(desc.LoadDescription(String("probe"))) << c.kind;
    const auto lines = Host::Log("console");
    ASSERT_EQ(lines.size(), 1u) << c.kind;
    EXPECT_EQ(lines[0].text, "[description refused] " + file.string() + ": " + c.reason) << c.kind;
  }
  // A file of exactly the bound is read; a missing one has no elements.
  std::filesystem::remove_all(file);
  std::ofstream(file) << kProbeDescription;
  // The zero bytes after the JSON must not disturb the parser: all five elements are still
  // expected.
  std::filesystem::resize_file(file, 1048576);
  Host::ClearLog();
  Description padded;
  EXPECT_TRUE(padded.LoadDescription(String("probe")));
  EXPECT_EQ(padded.GetElements().size(), 5u);
  EXPECT_TRUE(Host::Log("console").empty());
  std::filesystem::remove(file);
  Description missing;
  // A missing file counts as a description without elements and loads with success, unlike a
  // malformed or refused one.
  EXPECT_TRUE(missing.LoadDescription(String("probe")));
  EXPECT_TRUE(missing.GetElements().empty());
}

TEST_F(Descriptions, DefaultSettingsPerDataType) {
  struct Case {
    Int32 dtype;
    Int32 animate;
    Int32 columns;  // -1: absent
    Float step;     // -1: absent
  };
  // A fallback of -1 that comes back means the setting is absent: the group has columns but no
  // step, the Float a step but no columns, and the third type neither.
  for (const Case& c : {Case{DA_GROUP, 0, 1, -1}, Case{DA_REAL, 1, -1, 1.0}, Case{1070177, 1, -1, -1}}) {
    const BaseContainer bc = Description::GetParameterDefault(c.dtype);
    EXPECT_EQ(bc.GetId(), c.dtype);
    // The fallbacks here and on the next line are the opposite of what is expected, so they show
    // that an empty name and a false hide flag are really stored.
    EXPECT_EQ(bc.GetString(DESC_NAME, String("x")).ToUtf8(), "") << c.dtype;
    EXPECT_FALSE(bc.GetBool(DESC_HIDE, true)) << c.dtype;
    EXPECT_EQ(bc.GetInt32(DESC_ANIMATE, -1), c.animate) << c.dtype;
    EXPECT_EQ(bc.GetInt32(DESC_COLUMNS, -1), c.columns) << c.dtype;
    EXPECT_EQ(bc.GetFloat(DESC_STEP, -1), c.step) << c.dtype;
  }
}

TEST_F(Descriptions, AmSnapshotShowsWhatTheNodeMadeOfItsDescription) {
  BaseObject* op = BaseObject::Alloc(kProbe);
  // 3 is above the limit in Probe::GetDEnabling, so 2001 has to show up as disabled.
  op->GetDataInstance()->SetInt32(2001, 3);
  const AmSnapshot snap = Am::Show(op);
  ASSERT_TRUE(snap.described);
  EXPECT_TRUE(snap.loaded);
  ASSERT_EQ(snap.elements.size(), 6u);
  // Children come in list order: 2002 and 2001 as in the file, then 2018, which Probe appended.
  EXPECT_EQ(snap.Children(2000), (std::vector<Int32>{2002, 2001, 2018}));
  const auto* width = snap.Find(2002);
  EXPECT_TRUE(width->hidden);
  EXPECT_EQ(width->shortName, "W");
  EXPECT_EQ(width->customGui, 19);
  EXPECT_FALSE(snap.Find(4010)->hidden);
  EXPECT_EQ(snap.Find(4012)->shortName, "Label");  // no short name: the name
  const auto* mode = snap.Find(2001);
  EXPECT_EQ(mode->cycle, (std::vector<std::pair<Int32, std::string>>{{3, "Pixel"}, {1, "Width"}, {2, "Distance"}}));
  EXPECT_FALSE(mode->enabled);
  EXPECT_TRUE(width->enabled);
  const auto* added = snap.Find(2018);
  EXPECT_EQ(added->dtype, DA_GROUP);
  EXPECT_EQ(added->creator, kProbe);
  EXPECT_EQ(added->parent, 2000);
  EXPECT_TRUE(added->settings.GetBool(DESC_SCALEH));

  op->GetDataInstance()->SetInt32(2001, 2);
  // Enabling is worked out when the snapshot is taken, so the new value needs a new Am::Show. The
  // pointer from Find is used within the same statement, while the temporary snapshot still
  // exists.
  EXPECT_TRUE(Am::Show(op).Find(2001)->enabled);
  BaseObject::Free(op);
}

TEST_F(Descriptions, AmSnapshotOfAFailedOrUnloadedDescription) {
  BaseObject* refusing = BaseObject::Alloc(kBrokenProbe);
  BaseObject* unloaded = BaseObject::Alloc(kUnloadedProbe);
  BaseObject* plain = BaseObject::Alloc(5140);
  const AmSnapshot refused = Am::Show(refusing);
  EXPECT_FALSE(refused.described);
  EXPECT_TRUE(refused.elements.empty());
  const AmSnapshot bare = Am::Show(unloaded);
  // Answering true is enough to be described, even though loaded stays false.
  EXPECT_TRUE(bare.described);
  EXPECT_FALSE(bare.loaded);
  EXPECT_FALSE(Am::Show(plain).described);
  // Am::Show accepts null and reports it like a node without a description.
  EXPECT_FALSE(Am::Show(nullptr).described);
  BaseObject::Free(refusing);
  BaseObject::Free(unloaded);
  BaseObject::Free(plain);
}

TEST_F(Descriptions, AmEditsAreHeldToTheElementsRange) {
  BaseObject* op = BaseObject::Alloc(kProbe);
  // A reference to the object's live container, so each pass of the loop reads what the edit
  // before it stored.
  const BaseContainer& bc = *op->GetDataInstance();
  struct Case { Int32 id; GeData typed; GeData stored; };
  const Case cases[] = {
      {2002, GeData(5000.0), GeData(1000.5)},    // above the Float maximum
      {2002, GeData(-3.0), GeData(0.0)},         // below the minimum
      {2002, GeData(12.25), GeData(12.25)},      // inside
      {2001, GeData(Int32(-4)), GeData(Int32(1))},
      {2001, GeData(Int32(90)), GeData(Int32(90))},  // no maximum
      {4012, GeData(String("x")), GeData(String("x"))},
  };
  for (const Case& c : cases) {
    // An edit outside the range is still accepted: Set returns true and stores the nearest limit,
    // so 5000 becomes 1000.5 and -4 becomes 1.
    EXPECT_TRUE(Am::Set(op, c.id, c.typed)) << c.id;
    ASSERT_NE(bc.GetData(c.id), nullptr) << c.id;
    EXPECT_TRUE(*bc.GetData(c.id) == c.stored) << c.id;
  }
  // A direct write (a file, a script) is not an Attribute-Manager edit and keeps its value.
  op->SetParameter(DescID(2002), GeData(5000.0));
  EXPECT_EQ(bc.GetFloat(2002), 5000.0);
  BaseObject::Free(op);
}
