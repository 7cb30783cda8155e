// Frame handles dropped by several threads at once: whichever drop is the
// last, the frame's buffer goes back to the host's pool.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "embedded_host/environment.h"
#include "embedded_host/source_clip.h"

namespace quorvant::test {
namespace {

// Checking the frame count and then dropping it, as two steps, let two
// threads that dropped the last two handles at once both see a count of 2,
// and the buffer stayed marked in use for good (about one round in 150).
TEST(FrameRelease, LastTwoHandlesDroppedAtOnceReleaseTheBuffer) {
  embedded::Environment env;
  const VideoInfo vi = embedded::videoInfo(128, 8, 1);
  constexpr int kRounds = 1000;
  for (int round = 0; round < kRounds; ++round) {
    PVideoFrame first = env.NewVideoFrame(vi);
    PVideoFrame second = first;
    std::atomic<int> waiting{2};
    auto dropTogether = [&waiting](PVideoFrame& handle) {
      --waiting;
      while (waiting.load() > 0) {
      }
      handle = PVideoFrame();
    };
    std::thread a(dropTogether, std::ref(first));
    std::thread b(dropTogether, std::ref(second));
    a.join();
    b.join();
    const embedded::FramePoolStats stats = env.poolStats();
    ASSERT_EQ(stats.framesInUse, 0u) << "round " << round;
    ASSERT_EQ(stats.buffersInUse, 0u) << "round " << round;
  }
}

}  // namespace
}  // namespace quorvant::test
