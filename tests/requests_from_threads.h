// Frame requests from several threads at once, as the concurrency tests of
// each host make them: every thread asks for `rounds * frames` frames, each
// thread in an order of its own.
#ifndef QUORVANT_TESTS_REQUESTS_FROM_THREADS_H
#define QUORVANT_TESTS_REQUESTS_FROM_THREADS_H

#include <atomic>
#include <thread>
#include <vector>

namespace quorvant::test {

// Calls sameAsSerial(t, n) from threads t = 0 .. threads - 1 at once, for
// frame numbers n in 0 .. frames - 1; answers how many calls said false.
template <class SameAsSerial>
int mismatchesFromThreads(int threads, int frames, int rounds, const SameAsSerial& sameAsSerial) {
  std::atomic<int> mismatches{0};
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      for (int i = 0; i < rounds * frames; ++i) {
        const int n = (i * (t + 1) + t) % frames;  // a different order per thread
        if (!sameAsSerial(t, n)) ++mismatches;
      }
    });
  }
  for (std::thread& thread : running) thread.join();
  return mismatches;
}

}  // namespace quorvant::test

#endif  // QUORVANT_TESTS_REQUESTS_FROM_THREADS_H
