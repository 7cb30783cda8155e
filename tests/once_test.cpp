// The C entry's table is made once for the process by a Once: threads that
// arrive together get one run of the action, and none goes on before it is
// done, since each then reads what the action made.
#include "base/once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quorvant {
namespace {

struct Made {
  Once once;
  int value;
};

TEST(Once, ThreadsArrivingTogetherRunTheActionOnceAndAllSeeItsResult) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    static Made made;  // zeroed storage, as a static's is
    made = Made{};
    std::atomic<int> runs{0};
    std::atomic<int> waiting{kThreads};
    std::atomic<int> seen{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        --waiting;
        while (waiting.load() > 0) {
        }
        made.once.run([&] {
          ++runs;
          std::this_thread::sleep_for(std::chrono::microseconds(50));
          made.value = 42;
        });
        if (made.value == 42) ++seen;
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(runs.load(), 1) << "round " << round;
    ASSERT_EQ(seen.load(), kThreads) << "round " << round;
  }
}

}  // namespace
}  // namespace quorvant
