// Frames of the VapourSynth entry's filters asked for from several threads
// at once, as the host's worker threads do for a parallel filter: the same
// bytes as one thread gets, on single filters and on a chain, and every
// reference given back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/vapoursynth/vapoursynth_test_support.h"

namespace quorvant::test {
namespace {

// Each thread asks for all 8 frames in each of 3 rounds, so a filter gets 4 × 24 = 96 concurrent
// requests.
constexpr int kFrames = 8;
constexpr int kThreads = 4;
constexpr int kRounds = 3;

TEST_F(VapourSynthTest, FramesFromSeveralThreadsAtOnceMatchOneThreadsFrames) {
  Node a = patternClip(yuv420p8(), 161, 31, kFrames, 1);
  Node b = patternClip(yuv420p8(), 161, 31, kFrames, 2);
  Node c = patternClip(yuv420p8(), 161, 31, kFrames, 3);
  const std::vector<VSNode*> sources = {a.get(), b.get(), c.get()};
  const std::vector<int64_t> all = {0, 1, 2};

  // Every function on the three sources, then one chain, each checked the same way.
  std::vector<std::pair<std::string, Node>> filters;
  for (const FunctionFacts& function : kFunctions) {
    filters.emplace_back(function.name, call(function, sources));
  }
  Node sign = call("Sign", Arguments().clip("clip", a.get()).integers("planes", all));
  Node average = call("SimpleAverage", Arguments().clip("clipa", a.get()).clip("clipb", b.get()));
  Node shifted = call("ShiftedMinimum",
                      Arguments().clip("clip", b.get()).integer("shift", 3).clip("limit", a.get()));
  // Clamp's three clips are themselves filter outputs, so each of its frames draws frames from
  // Sign, SimpleAverage and ShiftedMinimum on the same worker threads.
  filters.emplace_back("Clamp(Sign(a), SimpleAverage(a, b), ShiftedMinimum(b, 3, a), 2, 4)",
                       call("Clamp", Arguments()
                                         .clip("clip", sign.get())
                                         .clip("upper", average.get())
                                         .clip("lower", shifted.get())
                                         .integer("upper_margin", 2)
                                         .integer("lower_margin", 4)
                                         .integers("planes", all)));

  for (const auto& [name, filterNode] : filters) {
    SCOPED_TRACE(name);
    VSNode* filter = filterNode.get();
    // The reference bytes come from one thread before any worker starts: for each frame, planes 0,
    // 1 and 2 joined in order.
    std::vector<std::vector<uint8_t>> serial;
    for (int n = 0; n < kFrames; ++n) {
      Frame made = frame(n, filter);
      std::vector<uint8_t> bytes;
      for (int p = 0; p < 3; ++p) {
        const std::vector<uint8_t> rows = plane(made.get(), p).rows;
        bytes.insert(bytes.end(), rows.begin(), rows.end());
      }
      serial.push_back(bytes);
    }
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the slots are read after the joins, so the
    // counters need no lock.
    std::vector<int> mismatches(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int round = 0; round < kRounds; ++round) {
          for (int i = 0; i < kFrames; ++i) {
            // Starting offsets are t × 3 mod 8: 0, 3, 6 and 1.
            const int n = (i + t * 3) % kFrames;  // the threads start on different frames
            std::string error;
            // FrameRelease gives the reference back when `made` leaves scope, on each iteration.
            Frame made(host.getFrame(n, filter, &error), FrameRelease{host.api()});
            std::vector<uint8_t> bytes;
            // A failed request leaves `made` null and `bytes` empty, which differs from the
            // non-empty serial bytes and counts as a mismatch.
            for (int p = 0; made && p < 3; ++p) {
              const std::vector<uint8_t> rows = plane(made.get(), p).rows;
              bytes.insert(bytes.end(), rows.begin(), rows.end());
            }
            if (bytes != serial[size_t(n)]) ++mismatches[size_t(t)];
          }
        }
      });
    }
    // Joining before the checks makes every mismatch count final.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[size_t(t)], 0) << "thread " << t;
  }
}

}  // namespace
}  // namespace quorvant::test
