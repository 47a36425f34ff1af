// The render cache: queue order on Enqueue, blocks without frames, Forget of one block, and the
// frame state of a frame queued again over an old picture.
#include <gtest/gtest.h>

#include "host_control.h"
#include "report/editor/rb_render_cache.h"
#include "report_test_support.h"

using namespace cinema;

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Sets only the id and kind, since the number of frames queued for such a block comes from the
// scene and not from the block.
RbBlock AllViewsBlock(int id) {
  RbBlock block;
  block.id = id;
  block.kind = kRbBlockAllViews;
  return block;
}

// The caller owns the result; the tests pass it straight to StorePicture and never free it, as the
// cache takes it over.
BaseBitmap* SmallPicture() {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  bmp->Init(4, 4, 24);
  return bmp;
}

class RenderCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { cinema_test::Host::Reset(); }
  RbSceneData scene = report_test::DemoScene();  // three projectors: an All VPs block has 3 frames
};

}  // namespace

TEST_F(RenderCacheTest, EnqueueMovesABlocksFramesToTheEndOnce) {
  RbRenderCache cache;
  cache.Enqueue(AllViewsBlock(7), scene);
  cache.Enqueue(AllViewsBlock(9), scene);
  // Queuing block 7 again drops its three older pairs before appending new ones, so six pairs
  // remain, not nine, and block 9 moves to the front.
  cache.Enqueue(AllViewsBlock(7), scene);
  EXPECT_EQ(cache.Queue(), (Pairs{{9, 0}, {9, 1}, {9, 2}, {7, 0}, {7, 1}, {7, 2}}));
  EXPECT_EQ(cache.QueuedCount(7), 3);
  EXPECT_EQ(cache.FrameState(7, 2), 1);
  // Frames count from 0, so 3 is one past the last and reads 0: neither queued nor pictured.
  EXPECT_EQ(cache.FrameState(7, 3), 0);
}

TEST_F(RenderCacheTest, ATextBlockOnlyLosesItsQueuedPairs) {
  RbRenderCache cache;
  cache.Enqueue(AllViewsBlock(4), scene);
  cache.Enqueue(AllViewsBlock(5), scene);
  RbBlock text;
  text.id = 4;
  text.kind = kRbBlockText;
  cache.StorePicture(4, 0, SmallPicture());
  cache.Enqueue(text, scene);
  EXPECT_EQ(cache.Queue(), (Pairs{{5, 0}, {5, 1}, {5, 2}}));
  EXPECT_NE(cache.Picture(4, 0), nullptr);
  EXPECT_EQ(cache.FrameState(4, 0), 2);
}

TEST_F(RenderCacheTest, ForgetTouchesOneBlockOnly) {
  // Taken before the cache exists, so the later differences count its pictures alone.
  const long long before = cinema_test::Host::LiveBitmaps();
  {
    RbRenderCache cache;
    cache.Enqueue(AllViewsBlock(1), scene);
    cache.Enqueue(AllViewsBlock(2), scene);
    // Frames 5 and 11 lie beyond the three queued ones: Forget has to find pictures by block id,
    // not by the current frame count.
    for (int frame : {0, 5, 11}) cache.StorePicture(1, frame, SmallPicture());
    cache.StorePicture(2, 0, SmallPicture());
    cache.SetStatus(1, "10:42");
    cache.SetStatus(2, "11:00");
    cache.Forget(1);
    EXPECT_EQ(cache.Queue(), (Pairs{{2, 0}, {2, 1}, {2, 2}}));
    for (int frame : {0, 5, 11}) EXPECT_EQ(cache.Picture(1, frame), nullptr);
    EXPECT_EQ(cache.Status(1), "");
    EXPECT_NE(cache.Picture(2, 0), nullptr);
    EXPECT_EQ(cache.Status(2), "11:00");
    // Four pictures were stored and Forget freed three; the cache's destructor frees the last at
    // the end of this scope.
    EXPECT_EQ(cinema_test::Host::LiveBitmaps(), before + 1);
  }
  EXPECT_EQ(cinema_test::Host::LiveBitmaps(), before);
}

TEST_F(RenderCacheTest, AFrameQueuedOverAnOldPictureReadsQueued) {
  RbRenderCache cache;
  cache.StorePicture(3, 1, SmallPicture());
  EXPECT_EQ(cache.FrameState(3, 1), 2);
  cache.Enqueue(AllViewsBlock(3), scene);
  // Queued (1) takes precedence over pictured (2), while the old picture stays available.
  EXPECT_EQ(cache.FrameState(3, 1), 1);
  EXPECT_NE(cache.Picture(3, 1), nullptr);
  cache.Clear();
  EXPECT_EQ(cache.FrameState(3, 1), 0);
  EXPECT_EQ(cache.QueuedCount(3), 0);
}
