// Report storage in the document: round trips through the container and a scene file, the
// stored key layout, clamped options, filled and skipped list entries, ids repaired on load, and
// containers written by someone else (wrong types, huge counts, colliding ids).
#include "report/model/report_storage.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>

#include "host_control.h"
#include "storage_test_support.h"

using namespace cinema;
using cinema_test::Host;

namespace {

// The stored layout, written out independently of the code under test.
constexpr Int32 kStore = 1070268;
// Keys count up from the first value, so kSections is 9 and kShowHeader is 10. Inserting a name in
// the middle shifts each key after it, and the tests would then look under keys that stored scenes
// do not use.
enum ReportKey : Int32 { kFormat = 1, kTitle, kPlace, kClient, kDates, kVersion, kSummary, kNextId, kSections, kShowHeader };
enum SectionKey : Int32 { kSecId = 1, kSecTitle, kSecBlocks, kSecReserved, kSecNewPage };
// These run from kId 1 to kFlagRange 16, and the layout test relies on that total when it expects
// 16 entries in a stored block.
enum BlockKey : Int32 {
  kId = 1, kKind, kText, kCaption, kAspect, kLayout, kCameras, kTableSource, kQuality, kPatternBits, kColumns,
  kPatternOnAll, kSoloBits, kSoloOnAll, kExpandStacks, kFlagRange
};

// A report that sets every option away from its default, with UTF-8 texts.
RbReport FullReport() {
  RbReport r = NewReport();
  // The literal is split after \xA7 because a hex escape takes in as many hex digits as follow,
  // and the letters of "ade" are all hex digits. The trailing backslash checks that such a
  // character survives storage.
  r.title = "Salle Pleyel \xE2\x80\x94 fa\xC3\xA7" "ade (draft) \\";
  r.place = "Paris";
  r.client = "Orchestre";
  // Split for the same reason: the digits of "14" would otherwise be read as part of the \x93
  // escape.
  r.dates = "12\xE2\x80\x93" "14 May";
  r.version = "v2.3";
  r.summary = "Two lines\nof summary";
  r.showHeader = false;

  RbSection stage;
  // Sections and blocks draw their ids from the one counter in the report, so an id is unique
  // across both kinds.
  stage.id = r.nextId++;
  stage.title = "Stage";
  stage.reservedFlag = true;
  stage.newPage = true;
  // This text block becomes entry 1 of the stored block list, which puts the frames block below at
  // entry 2, where the layout test looks for it.
  AppendTextBlock(r, stage, "Intro \xC3\xA9");
  RbBlock frames = MakeReportBlock(r, kRbBlockRenderFrames);
  frames.caption = "Three views";
  frames.quality = 1;
  frames.aspect = 3;
  frames.layout = 2;
  // The last camera is deliberately empty: an empty choice must keep its place in the list, or the
  // list would come back with three entries.
  frames.cameras = {"top", "proj:0123456789abcdef", "cam:fedcba9876543210", ""};
  // The two bit lists differ in length and content, so swapping them or sharing one count between
  // them would show up.
  frames.patternBits = {true, false, true};
  frames.soloBits = {false, true};
  stage.blocks.push_back(frames);

  RbSection rigs;
  rigs.id = r.nextId++;
  rigs.title = "Rigs";
  RbBlock table = MakeReportBlock(r, kRbBlockTable);
  table.tableSource = 4;
  table.expandStacks = false;
  table.flagRange = false;
  rigs.blocks.push_back(table);
  RbBlock views = MakeReportBlock(r, kRbBlockAllViews);
  // The default is 2 columns, so this block and the next one use 3 and 1 to cover both ends of the
  // range.
  views.columns = 3;
  views.aspect = 1;
  views.patternOnAll = false;
  views.soloOnAll = true;
  rigs.blocks.push_back(views);
  RbBlock narrow = MakeReportBlock(r, kRbBlockAllViews);
  narrow.columns = 1;
  narrow.aspect = 2;
  rigs.blocks.push_back(narrow);

  // The sections are copied in here, so their blocks have to be complete by this point.
  r.sections = {stage, rigs};
  r.nextId += 10;  // as after deleting blocks: next id stays above the ids in use
  return r;
}

// The ASSERT checks guard the indexing below by stopping on a size mismatch. They leave only this
// helper, not the calling test, so a caller carries on and can still release what it holds.
void ExpectSameReport(const RbReport& a, const RbReport& b) {
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.place, b.place);
  EXPECT_EQ(a.client, b.client);
  EXPECT_EQ(a.dates, b.dates);
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.summary, b.summary);
  EXPECT_EQ(a.nextId, b.nextId);
  EXPECT_EQ(a.showHeader, b.showHeader);
  ASSERT_EQ(a.sections.size(), b.sections.size());
  for (size_t s = 0; s < a.sections.size(); ++s) {
    const RbSection& x = a.sections[s];
    const RbSection& y = b.sections[s];
    SCOPED_TRACE("section " + std::to_string(s));
    EXPECT_EQ(x.id, y.id);
    EXPECT_EQ(x.title, y.title);
    EXPECT_EQ(x.reservedFlag, y.reservedFlag);
    EXPECT_EQ(x.newPage, y.newPage);
    ASSERT_EQ(x.blocks.size(), y.blocks.size());
    for (size_t k = 0; k < x.blocks.size(); ++k) {
      const RbBlock& p = x.blocks[k];
      const RbBlock& q = y.blocks[k];
      SCOPED_TRACE("block " + std::to_string(k));
      EXPECT_EQ(p.id, q.id);
      EXPECT_EQ(p.kind, q.kind);
      EXPECT_EQ(p.text, q.text);
      EXPECT_EQ(p.caption, q.caption);
      EXPECT_EQ(p.quality, q.quality);
      EXPECT_EQ(p.aspect, q.aspect);
      EXPECT_EQ(p.layout, q.layout);
      EXPECT_EQ(p.cameras, q.cameras);
      EXPECT_EQ(p.patternBits, q.patternBits);
      EXPECT_EQ(p.soloBits, q.soloBits);
      EXPECT_EQ(p.columns, q.columns);
      EXPECT_EQ(p.patternOnAll, q.patternOnAll);
      EXPECT_EQ(p.soloOnAll, q.soloOnAll);
      EXPECT_EQ(p.tableSource, q.tableSource);
      EXPECT_EQ(p.expandStacks, q.expandStacks);
      EXPECT_EQ(p.flagRange, q.flagRange);
    }
  }
}

// A list container: count under key 0, then the given entries under their keys.
BaseContainer List(const GeData& count, const std::vector<std::pair<Int32, GeData>>& entries = {}) {
  BaseContainer list;
  // The count is passed as raw data and is not compared with the entries, so tests can store a
  // wrong type, a negative number or a count larger than the list.
  list.SetData(0, count);
  for (const auto& [key, value] : entries) list.SetData(key, value);
  return list;
}

// A stored report container around the given sections list.
BaseContainer StoredReport(const BaseContainer& sections, const GeData& nextId = GeData(Int32(1))) {
  BaseContainer bc;
  bc.SetInt32(kFormat, 1);
  bc.SetData(kNextId, nextId);
  bc.SetContainer(kSections, sections);
  return bc;
}

// Sets just the id and the block list; the other section keys stay absent and take whatever the
// loader uses for a missing key.
BaseContainer Section(Int32 id, const BaseContainer& blocks) {
  BaseContainer s;
  s.SetInt32(kSecId, id);
  s.SetContainer(kSecBlocks, blocks);
  return s;
}

// Sets nothing but the id, so a test adds exactly the keys it is about.
BaseContainer Block(Int32 id) {
  BaseContainer b;
  b.SetInt32(kId, id);
  return b;
}

// One section with one block built by `fill`.
BaseContainer OneBlockReport(const std::function<void(BaseContainer&)>& fill) {
  // The block has id 2 and its section id 1, so nothing collides and loading does not renumber
  // them. The fill step runs after the id is set and may override it.
  BaseContainer block = Block(2);
  fill(block);
  return StoredReport(List(Int32(1), {{1, Section(1, List(Int32(1), {{1, block}}))}}));
}

// Gives each test its own empty document and helpers that place a hand-built container under the
// report key, so loading can be tested without going through SaveReport.
class ReportStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests that count documentChanged events rely on starting from zero.
    Host::Reset();
    doc = BaseDocument::Alloc();
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override { BaseDocument::Free(doc); }

  // Writes straight into the document's container, replacing whatever report was stored there
  // before.
  void Store(const BaseContainer& report) { doc->GetDataInstance()->SetContainer(kStore, report); }

  RbReport LoadStored() {
    RbReport loaded;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(LoadReport(doc, loaded));
    return loaded;
  }

  RbBlock LoadOneBlock(const std::function<void(BaseContainer&)>& fill) {
    Store(OneBlockReport(fill));
    const RbReport loaded = LoadStored();
    // Checks the shape before indexing; on a mismatch the test is marked as failed and a default
    // block is returned, so the caller does not read past the end of a vector.
    if (loaded.sections.size() != 1 || loaded.sections[0].blocks.size() != 1) {
      ADD_FAILURE() << "expected one section with one block";
      return RbBlock();
    }
    return loaded.sections[0].blocks[0];
  }

  BaseDocument* doc = nullptr;
};

TEST_F(ReportStorage, EveryOptionRoundTripsThroughTheDocumentContainer) {
  const RbReport report = FullReport();
  SaveReport(doc, report);
  RbReport loaded;
  // Loading has to overwrite what the target already holds, not just fill in an empty report.
  loaded.title = "something else";
  ASSERT_TRUE(LoadReport(doc, loaded));
  ExpectSameReport(report, loaded);
}

TEST_F(ReportStorage, EveryOptionRoundTripsThroughASavedAndReloadedScene) {
  const RbReport report = FullReport();
  // An unrelated value in the same document container, which saving the report must leave in
  // place.
  doc->GetDataInstance()->SetString(1000, String("kept beside the report"));
  SaveReport(doc, report);
  const auto path = storage_test::ScratchFolder("scene") / "report.scene.json";
  ASSERT_TRUE(SaveDocument(doc, Filename(path.string())));

  String error;
  // The caller owns the reloaded document. The checks after the null test are non-fatal here, so
  // control reaches the Free at the end even when one fails.
  BaseDocument* reloaded = LoadDocument(Filename(path.string()), 3, nullptr, &error);
  ASSERT_NE(reloaded, nullptr) << error.ToUtf8();
  RbReport loaded;
  EXPECT_TRUE(LoadReport(reloaded, loaded));
  ExpectSameReport(report, loaded);
  EXPECT_EQ(reloaded->GetDataInstance()->GetString(1000).ToUtf8(), "kept beside the report");
  BaseDocument::Free(reloaded);
}

// Reads the raw tree with the keys declared above. A key changed in both saving and loading would
// still pass the round-trip tests but break reports in existing scenes; this test catches that.
TEST_F(ReportStorage, StoredTreeFollowsTheDocumentedKeys) {
  const RbReport report = FullReport();
  SaveReport(doc, report);
  const BaseContainer* bc = doc->GetDataInstance()->GetContainerInstance(kStore);
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->GetInt32(kFormat), 1);
  EXPECT_EQ(bc->GetString(kTitle).ToUtf8(), report.title);
  EXPECT_EQ(bc->GetString(kSummary).ToUtf8(), report.summary);
  EXPECT_EQ(bc->GetInt32(kNextId), report.nextId);
  EXPECT_EQ(bc->GetType(kShowHeader), DA_LONG);  // the host stores a Bool as an integer
  // The fallback is true, so a missing key would fail here instead of passing as false.
  EXPECT_FALSE(bc->GetBool(kShowHeader, true));

  const BaseContainer* sections = bc->GetContainerInstance(kSections);
  ASSERT_NE(sections, nullptr);
  // Key 0 of a list holds its count and the entries follow from key 1.
  EXPECT_EQ(sections->GetInt32(0), 2);
  const BaseContainer* stage = sections->GetContainerInstance(1);
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->GetInt32(kSecId), report.sections[0].id);
  EXPECT_TRUE(stage->GetBool(kSecReserved));
  const BaseContainer* blocks = stage->GetContainerInstance(kSecBlocks);
  ASSERT_NE(blocks, nullptr);
  EXPECT_EQ(blocks->GetInt32(0), 2);
  const BaseContainer* frames = blocks->GetContainerInstance(2);
  ASSERT_NE(frames, nullptr);
  // A block stores all 16 of its keys, including those its kind has no use for, such as the table
  // source of a frames block.
  EXPECT_EQ(frames->GetCount(), 16);
  const BaseContainer* cameras = frames->GetContainerInstance(kCameras);
  ASSERT_NE(cameras, nullptr);
  EXPECT_EQ(cameras->GetInt32(0), 4);
  EXPECT_EQ(cameras->GetString(2).ToUtf8(), "proj:0123456789abcdef");
  // The fourth camera is the empty one: it is written as an empty string, not left out.
  EXPECT_EQ(cameras->GetType(4), DA_STRING);
  const BaseContainer* bits = frames->GetContainerInstance(kPatternBits);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(bits->GetInt32(0), 3);
  // Key 3 is the third bit of true, false, true, since entry keys are one above the vector index.
  EXPECT_TRUE(bits->GetBool(3));
}

TEST_F(ReportStorage, SavingReplacesTheStoredReportAndAlwaysMarksTheDocumentChanged) {
  SaveReport(doc, FullReport());
  // Saving an identical report still counts as a change, so two saves give two events.
  SaveReport(doc, FullReport());
  EXPECT_EQ(Host::CountOf("documentChanged"), 2);
  const RbReport fresh = NewReport();
  SaveReport(doc, fresh);
  EXPECT_EQ(Host::CountOf("documentChanged"), 3);
  // Equality with the fresh report shows that nothing of the full one was merged in or left
  // behind.
  ExpectSameReport(fresh, LoadStored());
}

TEST_F(ReportStorage, NullDocumentIsIgnored) {
  SaveReport(nullptr, FullReport());
  RbReport report = FullReport();
  EXPECT_FALSE(LoadReport(nullptr, report));
  // A failed load must not touch the caller's report, so it is compared with a second, identical
  // full report.
  ExpectSameReport(FullReport(), report);
  EXPECT_EQ(Host::CountOf("documentChanged"), 0);
}

TEST_F(ReportStorage, WithoutAUsableStoredReportLoadingLeavesTheReportAlone) {
  struct Case {
    const char* what;
    std::function<void(BaseContainer&)> store;
  };
  // A stored one-block report whose format key is replaced (nil: removed).
  const auto withFormat = [](const GeData& format) {
    // The format value is captured by copy because the returned function runs long after this call
    // has ended.
    return [format](BaseContainer& data) {
      // Apart from the format key this report is loadable, so the format alone decides the result.
      BaseContainer report = OneBlockReport([](BaseContainer&) {});
      if (format.IsNil()) report.RemoveData(kFormat);
      else report.SetData(kFormat, format);
      data.SetContainer(kStore, report);
    };
  };
  // A format must be an integer of at least 1: the text "1" is not converted, and a missing key
  // counts as no report.
  const std::vector<Case> cases = {
      {"nothing stored", [](BaseContainer&) {}},
      {"format 0", withFormat(GeData(Int32(0)))},
      {"format missing", withFormat(GeData())},
      {"format negative", withFormat(GeData(Int32(-1)))},
      {"format as text", withFormat(GeData(String("1")))},
      {"report stored as an integer", [](BaseContainer& data) { data.SetInt32(kStore, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one document, so the previous case's report has to be removed first;
    // otherwise "nothing stored" would depend on its place in the table.
    doc->GetDataInstance()->FlushAll();
    c.store(*doc->GetDataInstance());
    RbReport report = FullReport();
    EXPECT_FALSE(LoadReport(doc, report));
    ExpectSameReport(FullReport(), report);
  }
}

TEST_F(ReportStorage, StoredEmptyTitleStaysEmpty) {
  // Stores just the format, a next id of 1 and an empty section list. Absent texts read as empty,
  // the header flag as true, and the next id stays 1 because no id forces it up.
  Store(StoredReport(List(Int32(0))));
  const RbReport loaded = LoadStored();
  EXPECT_EQ(loaded.title, "");
  EXPECT_EQ(loaded.version, "");
  EXPECT_TRUE(loaded.showHeader);
  EXPECT_EQ(loaded.nextId, 1);
  EXPECT_TRUE(loaded.sections.empty());
}

TEST_F(ReportStorage, OptionsOutsideTheirRangesAreClamped) {
  struct Case {
    Int32 key;
    Int32 value;
    std::function<int(const RbBlock&)> field;
    int expected;
  };
  // These accessors let one table check different members; each returns its field as an int.
  const auto kind = [](const RbBlock& b) { return b.kind; };
  const auto aspect = [](const RbBlock& b) { return b.aspect; };
  const auto layout = [](const RbBlock& b) { return b.layout; };
  const auto source = [](const RbBlock& b) { return b.tableSource; };
  const auto quality = [](const RbBlock& b) { return b.quality; };
  const auto columns = [](const RbBlock& b) { return b.columns; };
  // Values beyond either end go to the nearest limit instead of the default: columns accept 1 to
  // 3, so 5 becomes 3 and -7 becomes 1, not 2. Kind, aspect and layout run from 0 to 3, the table
  // source from 0 to 4 and quality from 0 to 1.
  const std::vector<Case> cases = {
      {kKind, 7, kind, 3},          {kKind, -1, kind, 0},         {kKind, 2, kind, 2},
      {kAspect, -2, aspect, 0},     {kAspect, 4, aspect, 3},      {kLayout, 9, layout, 3},
      {kLayout, INT_MIN, layout, 0}, {kTableSource, 9, source, 4}, {kTableSource, -9, source, 0},
      {kQuality, 5, quality, 1},    {kQuality, -5, quality, 0},   {kQuality, 1, quality, 1},
      {kColumns, 0, columns, 1},    {kColumns, 1, columns, 1},    {kColumns, 2, columns, 2},
      {kColumns, 3, columns, 3},    {kColumns, 5, columns, 3},    {kColumns, -7, columns, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + std::to_string(c.key) + " value " + std::to_string(c.value));
    const RbBlock block = LoadOneBlock([&](BaseContainer& b) { b.SetInt32(c.key, c.value); });
    EXPECT_EQ(c.field(block), c.expected);
  }
}

TEST_F(ReportStorage, MissingBlockKeysReadTheirDefaults) {
  // The block holds nothing but its id, so each value below comes from the loader's fallback.
  const RbBlock block = LoadOneBlock([](BaseContainer&) {});
  EXPECT_EQ(block.kind, kRbBlockText);
  EXPECT_EQ(block.columns, 2);
  EXPECT_TRUE(block.patternOnAll);
  EXPECT_FALSE(block.soloOnAll);
  EXPECT_TRUE(block.expandStacks);
  EXPECT_TRUE(block.flagRange);
  EXPECT_TRUE(block.cameras.empty());
  EXPECT_TRUE(block.patternBits.empty());
  EXPECT_EQ(block.caption, "");
}

TEST_F(ReportStorage, WrongTypesReadAsTheDefaults) {
  BaseContainer header = OneBlockReport([](BaseContainer& b) {
    // Text is not parsed as a number: "2" gives kind 0 and, below, "3" gives the default 2
    // columns.
    b.SetString(kKind, String("2"));
    b.SetInt32(kText, 42);
    b.SetString(kColumns, String("3"));
    b.SetString(kPatternOnAll, String("no"));
    b.SetString(kSoloOnAll, String("yes"));
    // A zero vector and an empty container might be taken for false; both flags must come back as
    // their default, true.
    b.SetVector(kExpandStacks, Vector(0, 0, 0));
    b.SetContainer(kFlagRange, BaseContainer());
    b.SetInt32(kCameras, 3);
    // The text "true" reads as false, while the integer 1 reads as true because the host stores a
    // Bool as an integer. The result is false, true.
    b.SetContainer(kPatternBits, List(Int32(2), {{1, GeData(String("true"))}, {2, GeData(Int32(1))}}));
    // A count stored as text reads as no entries, so the list loads empty.
    b.SetContainer(kSoloBits, List(String("2")));
  });
  header.SetInt32(kTitle, 7);
  header.SetString(kNextId, String("99"));
  header.SetString(kShowHeader, String("off"));
  Store(header);
  const RbReport loaded = LoadStored();
  EXPECT_EQ(loaded.title, "");
  EXPECT_TRUE(loaded.showHeader);
  EXPECT_EQ(loaded.nextId, 3);  // missing, then raised above the block's id 2
  ASSERT_EQ(loaded.sections.size(), 1u);
  ASSERT_EQ(loaded.sections[0].blocks.size(), 1u);
  const RbBlock& block = loaded.sections[0].blocks[0];
  EXPECT_EQ(block.kind, 0);
  EXPECT_EQ(block.text, "");
  EXPECT_EQ(block.columns, 2);
  EXPECT_TRUE(block.patternOnAll);
  EXPECT_FALSE(block.soloOnAll);
  EXPECT_TRUE(block.expandStacks);
  EXPECT_TRUE(block.flagRange);
  EXPECT_TRUE(block.cameras.empty());
  EXPECT_EQ(block.patternBits, (std::vector<bool>{false, true}));
  EXPECT_TRUE(block.soloBits.empty());
}

TEST_F(ReportStorage, MissingListEntriesAreSkippedOrFilled) {
  BaseContainer block = Block(4);
  // The count says two cameras but only entry 1 exists. In a list of plain values a gap is filled,
  // here with an empty string, so that later entries keep their frame index.
  block.SetContainer(kCameras, List(Int32(2), {{1, GeData(String("view"))}}));
  block.SetContainer(kPatternBits, List(Int32(3), {{2, GeData(true)}, {3, GeData(false)}}));
  // Sections and blocks are treated the other way: a missing entry is skipped. Section entry 2 and
  // block entry 1 are absent, leaving two sections and one block, and the ids 1 and 3 show which
  // sections survived.
  const BaseContainer sections =
      List(Int32(3), {{1, Section(1, List(Int32(2), {{2, block}}))}, {3, Section(3, List(Int32(0)))}});
  Store(StoredReport(sections));
  const RbReport loaded = LoadStored();
  ASSERT_EQ(loaded.sections.size(), 2u);
  EXPECT_EQ(loaded.sections[0].id, 1);
  EXPECT_EQ(loaded.sections[1].id, 3);
  ASSERT_EQ(loaded.sections[0].blocks.size(), 1u);
  const RbBlock& b = loaded.sections[0].blocks[0];
  EXPECT_EQ(b.cameras, (std::vector<std::string>{"view", ""}));
  EXPECT_EQ(b.patternBits, (std::vector<bool>{false, true, false}));
  // Frame index 1 has the filled-in empty camera, which resolves to the top view.
  EXPECT_EQ(b.FrameCamera(RbSceneData(), 1), "top");
}

TEST_F(ReportStorage, NextIdRisesAboveEveryLoadedId) {
  struct Case {
    const char* what;
    GeData stored;
    int expected;
  };
  // The highest id in the report below is 14, so the next id must be at least 15. A stored 20 is
  // kept because it is already ahead; INT_MAX is not accepted and falls back to 15.
  const std::vector<Case> cases = {
      {"stale 1", GeData(Int32(1)), 15},
      {"ahead 20", GeData(Int32(20)), 20},
      {"missing", GeData(), 15},
      {"negative", GeData(Int32(-5)), 15},
      {"beyond the id range", GeData(Int32(INT_MAX)), 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseContainer report = StoredReport(
        List(Int32(2), {{1, Section(3, List(Int32(2), {{1, Block(14)}, {2, Block(9)}}))}, {2, Section(11, List(Int32(0)))}}),
        c.stored);
    // Removes the key altogether, so this case tests an absent entry and not a stored empty value.
    if (c.stored.IsNil()) report.RemoveData(kNextId);
    Store(report);
    RbReport loaded = LoadStored();
    EXPECT_EQ(loaded.nextId, c.expected);
    // The next block created takes exactly this id, so it cannot collide with a loaded one.
    EXPECT_EQ(MakeReportBlock(loaded, kRbBlockText).id, c.expected);
  }
}

TEST_F(ReportStorage, MissingNonPositiveAndRepeatedIdsAreRenumbered) {
  BaseContainer noId;
  // Block 5 repeats its section's id, 0 is not positive and the last block has no id. Only the
  // section's 5 and the block's 7 are kept here.
  const BaseContainer first = Section(5, List(Int32(4), {{1, Block(5)}, {2, Block(0)}, {3, Block(7)}, {4, noId}}));
  // The section's 7 is already taken by a block in the first section, and neither -3 nor INT_MAX
  // is usable, so all three ids are replaced. The highest usable id in the report is therefore 7
  // and new ones start at 8.
  const BaseContainer second = Section(7, List(Int32(2), {{1, Block(-3)}, {2, Block(INT_MAX)}}));
  Store(StoredReport(List(Int32(2), {{1, first}, {2, second}}), GeData(Int32(3))));
  RbReport loaded = LoadStored();
  ASSERT_EQ(loaded.sections.size(), 2u);
  const auto& a = loaded.sections[0];
  const auto& b = loaded.sections[1];
  ASSERT_EQ(a.blocks.size(), 4u);
  ASSERT_EQ(b.blocks.size(), 2u);
  // The first use of a usable id keeps it; the others get ids from 8 on, in report order.
  EXPECT_EQ(a.id, 5);
  EXPECT_EQ(a.blocks[0].id, 8);
  EXPECT_EQ(a.blocks[1].id, 9);
  EXPECT_EQ(a.blocks[2].id, 7);
  EXPECT_EQ(a.blocks[3].id, 10);
  EXPECT_EQ(b.id, 11);
  EXPECT_EQ(b.blocks[0].id, 12);
  EXPECT_EQ(b.blocks[1].id, 13);
  // Six replacements use up 8 to 13, which leaves 14, whatever the stale stored value of 3 says.
  EXPECT_EQ(loaded.nextId, 14);
}

// A container written by someone else: counts far beyond the entries, negative and fractional
// counts, ids that collide everywhere. It loads at once, bounded by what the container holds.
TEST_F(ReportStorage, HostileContainerLoadsBoundedAndWithoutCollisions) {
  std::vector<std::pair<Int32, GeData>> manyCameras;
  for (Int32 i = 1; i <= 3000; ++i) manyCameras.push_back({i, GeData(String("cam:" + std::to_string(i)))});
  BaseContainer block = Block(1);
  // The list holds 3000 cameras plus its count, 3001 values in all, and that total limits the
  // length whatever the count claims.
  block.SetContainer(kCameras, List(Int32(INT_MAX), manyCameras));
  block.SetContainer(kPatternBits, List(Int32(INT_MAX), {{1, GeData(true)}}));
  // Three values are held here (the count and keys 1 and 5), so three bits are loaded; key 5 lies
  // past that limit and is not read.
  block.SetContainer(kSoloBits, List(Float(1e12), {{1, GeData(true)}, {5, GeData(true)}}));
  BaseContainer negative = Block(1);
  // A negative count gives an empty list even though an entry exists.
  negative.SetContainer(kCameras, List(Int32(-5), {{1, GeData(String("top"))}}));
  std::vector<std::pair<Int32, GeData>> sameIdSections;
  // Each of the 50 sections and its three blocks use id 1, so 200 items compete for one id and all
  // but the first must be renumbered.
  for (Int32 i = 1; i <= 50; ++i)
    sameIdSections.push_back({i, Section(1, List(Int32(INT_MAX), {{1, block}, {2, negative}, {3, Block(1)}}))});
  Store(StoredReport(List(Int32(INT_MAX), sameIdSections), GeData(Int32(INT_MAX))));

  RbReport loaded = LoadStored();
  ASSERT_EQ(loaded.sections.size(), 50u);
  std::set<int> ids;
  size_t items = 0;
  for (const RbSection& s : loaded.sections) {
    ids.insert(s.id);
    ++items;
    ASSERT_EQ(s.blocks.size(), 3u);
    for (const RbBlock& b : s.blocks) {
      ids.insert(b.id);
      ++items;
    }
  }
  // The set drops duplicates, so equal sizes mean that no id occurs twice across sections and
  // blocks.
  EXPECT_EQ(ids.size(), items);
  EXPECT_GT(*ids.begin(), 0);
  // The set is sorted, so its last element is the highest id. The stored INT_MAX is ignored and
  // the next id sits directly above the ids in use.
  EXPECT_EQ(loaded.nextId, *ids.rbegin() + 1);

  const RbBlock& b = loaded.sections[0].blocks[0];
  ASSERT_EQ(b.cameras.size(), 3001u);  // no longer than the values its list holds
  EXPECT_EQ(b.cameras[2999], "cam:3000");
  // Index 3000 corresponds to key 3001, which has no entry, so it is filled with an empty string.
  EXPECT_EQ(b.cameras[3000], "");
  EXPECT_EQ(b.patternBits, (std::vector<bool>{true, false}));
  EXPECT_EQ(b.soloBits, (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(loaded.sections[0].blocks[1].cameras.empty());
}

}  // namespace
