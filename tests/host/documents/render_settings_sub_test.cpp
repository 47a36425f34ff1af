// Render settings sub-containers and the record of which thread wrote each render-settings value,
// which shows writes made from evaluation threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::RenderSettings;

namespace {

constexpr Int32 kSettingsHook = 990311;
constexpr Int32 kBackup = 1069639;

// A scene hook whose pass writes the render width (and a backup value) of its document.
class WritingHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return new WritingHook(); }
  Bool AddToExecution(BaseSceneHook* node, PriorityList* list) override {
    // The hook enters itself in the list for its pass, at the same priority, 3000, that the test
    // gives when registering it.
    list->Add(node, 3000, 0);
    return true;
  }
  Int32 Execute(BaseSceneHook*, BaseDocument* doc, BaseThread*, Int32, Int32) override {
    // This is the live container of the document's settings and not a copy, so what is set through
    // it lands in the record.
    BaseContainer* bc = doc->GetActiveRenderData()->GetDataInstance();
    bc->SetInt32(5008, 1920);
    // The pointer is null when the settings hold no backup. A pass therefore makes two writes with
    // a backup present and one without.
    if (BaseContainer* backup = bc->GetContainerInstance(kBackup)) backup->SetInt32(5008, 640);
    return EXECUTIONRESULT_OK;
  }
};

// Gives each test a fresh document and its active render settings. rd_ belongs to doc_, so only
// the document is freed and rd_ must not be used after that. The reset on both sides keeps
// records, registered hooks and the worker count from reaching another test.
class RenderSettingsSub : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    doc_ = BaseDocument::Alloc();
    rd_ = doc_->GetActiveRenderData();
    ASSERT_NE(rd_, nullptr);
  }
  void TearDown() override {
    BaseDocument::Free(doc_);
    Host::Reset();
  }
  BaseDocument* doc_ = nullptr;
  RenderData* rd_ = nullptr;
};

}  // namespace

TEST_F(RenderSettingsSub, EveryWriteIsRecordedWithItsKeyAndSubContainer) {
  EXPECT_TRUE(RenderSettings::Writes().empty());  // defaults are the host's own
  BaseContainer* bc = rd_->GetDataInstance();
  BaseContainer backup;
  // Filling the local container before it is attached is not recorded; only the SetContainer below
  // counts, as one write under its key.
  backup.SetInt32(5008, 640);
  bc->SetContainer(kBackup, backup);
  bc->SetInt32(5009, 1080);
  // A write through the sub-container's pointer is recorded with the sub-container's id as parent,
  // while direct writes have parent 0.
  bc->GetContainerInstance(kBackup)->SetFloat(6006, 16.0 / 9.0);
  // Removal counts as a write too, so the backup's key turns up twice among the five.
  bc->RemoveData(kBackup);
  rd_->SetParameter(DescID(6008), GeData(1.0));

  const auto writes = RenderSettings::Writes();
  ASSERT_EQ(writes.size(), 5u);
  // Pairs of parent and key, in the order of the calls above. The size check before this keeps the
  // loop within the record.
  const std::vector<std::pair<Int32, Int32>> expected = {
      {0, kBackup}, {0, 5009}, {kBackup, 6006}, {0, kBackup}, {0, 6008}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(writes[i].parent, expected[i].first) << i;
    EXPECT_EQ(writes[i].key, expected[i].second) << i;
    EXPECT_TRUE(writes[i].mainThread);
    EXPECT_EQ(writes[i].renderData, rd_->GetSerial());
  }
  EXPECT_EQ(RenderSettings::OffMainThreadWrites(), 0);
  // The backup's value stayed in place while it was there, and copies are not watched.
  BaseContainer copy = *bc;
  copy.SetInt32(5008, 1);
  EXPECT_EQ(RenderSettings::Writes().size(), 5u);
}

TEST_F(RenderSettingsSub, WritesFromAWorkerModeHookPassAreRecordedOffTheMainThread) {
  ASSERT_TRUE(RegisterSceneHookPlugin(kSettingsHook, String("Writer"), 0, WritingHook::Alloc, 3000, 1));
  BaseContainer backup;
  // Even an empty backup makes the hook's pointer valid, so its second write happens. The record
  // is cleared next because this attachment is itself a write.
  rd_->GetDataInstance()->SetContainer(kBackup, backup);
  RenderSettings::ClearWrites();

  Host::SetEvaluationWorkers(2);
  Host::Evaluate(doc_);
  // Two is the number of writes in one pass, the width and the backup's value, and not one per
  // worker: the hook runs once although two workers are set.
  EXPECT_EQ(RenderSettings::OffMainThreadWrites(), 2);
  const auto writes = RenderSettings::Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].key, 5008);
  EXPECT_EQ(writes[1].parent, kBackup);
  EXPECT_EQ(rd_->GetDataInstance()->GetContainer(kBackup).GetInt32(5008), 640);

  RenderSettings::ClearWrites();
  // Without workers the same pass runs on the calling thread: again two writes, none of them off
  // the main thread.
  Host::SetEvaluationWorkers(0);
  Host::Evaluate(doc_);
  EXPECT_EQ(RenderSettings::Writes().size(), 2u);
  EXPECT_EQ(RenderSettings::OffMainThreadWrites(), 0);
}

TEST_F(RenderSettingsSub, LoadingAndCloningAreNotRecordedButLaterWritesAre) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("render_sub_" + std::to_string(getpid()) + ".scene.json");
  BaseContainer backup;
  backup.SetInt32(5008, 800);
  backup.SetFloat(6006, 2.0);
  rd_->GetDataInstance()->SetContainer(kBackup, backup);
  ASSERT_TRUE(SaveDocument(doc_, Filename(file.string())));
  // Drops the record of attaching the backup, so the empty check below covers only loading and
  // cloning.
  RenderSettings::ClearWrites();

  BaseDocument* loaded = LoadDocument(Filename(file.string()));
  ASSERT_NE(loaded, nullptr);
  RenderData* clone = loaded->GetActiveRenderData()->GetClone();
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(RenderSettings::Writes().empty());
  // The sub-container came back whole, with its types.
  const BaseContainer* restored = loaded->GetActiveRenderData()->GetDataInstance()->GetContainerInstance(kBackup);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetType(5008), DA_LONG);
  EXPECT_EQ(restored->GetType(6006), DA_REAL);
  EXPECT_EQ(restored->GetInt32(5008), 800);

  // The clone is watched from here on under its own serial, which tells its writes from those of
  // the settings it was copied from.
  clone->GetDataInstance()->SetInt32(5008, 10);
  ASSERT_EQ(RenderSettings::Writes().size(), 1u);
  EXPECT_EQ(RenderSettings::Writes()[0].renderData, clone->GetSerial());
  // The clone was not inserted into a document, so it needs its own Free; the loaded settings go
  // with their document.
  RenderData::Free(clone);
  BaseDocument::Free(loaded);
  std::filesystem::remove(file);
}
