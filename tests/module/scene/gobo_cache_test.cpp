// Gobo pictures: sharing and reuse, new bakes on change with their numbers and old files, the
// render list's eviction, viewport keys per unit and document, viewport pictures kept while live
// and dropped with their projector or unit, failures, the RAM disk's release, and the picture of a
// TR 1 projector that people look at.
#include <cmath>
#include <filesystem>
#include <thread>

#include "core/texture_ramdisk.h"
#include "gobo_fixture.h"
#include "host_control.h"
#include "shader/test_pattern_ids.h"

namespace scene_test {
namespace {

using namespace cinema;

// Writes the text without marking the shader dirty. The test that uses it expects a new picture
// all the same.
void SetLabel(BaseShader* shader, const char* text) {
  shader->GetDataInstance()->SetString(TESTPATTERN_LABEL_TEXT, String(text));
}

// Exact test on 16-bit channels: a single step above 0 in any of them counts as not black.
bool Black(const BaseBitmap* bitmap, Int32 x, Int32 y) {
  UInt16 r, g, b;
  bitmap->GetPixel(x, y, &r, &g, &b);
  return r == 0 && g == 0 && b == 0;
}

TEST_F(GoboTest, EqualCardAndGeometryShareOneRenderPicture) {
  BaseObject* first = AddPlainProjector();
  BaseObject* second = AddPlainProjector();
  // Two separate shaders with equal settings on two projectors: the shared address shows that a
  // render picture is found by its content and geometry, not by the objects that asked for it.
  BaseShader* a = NewPattern();
  BaseShader* b = NewPattern();
  const GoboAddress one = Acquire(Request(first, 2), a);
  const GoboAddress two = Acquire(Request(second, 2), b);
  EXPECT_EQ(GoboFileOf(one), "gobo_render_1.png");
  EXPECT_EQ(two, one);
  EXPECT_EQ(GoboCache::FileCounter(), 1);
  EXPECT_EQ(GoboCache::RenderEntryCount(), 1);
}

TEST_F(GoboTest, AChangedLabelBakesAnewAndOnlyTheViewportDropsItsOldFile) {
  struct Case {
    // 2 asks for a render picture and 1 for a viewport picture, as the expected file names show.
    Int32 mode;
    const char* firstName;
    bool oldFileKept;
  };
  for (const Case& c : {Case{2, "gobo_render_1.png", true}, Case{1, "_0_view_1.tif", false}}) {
    // Starts the file counter and the entries afresh, so both cases can expect the numbers 1 and
    // 2.
    GoboCache::Reset();
    BaseObject* projector = AddPlainProjector();
    BaseShader* shader = NewPattern();
    const GoboAddress before = Acquire(Request(projector, c.mode), shader);
    EXPECT_TRUE(GoboFileOf(before).ends_with(c.firstName)) << GoboFileOf(before);
    EXPECT_EQ(Acquire(Request(projector, c.mode), shader), before) << "unchanged: reused";
    SetLabel(shader, "Stage left");
    const GoboAddress after = Acquire(Request(projector, c.mode), shader);
    EXPECT_NE(after, before);
    EXPECT_TRUE(GoboFileOf(after).ends_with(c.mode == 2 ? "_2.png" : "_2.tif")) << GoboFileOf(after);
    EXPECT_TRUE(GoboFileExists(after));
    // A render picture stays in its list beside the new one, while a viewport unit holds one
    // picture and drops the old file when it is replaced.
    EXPECT_EQ(GoboFileExists(before), c.oldFileKept) << c.mode;
  }
}

TEST_F(GoboTest, TheRenderPictureAfter128EvictsTheLeastRecentlyUsedOne) {
  BaseObject* projector = AddPlainProjector();
  BaseShader* shader = NewPattern();
  std::vector<GoboAddress> made;
  // The third argument differs for each picture, from 0 in steps of 0.01, so no two requests match
  // and the list is filled exactly to its capacity. The size of 16 keeps the many bakes small.
  for (int i = 0; i < GoboCache::kRenderCapacity; ++i)
    made.push_back(Acquire(Request(projector, 2), shader, i * 0.01, 16));
  // This hit is what moves the first picture to the newest place; the second one is then the
  // oldest and the one to go.
  ASSERT_EQ(Acquire(Request(projector, 2), shader, 0, 16), made[0]) << "a hit makes the first the newest";
  // The value 5 lies outside the range of the loop, so this request cannot hit an existing entry.
  const GoboAddress extra = Acquire(Request(projector, 2), shader, 5, 16);
  EXPECT_EQ(GoboCache::RenderEntryCount(), GoboCache::kRenderCapacity);
  EXPECT_FALSE(GoboFileExists(made[1])) << "the least recently used one went with its file";
  EXPECT_TRUE(GoboFileExists(made[0]));
  EXPECT_TRUE(GoboFileExists(extra));
  EXPECT_EQ(Acquire(Request(projector, 2), shader, 0, 16), made[0]);
  // The hits take no number: only the pictures of the loop and the extra one were baked.
  EXPECT_EQ(GoboCache::FileCounter(), GoboCache::kRenderCapacity + 1);
}

TEST_F(GoboTest, ARenderPictureWhoseFileWasDeletedIsBakedUnderANewName) {
  BaseObject* projector = AddPlainProjector();
  BaseShader* shader = NewPattern();
  const GoboAddress first = Acquire(Request(projector, 2), shader);
  // Deletes the file without telling the cache, whose entry stays. The next request must notice
  // that the file is gone instead of returning its address.
  RemoveRamDiskTexture(String(GoboFileOf(first)));
  const GoboAddress again = Acquire(Request(projector, 2), shader);
  EXPECT_EQ(GoboFileOf(again), "gobo_render_2.png");
  EXPECT_TRUE(GoboFileExists(again));
  EXPECT_EQ(GoboCache::RenderEntryCount(), 2) << "the stale entry waits for its eviction";
}

TEST_F(GoboTest, StackedUnitsKeepTheirOwnViewportPictures) {
  BaseObject* projector = AddPlainProjector();
  BaseShader* shader = NewPattern();
  // The viewport name consists of the projector's GUID, the unit key and the running number, for
  // example "gobo_" + id + "_33_view_2.tif" for the second bake.
  const std::string id = std::to_string(projector->GetGUID());
  std::vector<GoboAddress> made;
  for (Int32 key : {0, 33, 34}) made.push_back(Acquire(Request(projector, 1, key), shader));
  EXPECT_EQ(GoboFileOf(made[0]), "gobo_" + id + "_0_view_1.tif");
  EXPECT_EQ(GoboFileOf(made[1]), "gobo_" + id + "_33_view_2.tif");
  EXPECT_EQ(GoboFileOf(made[2]), "gobo_" + id + "_34_view_3.tif");
  for (const GoboAddress& a : made) EXPECT_TRUE(GoboFileExists(a));
  EXPECT_EQ(GoboCache::ViewportEntryCount(), 3);
  EXPECT_EQ(Acquire(Request(projector, 1, 33), shader), made[1]);
}

// Render and viewport pictures draw on one counter, so the numbers 1, 2 and 3 alternate between
// the two name forms and do not start again for either.
TEST_F(GoboTest, TheCounterRunsAcrossBothKinds) {
  BaseObject* projector = AddPlainProjector();
  BaseShader* shader = NewPattern();
  EXPECT_TRUE(GoboFileOf(Acquire(Request(projector, 1), shader)).ends_with("_view_1.tif"));
  EXPECT_EQ(GoboFileOf(Acquire(Request(projector, 2), shader)), "gobo_render_2.png");
  EXPECT_TRUE(GoboFileOf(Acquire(Request(projector, 1, 33), shader)).ends_with("_view_3.tif"));
}

TEST_F(GoboTest, AFailedBitmapBakeOrWriteGivesNoneAndCachesNothing) {
  struct Case {
    const char* site;     // fault site, or "" for a shader of another type
    // Given per request. Each case asks in both modes, so the check doubles it: the failed write
    // takes 1 x 2 = 2 numbers, while the earlier failures take none.
    Int32 counterAfter;   // the write failure has taken its number
  };
  for (const Case& c : {Case{"BaseBitmap.Alloc", 0}, Case{"BaseBitmap.Init", 0}, Case{"", 0},
                        Case{"BaseBitmap.Save", 1}}) {
    GoboCache::Reset();
    BaseObject* projector = AddPlainProjector();
    // A shader of another type needs no armed fault: the request itself has to come back empty.
    BaseShader* shader = std::string(c.site).empty() ? BaseShader::Alloc(5832) : NewPattern();
    if (std::string(c.site).empty()) shaders_.push_back(shader);
    for (Int32 mode : {2, 1}) {
      // Armed anew for each mode, since the line after the request clears it; otherwise the second
      // mode would run without a fault.
      if (*c.site) cinema_test::Faults::Arm(c.site);
      EXPECT_TRUE(Acquire(Request(projector, mode), shader).IsEmpty()) << c.site << " mode " << mode;
      cinema_test::Faults::Clear();
    }
    EXPECT_EQ(GoboCache::RenderEntryCount(), 0) << c.site;
    EXPECT_EQ(GoboCache::FileCounter(), c.counterAfter * 2) << c.site;
    EXPECT_TRUE(cinema_test::Host::RamDiskFiles(kTextureRamDiskId).empty()) << c.site;
  }
  // After the failed writes the viewport slot matches nothing, and the next bake fills it.
  BaseObject* projector = AddPlainProjector();
  // Relies on the write failure being the last case: Reset runs only at the start of a round, so
  // the counter still stands at 2 and this bake gets number 3.
  const GoboAddress later = Acquire(Request(projector, 1), NewPattern());
  EXPECT_TRUE(GoboFileOf(later).ends_with("_view_3.tif")) << GoboFileOf(later);
}

TEST_F(GoboTest, AfterTheRamDiskIsReleasedTheNextRequestBakes) {
  BaseObject* projector = AddPlainProjector();
  BaseShader* shader = NewPattern();
  for (Int32 mode : {2, 1}) ASSERT_FALSE(Acquire(Request(projector, mode), shader).IsEmpty());
  // Releasing the disk removes the files but does not restart the counter. The two pictures made
  // before took the numbers 1 and 2, so the new ones are 3 and 4.
  ReleaseTextureRamDisk();
  EXPECT_EQ(GoboFileOf(Acquire(Request(projector, 2), shader)), "gobo_render_3.png");
  EXPECT_TRUE(GoboFileOf(Acquire(Request(projector, 1), shader)).ends_with("_view_4.tif"));
}

TEST_F(GoboTest, ModuleEndAfterTheRamDisksReleaseDoesNotMakeItAnew) {
  BaseObject* projector = AddPlainProjector();
  BaseShader* shader = NewPattern();
  for (Int32 mode : {2, 1}) ASSERT_FALSE(Acquire(Request(projector, mode), shader).IsEmpty());
  ReleaseTextureRamDisk();  // end of the host's activity comes before the module's end
  // Reset has entries left whose files went with the disk. Clearing them must not touch the disk
  // in a way that creates it again, which the next check asks the host about.
  GoboCache::Reset();
  EXPECT_FALSE(cinema_test::Host::RamDiskExists(kTextureRamDiskId));
  EXPECT_EQ(GoboCache::RenderEntryCount() + GoboCache::ViewportEntryCount() + GoboCache::FileCounter(), 0);
}

TEST_F(GoboTest, ViewportPicturesOfClosedDocumentsAndRemovedProjectorsGo) {
  BaseShader* shader = NewPattern();
  BaseObject* stays = AddPlainProjector();
  BaseObject* removed = AddPlainProjector();
  BaseDocument* other = BaseDocument::Alloc();
  BaseObject* elsewhere = BaseObject::Alloc(kProjectorId);
  other->InsertObject(elsewhere);
  GoboRequest otherRequest = Request(elsewhere, 1);
  // Request fills in the fixture's own document, so the one that really holds this projector has
  // to be set by hand.
  otherRequest.document = other;

  const GoboAddress kept = Acquire(Request(stays, 1), shader);
  const GoboAddress ofRemoved = Acquire(Request(removed, 1), shader);
  const GoboAddress ofOther = Acquire(otherRequest, shader);
  ASSERT_EQ(GoboCache::ViewportEntryCount(), 3);
  // The document owns the projector inserted into it, so both go here. The other projector is
  // removed and freed on its own, which gives the two ways for a picture to lose its owner.
  BaseDocument::Free(other);
  removed->Remove();
  BaseObject::Free(removed);

  // The hit on the remaining projector matters for more than its address: it is a request made
  // after the others have gone, and the checks on the dropped files come after it.
  EXPECT_EQ(Acquire(Request(stays, 1), shader), kept);
  EXPECT_EQ(GoboCache::ViewportEntryCount(), 1);
  EXPECT_FALSE(GoboFileExists(ofRemoved));
  EXPECT_FALSE(GoboFileExists(ofOther));
  EXPECT_TRUE(GoboFileExists(kept));
}

TEST_F(GoboTest, LivePicturesAreNeverEvictedHowManyThereAreAndDeadOnesGo) {
  BaseObject* projector = AddPlainProjector();
  BaseShader* shader = NewPattern();
  constexpr Int32 kUnits = 300;  // more than the 256 pictures an earlier bound kept
  std::vector<GoboAddress> made;
  for (Int32 key = 0; key < kUnits; ++key) made.push_back(Acquire(Request(projector, 1, key), shader, 0, 16));
  EXPECT_EQ(GoboCache::ViewportEntryCount(), kUnits);
  for (const GoboAddress& address : made) EXPECT_TRUE(GoboFileExists(address)) << GoboFileOf(address);
  // A hit, so the counter below still equals the number of units.
  EXPECT_EQ(Acquire(Request(projector, 1, 0), shader, 0, 16), made[0]) << "the oldest is still there";
  EXPECT_EQ(GoboCache::FileCounter(), kUnits);

  // The projector gone, its pictures go at the next request: dead entries never pile up.
  projector->Remove();
  BaseObject::Free(projector);
  // The request comes from a new projector, so the one entry left is its own and the 300 of the
  // freed projector are gone together with their files.
  const GoboAddress other = Acquire(Request(AddPlainProjector(), 1), shader, 0, 16);
  EXPECT_EQ(GoboCache::ViewportEntryCount(), 1);
  for (const GoboAddress& address : made) EXPECT_FALSE(GoboFileExists(address)) << GoboFileOf(address);
  EXPECT_TRUE(GoboFileExists(other));
}

TEST_F(GoboTest, ABuildDropsOnlyTheUnitsItNoLongerShows) {
  BaseObject* projector = AddPlainProjector();
  BaseObject* neighbour = AddPlainProjector();
  BaseShader* shader = NewPattern();
  const GoboAddress ofNeighbour = Acquire(Request(neighbour, 1), shader, 0, 16);
  // Plays one viewport build: the units requested between begin and end are the ones it shows, and
  // the end drops this projector's other pictures. The begin is needed, since an end without one
  // drops nothing, as the last step of the test shows.
  auto build = [&](std::vector<Int32> keys) {
    std::vector<GoboAddress> got;
    GoboCache::BeginViewportBuild(doc_, projector);
    for (Int32 key : keys) got.push_back(Acquire(Request(projector, 1, key), shader, 0, 16));
    GoboCache::EndViewportBuild(doc_, projector);
    return got;
  };
  const std::vector<GoboAddress> four = build({33, 34, 97, 98});
  // Four units and the neighbour's picture make 5; the smaller build below leaves 2 + 1 = 3.
  EXPECT_EQ(GoboCache::ViewportEntryCount(), 5);
  const std::vector<GoboAddress> two = build({33, 34});
  EXPECT_EQ(two, (std::vector<GoboAddress>{four[0], four[1]})) << "unchanged units keep their pictures";
  EXPECT_FALSE(GoboFileExists(four[2]));
  EXPECT_FALSE(GoboFileExists(four[3]));
  EXPECT_EQ(GoboCache::ViewportEntryCount(), 3);
  build({});  // no Redshift light any more
  EXPECT_FALSE(GoboFileExists(four[0]));
  EXPECT_FALSE(GoboFileExists(four[1]));
  EXPECT_EQ(GoboCache::ViewportEntryCount(), 1);
  EXPECT_TRUE(GoboFileExists(ofNeighbour)) << "another projector's picture stays";
  GoboCache::EndViewportBuild(doc_, neighbour);  // without a begin: nothing
  EXPECT_TRUE(GoboFileExists(ofNeighbour));
}

TEST_F(GoboTest, ConcurrentRequestsForOnePictureBakeItOnce) {
  BaseObject* projector = AddPlainProjector();
  BaseShader* shader = NewPattern();
  const GoboRequest request = Request(projector, 2);
  // Sized before the threads start, so each one writes its own element and the vector never moves
  // while they run.
  std::vector<GoboAddress> got(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] { got[i] = Acquire(request, shader); });
  // The results are read only after every thread has ended. The counter at 1 then shows that the
  // other seven requests waited for the single bake or found it done.
  for (std::thread& t : threads) t.join();
  for (const GoboAddress& a : got) EXPECT_EQ(GoboFileOf(a), "gobo_render_1.png");
  EXPECT_EQ(GoboCache::FileCounter(), 1);
}

TEST_F(GoboTest, TheTr1GoboIsTheCardFramedInBlack) {
  BaseObject* projector = AddPlainProjector();
  BaseShader* shader = NewPattern();
  // Throw ratio 1, aspect 0.5625, no shift, viewport size 2048: I = 1.02 x |(0.5, 0.28125)|, K = 2 I.
  const Float I = 1.02 * std::hypot(0.5, 0.28125);
  const Float K = 2 * I;
  const Float uLeft = 0.5 - I, vTop = (0.28125 - I) / 0.5625;
  const GoboAddress address = GoboCache::AcquireGoboPicture(Request(projector, 1), shader, uLeft, vTop, uLeft + K,
                                                             vTop + K / 0.5625, K, 2048);
  ASSERT_FALSE(address.IsEmpty());
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  // Loads the picture back from its file, so the pixels checked are those that were written.
  ASSERT_EQ(bitmap->Init(address), IMAGERESULT_OK);
  EXPECT_EQ(bitmap->GetBw(), 2048);
  EXPECT_EQ(bitmap->GetBh(), 2048);
  // The card spans u 0..1 over 2048 / K pixels, centred; v 0..1 over 0.5625 of that.
  for (auto [x, y] : {std::pair{10, 1024}, {2037, 1024}, {1024, 10}, {1024, 2037}, {100, 100}})
    EXPECT_TRUE(Black(bitmap, x, y)) << x << "," << y;
  EXPECT_FALSE(Black(bitmap, 1024, 1024));
  const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "gobo";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(bitmap->Save(Filename((folder / "tr1_aspect0.5625_gobo_2048.png").string()), FILTER_PNG), IMAGERESULT_OK);
  BaseBitmap::Free(bitmap);
}

}  // namespace
}  // namespace scene_test
