// A long run of the runner keeps its memory flat: a chain of every filter
// over a few thousand TestPattern frames ends with the host's frame pool no
// larger than what the frames in flight need, nothing left in use, and
// (outside sanitizer builds, whose allocators hold freed memory back) the
// same peak memory as a tenth of the run, give or take a little.
#include <gtest/gtest.h>

#include <string>

#include "tests/runner/program_runner.h"

namespace quorvant::test {
namespace {

// Every filter class, both walks, in-place writes into fresh source frames.
std::string chainScript(int frames) {
  return "a = TestPattern(320, 240, " + std::to_string(frames) +
         ")\n"
         "b = a.Sign\n"
         "Clamp(SimpleAverage(a, b), ShiftedMinimum(a, 3, b), SubtractAndSign(a, b).Unsign, 2, "
         "3)\n";
}

PoolStats runChain(int frames, int threads) {
  const ProgramResult run =
      runQuorvant({"--quiet", "--pool-stats", "--threads", std::to_string(threads), "-o",
                   "/dev/null", "-e", chainScript(frames)});
  EXPECT_EQ(run.status, 0) << run.err;
  return poolStatsOf(run.err);
}

TEST(LongRun, FramePoolAndMemoryStayFlatOverThousandsOfFrames) {
  const PoolStats shortRun = runChain(300, 1);
  const PoolStats longRun = runChain(3000, 1);

  EXPECT_EQ(longRun.framesInUse, 0u);
  EXPECT_EQ(longRun.buffersInUse, 0u);
  // Seven filters hold a few frames at once, for each of the two frames in
  // flight with one thread (one computed, one written), not one per frame
  // served: the pool stays within that however long the run.
  EXPECT_LE(shortRun.buffers, 2 * 12u);
  EXPECT_LE(longRun.buffers, 2 * 12u);
  // The same with eight frames in flight on four threads.
  const PoolStats threaded = runChain(3000, 4);
  EXPECT_EQ(threaded.framesInUse, 0u);
  EXPECT_EQ(threaded.buffersInUse, 0u);
  EXPECT_LE(threaded.buffers, 8 * 12u);
#ifndef QUORVANT_SANITIZED
  // 2700 more frames leaking 500 bytes each would not pass (a frame is
  // 112.5 KiB).
  EXPECT_LE(longRun.peakKiB - shortRun.peakKiB, 1024)
      << "peak memory " << shortRun.peakKiB << " KiB after 300 frames, " << longRun.peakKiB
      << " KiB after 3000";
#endif
}

}  // namespace
}  // namespace quorvant::test
