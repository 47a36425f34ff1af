// The host's parallel loop in its test modes, scripted break threads, and memory-read file names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "host_control.h"

namespace {

using namespace cinema;
using cinema_test::ParallelForMode;

class ParallelForTest : public ::testing::Test {
 protected:
  void SetUp() override { cinema_test::Host::Reset(); }
  void TearDown() override { cinema_test::Host::Reset(); }
};

TEST_F(ParallelForTest, EveryIndexRunsOnceInChunksOnEveryMode) {
  for (auto [mode, value] : {std::pair{ParallelForMode::Sequential, 0}, std::pair{ParallelForMode::Threads, 4}}) {
    cinema_test::Host::ClearLog();
    cinema_test::Threads::SetParallelFor(mode, value);
    std::vector<std::atomic<int>> hits(100);
    ASSERT_TRUE(ParallelFor(0, 100, [&](Int32 i) { ++hits[static_cast<size_t>(i)]; }, 16));
    for (auto& h : hits) EXPECT_EQ(h.load(), 1);
    EXPECT_EQ(cinema_test::Host::Log("parallelForChunk").size(), 7u);  // 16 x 6 + 4
    EXPECT_EQ(cinema_test::Host::Log("parallelForJob").size(), value > 1 ? size_t(value) : 1u);
  }
}

// The loops a thread has run chunks of (thread-local: a new thread starts at none).
int LoopsSeenOnThisThread(int loop) {
  thread_local int lastLoop = -1;
  thread_local int loops = 0;
  if (lastLoop != loop) {
    lastLoop = loop;
    ++loops;
  }
  return loops;
}

// The workers are kept between loops (some worker runs chunks of several loops) and the calling
// thread runs one job; a loop started inside a job, while the workers are busy, runs on threads of
// its own and still covers its range.
TEST_F(ParallelForTest, ThreadsAreKeptBetweenLoopsAndNestedLoopsStillRun) {
  cinema_test::Threads::SetParallelFor(ParallelForMode::Threads, 4);
  std::atomic<int> mostLoops{0};
  std::atomic<bool> onCaller{false};
  const std::thread::id caller = std::this_thread::get_id();
  for (int loop = 0; loop < 5; ++loop) {
    ASSERT_TRUE(ParallelFor(0, 200, [&](Int32) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));  // long enough for every job to take chunks
      if (std::this_thread::get_id() == caller) {
        onCaller = true;
        return;
      }
      const int seen = LoopsSeenOnThisThread(loop);
      int most = mostLoops.load();
      while (seen > most && !mostLoops.compare_exchange_weak(most, seen)) {
      }
    }, 1));
  }
  EXPECT_GE(mostLoops.load(), 2);
  EXPECT_TRUE(onCaller.load());

  std::vector<std::atomic<int>> hits(8 * 50);
  ASSERT_TRUE(ParallelFor(0, 8, [&](Int32 outer) {
    EXPECT_TRUE(ParallelFor(0, 50, [&](Int32 inner) { ++hits[static_cast<size_t>(outer * 50 + inner)]; }, 8));
  }, 1));
  for (auto& h : hits) EXPECT_EQ(h.load(), 1);
}

TEST_F(ParallelForTest, ScriptedFailuresReturnAnErrorAfterTheChunksThatRan) {
  int ran = 0;
  cinema_test::Threads::SetParallelFor(ParallelForMode::FailBeforeStart);
  EXPECT_FALSE(ParallelFor(0, 64, [&](Int32) { ++ran; }, 16));
  EXPECT_EQ(ran, 0);
  cinema_test::Threads::SetParallelFor(ParallelForMode::FailAfterChunks, 2);
  EXPECT_FALSE(ParallelFor(0, 64, [&](Int32) { ++ran; }, 16));
  EXPECT_EQ(ran, 32);
}

TEST_F(ParallelForTest, BreakThreadsAnswerFromTheirPollOrTime) {
  BaseThread* byPoll = cinema_test::Threads::MakeBreakThread(3);
  EXPECT_FALSE(byPoll->TestBreak());
  EXPECT_FALSE(byPoll->TestBreak());
  EXPECT_TRUE(byPoll->TestBreak());
  EXPECT_EQ(cinema_test::Threads::Polls(byPoll), 3);
  BaseThread* byTime = cinema_test::Threads::MakeBreakThread(0, 500);
  EXPECT_FALSE(byTime->TestBreak());
  cinema_test::Host::Advance(500);
  EXPECT_TRUE(byTime->TestBreak());
}

TEST_F(ParallelForTest, MemoryReadNameDecodesCallerBytesInPlaceAndCannotBeWritten) {
  BaseBitmap* source = BaseBitmap::Alloc();
  source->Init(3, 2, 24);
  source->SetPixel(2, 1, 10, 20, 30);
  // Named with the user id: a file another user's run left in the shared temporary folder is not this one's.
  const std::string path = ::testing::TempDir() + "memory_read_" + std::to_string(::getuid()) + ".png";
  ASSERT_EQ(source->Save(Filename(path), FILTER_PNG), IMAGERESULT_OK);
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(ReadFileBytes(Filename(path), bytes));
  Filename name;
  SetMemoryReadMode(name, bytes.data(), static_cast<Int64>(bytes.size()));
  BaseBitmap* decoded = BaseBitmap::Alloc();
  ASSERT_EQ(decoded->Init(name), IMAGERESULT_OK);
  UInt16 r, g, b;
  ASSERT_TRUE(decoded->GetPixel(2, 1, &r, &g, &b));
  EXPECT_EQ(b, 30);
  EXPECT_FALSE(WriteFileBytes(name, "x", 1));
  bytes[1] ^= 0xFF;  // the name reads the caller's bytes, not a copy
  EXPECT_NE(decoded->Init(name), IMAGERESULT_OK);
  SetMemoryReadMode(name, nullptr, 10);
  EXPECT_TRUE(name.IsEmpty());
  BaseBitmap::Free(source);
  BaseBitmap::Free(decoded);
}

}  // namespace
