// Render settings: the document's render data list with its defaults and active one, video posts
// with their disabled bit, clones, and scene files keeping render data, the module's backup
// container 1069639 and video posts with their node data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

namespace {

// SetUp registers NotePost under this id before each test, so BaseVideoPost::Alloc(kTestPost)
// yields a post whose node data is a NotePost.
constexpr Int32 kTestPost = 990101;

// A video post that keeps a member outside its container.
class NotePost : public VideoPostData {
 public:
  static NodeData* Alloc() { return new NotePost(); }
  Bool Write(const GeListNode*, HyperFile* hf) const override { return hf->WriteInt32(note); }
  Bool Read(GeListNode*, HyperFile* hf, Int32) override { return hf->ReadInt32(&note); }
  // Called while a post is cloned. The cast is unchecked, so dest must be a NotePost too. Without
  // this copy a clone would keep note at 0, since the member lies outside the container that holds
  // the post's settings.
  Bool CopyTo(NodeData* dest, const GeListNode*, GeListNode*, Int32) const override {
    static_cast<NotePost*>(dest)->note = note;
    return true;
  }
  Int32 note = 0;
};

// The cast is unchecked: pass a post allocated from kTestPost, as other node data would be read as
// the wrong type.
Int32 Note(BaseVideoPost* vp) { return static_cast<NotePost*>(vp->GetNodeData())->note; }

class RenderSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the registration, so the plugin is added to the fresh host and not to
    // one left over from an earlier test.
    Host::Reset();
    ASSERT_TRUE(RegisterVideoPostPlugin(kTestPost, String("Note"), 0, NotePost::Alloc, String("vpnote"), 0, 100));
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    dir_ = std::filesystem::temp_directory_path() / ("render_settings_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    Host::Reset();
    std::filesystem::remove_all(dir_);
  }
  Filename File(const char* name) { return Filename((dir_ / name).string()); }
  std::filesystem::path dir_;
};

}  // namespace

TEST_F(RenderSettingsTest, NewDocumentHasOneActiveRenderDataWithTheDefaults) {
  BaseDocument* doc = BaseDocument::Alloc();
  RenderData* rd = doc->GetActiveRenderData();
  ASSERT_NE(rd, nullptr);
  EXPECT_EQ(doc->GetFirstRenderData(), rd);
  EXPECT_EQ(rd->GetNext(), nullptr);
  EXPECT_EQ(rd->GetDocument(), doc);
  const BaseContainer& bc = *rd->GetDataInstance();
  // The fallback -1 tells a stored 0 from a missing entry, which would come back as -1 and fail.
  EXPECT_EQ(bc.GetInt32(5300, -1), 0);
  EXPECT_EQ(bc.GetInt32(5002, -1), 1);
  EXPECT_EQ(bc.GetInt32(5008), 640);
  EXPECT_EQ(bc.GetInt32(5009), 360);
  EXPECT_DOUBLE_EQ(bc.GetFloat(6006), 640.0 / 360.0);
  EXPECT_DOUBLE_EQ(bc.GetFloat(6008), 1.0);
  // These entries need only exist: GetData gives null for an id the container lacks, whatever the
  // type of the value.
  for (Int32 id : {6002, 5016, 6014, 5076, 5036, 5202, RENDERSETTING_LINEAR_WORKFLOW})
    EXPECT_NE(bc.GetData(id), nullptr) << id;
  // The fallback is true, the opposite of the expected value, so a missing entry cannot pass for a
  // stored false.
  EXPECT_FALSE(bc.GetBool(RENDERSETTING_LINEAR_WORKFLOW, true));
  EXPECT_EQ(rd->GetFirstVideoPost(), nullptr);
  BaseDocument::Free(doc);
}

TEST_F(RenderSettingsTest, ListActiveChoiceAndFree) {
  BaseDocument* doc = BaseDocument::Alloc();
  RenderData* first = doc->GetActiveRenderData();
  RenderData* second = RenderData::Alloc();
  ASSERT_NE(second, nullptr);
  // The third argument is the predecessor: second goes right after first.
  doc->InsertRenderData(second, nullptr, first);
  EXPECT_EQ(first->GetNext(), second);
  EXPECT_EQ(doc->GetActiveRenderData(), first);  // inserting does not change the active one
  doc->SetActiveRenderData(second);
  EXPECT_EQ(doc->GetActiveRenderData(), second);
  RenderData* stranger = RenderData::Alloc();
  doc->SetActiveRenderData(stranger);  // not in this document: ignored
  EXPECT_EQ(doc->GetActiveRenderData(), second);
  RenderData::Free(stranger);
  // Freeing the active render data takes it out of the list and leaves the document with no active
  // one. It does not fall back to first, so callers must handle null until SetActiveRenderData is
  // called again.
  RenderData::Free(second);
  EXPECT_EQ(doc->GetActiveRenderData(), nullptr);
  EXPECT_EQ(doc->GetFirstRenderData(), first);
  doc->SetActiveRenderData(first);
  EXPECT_EQ(doc->GetActiveRenderData(), first);

  // Armed after the allocations the test depends on, so that the failure hits the Alloc call
  // below.
  cinema_test::Faults::Arm("RenderData.Alloc");
  EXPECT_EQ(RenderData::Alloc(), nullptr);
  BaseDocument::Free(doc);
}

TEST_F(RenderSettingsTest, VideoPostsKeepOrderAndTheirDocument) {
  BaseDocument* doc = BaseDocument::Alloc();
  RenderData* rd = doc->GetActiveRenderData();
  BaseVideoPost* a = BaseVideoPost::Alloc(kTestPost);
  BaseVideoPost* b = BaseVideoPost::Alloc(kTestPost);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(BaseVideoPost::Alloc(5159), nullptr);  // not a video post plugin
  rd->InsertVideoPost(a);
  // With a predecessor given, b goes after a. The repeated insert of a below must neither move it
  // nor list it twice.
  rd->InsertVideoPost(b, a);
  rd->InsertVideoPost(a);  // already listed: ignored
  EXPECT_EQ(rd->GetFirstVideoPost(), a);
  EXPECT_EQ(a->GetNext(), b);
  EXPECT_EQ(b->GetRenderData(), rd);
  EXPECT_EQ(b->GetDocument(), doc);
  ASSERT_NE(a->GetNodeData(), nullptr);
  // Freeing a listed post unlinks it first, so the render data's first post becomes b and holds no
  // dangling pointer.
  BaseVideoPost::Free(a);
  EXPECT_EQ(rd->GetFirstVideoPost(), b);
  BaseDocument::Free(doc);
}

TEST_F(RenderSettingsTest, CloneCopiesSettingsAndVideoPosts) {
  BaseDocument* doc = BaseDocument::Alloc();
  RenderData* rd = doc->GetActiveRenderData();
  // 1920 differs from the default 640, so finding it in the copy shows that the settings were
  // copied and not just set up afresh.
  rd->GetDataInstance()->SetInt32(5008, 1920);
  BaseVideoPost* vp = BaseVideoPost::Alloc(kTestPost);
  static_cast<NotePost*>(vp->GetNodeData())->note = 17;
  vp->SetBit(BIT_VPDISABLED);
  rd->InsertVideoPost(vp);

  // Both kinds of clone carry the same settings, note and bit. They differ in identity: with flags
  // 0 the copied post gets a GUID of its own, with COPYFLAGS_DOCUMENT it keeps the source's.
  for (Int32 flags : {0, static_cast<Int32>(COPYFLAGS_DOCUMENT)}) {
    RenderData* copy = rd->GetClone(flags);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDocument(), nullptr);
    EXPECT_EQ(copy->GetDataInstance()->GetInt32(5008), 1920);
    BaseVideoPost* copied = copy->GetFirstVideoPost();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(Note(copied), 17);
    EXPECT_TRUE(copied->GetBit(BIT_VPDISABLED));
    EXPECT_EQ(copied->GetGUID() == vp->GetGUID(), flags == COPYFLAGS_DOCUMENT);
    // The copy belongs to no document, so the test has to free it.
    RenderData::Free(copy);
  }
  // The fault hits the post inside the clone, not the render data itself. GetClone must then give
  // up the whole copy and return null.
  cinema_test::Faults::Arm("BaseVideoPost.Alloc");
  EXPECT_EQ(rd->GetClone(0), nullptr);  // a copy without its video posts is no copy
  BaseDocument::Free(doc);
}

TEST_F(RenderSettingsTest, SceneFileKeepsRenderDataBackupAndVideoPosts) {
  BaseDocument* doc = BaseDocument::Alloc();
  RenderData* first = doc->GetActiveRenderData();
  first->SetName(String("Preview"));
  RenderData* final = RenderData::Alloc();
  final->SetName(String("Final"));
  doc->InsertRenderData(final, nullptr, first);
  // The second entry is made active, so a loader that simply activated the first would be caught.
  doc->SetActiveRenderData(final);
  BaseContainer* bc = final->GetDataInstance();
  // Neither value is the default (0 for 5300, 1 for 5002), so both must come from the file after
  // loading.
  bc->SetInt32(5300, 1036219);
  bc->SetInt32(5002, 2);
  bc->SetBool(RENDERSETTING_LINEAR_WORKFLOW, true);
  // The backup reuses ids of the outer container with other values: 5008 is 800 here and stays at
  // the default 640 outside. Its 6006 is 800/600, about 1.333, against 640/360, about 1.778.
  BaseContainer backup;
  backup.SetInt32(5008, 800);
  backup.SetFloat(6006, 800.0 / 600.0);
  bc->SetContainer(1069639, backup);
  // The two posts differ in note and bit: the first has 5 and is enabled, the second is disabled.
  // Swapped order or a lost bit would show after loading.
  BaseVideoPost* on = BaseVideoPost::Alloc(kTestPost);
  BaseVideoPost* off = BaseVideoPost::Alloc(kTestPost);
  static_cast<NotePost*>(on->GetNodeData())->note = 5;
  off->SetBit(BIT_VPDISABLED);
  final->InsertVideoPost(on);
  final->InsertVideoPost(off, on);
  ASSERT_TRUE(SaveDocument(doc, File("render.scene.json")));

  String error;
  BaseDocument* loaded = LoadDocument(File("render.scene.json"), 3, nullptr, &error);
  ASSERT_NE(loaded, nullptr) << error.ToUtf8();
  RenderData* a = loaded->GetFirstRenderData();
  ASSERT_TRUE(a && a->GetNext());
  RenderData* b = a->GetNext();
  EXPECT_EQ(a->GetName().ToUtf8(), "Preview");
  EXPECT_EQ(b->GetName().ToUtf8(), "Final");
  EXPECT_EQ(loaded->GetActiveRenderData(), b);
  EXPECT_EQ(b->GetGUID(), final->GetGUID());
  const BaseContainer& lbc = *b->GetDataInstance();
  EXPECT_EQ(lbc.GetInt32(5300), 1036219);
  EXPECT_EQ(lbc.GetInt32(5002), 2);
  EXPECT_TRUE(lbc.GetBool(RENDERSETTING_LINEAR_WORKFLOW));
  const GeData* kept = lbc.GetData(1069639);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(kept->GetContainer(), nullptr);
  EXPECT_EQ(kept->GetContainer()->GetInt32(5008), 800);
  EXPECT_DOUBLE_EQ(kept->GetContainer()->GetFloat(6006), 800.0 / 600.0);
  BaseVideoPost* lon = b->GetFirstVideoPost();
  ASSERT_TRUE(lon && lon->GetNext());
  EXPECT_EQ(Note(lon), 5);
  EXPECT_FALSE(lon->GetBit(BIT_VPDISABLED));
  EXPECT_TRUE(lon->GetNext()->GetBit(BIT_VPDISABLED));
  BaseDocument::Free(loaded);
  BaseDocument::Free(doc);
}

TEST_F(RenderSettingsTest, HandWrittenSceneGetsMissingDefaultsAndSkipsUnknownVideoPosts) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // LoadDocument opens the file.
  std::ofstream(File("hand.scene.json").GetPath())
      << R"({"format": "kestrove.scene", "version": 1, "objects": [],
             "renderData": [{"type": 110304, "active": true,
                             "data": {"entries": [[5008, "long", 1280], [5009, "long", 720]]},
                             "videoPosts": [{"type": 424242, "data": {"entries": []}}]}]})";
  String error;
  BaseDocument* doc = LoadDocument(File("hand.scene.json"), 3, nullptr, &error);
  ASSERT_NE(doc, nullptr) << error.ToUtf8();
  RenderData* rd = doc->GetActiveRenderData();
  // The file's render data is the whole list: the one a new document starts with does not remain
  // beside it.
  ASSERT_EQ(doc->GetFirstRenderData(), rd);
  EXPECT_EQ(rd->GetNext(), nullptr);
  EXPECT_EQ(rd->GetDataInstance()->GetInt32(5008), 1280);
  EXPECT_EQ(rd->GetDataInstance()->GetInt32(5002, -1), 1);  // default
  EXPECT_DOUBLE_EQ(rd->GetDataInstance()->GetFloat(6008), 1.0);
  // Nothing is registered for type 424242. Such a post is dropped and the load goes on, whereas an
  // object of unknown type fails the load.
  EXPECT_EQ(rd->GetFirstVideoPost(), nullptr);
  BaseDocument::Free(doc);

  // Wrong shapes are not skipped like unknown posts: a number for the list, a number for a render
  // data and an object for the post list each fail the whole load.
  for (const char* bad : {R"("renderData": 3)", R"("renderData": [7])",
                          R"("renderData": [{"type": 110304, "videoPosts": {}}])"}) {
    std::ofstream(File("bad.scene.json").GetPath())
        << R"({"format": "kestrove.scene", "version": 1, )" << bad << "}";
    EXPECT_EQ(LoadDocument(File("bad.scene.json"), 3, nullptr, &error), nullptr) << bad;
  }
}
