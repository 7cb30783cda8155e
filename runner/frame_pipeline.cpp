#include "runner/frame_pipeline.h"

#include <pthread.h>
#include <sched.h>

#include <climits>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvant::runner {
namespace {

class Pipeline {
 public:
  Pipeline(const PClip& clip, IScriptEnvironment* env, int first, int last, int threads,
           const PastTheEnd& pastTheEnd)
      : clip(clip),
        env(env),
        pastTheEnd(pastTheEnd),
        next(first),
        delivered(first),
        last(last),
        window(framesInFlight(threads)) {}

  // Each worker takes the next frame number, within the window ahead of the
  // frame handed over last, computes it and files the outcome.
  void work() {
    for (;;) {
      int n;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stopping || next > last || next < delivered + window; });
        if (stopping || next > last) return;
        n = next++;
      }
      Outcome outcome;
      try {
        outcome.pastTheEnd = pastTheEnd && pastTheEnd(n);
        if (!outcome.pastTheEnd) outcome.frame = clip->GetFrame(n, env);
      } catch (...) {
        outcome.failure = std::current_exception();
      }
      {
        const std::lock_guard<std::mutex> lock(mutex);
        outcomes.emplace(n, std::move(outcome));
      }
      changed.notify_all();
    }
  }

  // Waits for frame n (the next in order) and takes its outcome: false when
  // it lies past the end.
  bool take(int n, PVideoFrame& frame) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return outcomes.count(n) != 0; });
    Outcome outcome = std::move(outcomes.at(n));
    outcomes.erase(n);
    delivered = n + 1;
    lock.unlock();
    changed.notify_all();
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    frame = outcome.frame;
    return !outcome.pastTheEnd;
  }

  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
      outcomes.clear();  // frames computed ahead are dropped here, not by a worker
    }
    changed.notify_all();
  }

 private:
  struct Outcome {
    PVideoFrame frame;
    std::exception_ptr failure;
    bool pastTheEnd = false;
  };

  const PClip& clip;
  IScriptEnvironment* env;
  const PastTheEnd& pastTheEnd;
  std::mutex mutex;
  std::condition_variable changed;
  int next;       // the next frame for a worker
  int delivered;  // frames before it have been taken
  const int last;
  const int window;
  bool stopping = false;
  std::map<int, Outcome> outcomes;  // computed, not yet taken
};

// Threads with a stack of kFrameThreadStack bytes, all joined by the destructor.
class Workers {
 public:
  Workers(int count, Pipeline& pipeline) : pipeline(pipeline) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kFrameThreadStack);
    for (int i = 0; i < count; ++i) {
      pthread_t thread;
      const int error = pthread_create(&thread, &attributes, &Workers::run, &pipeline);
      if (error != 0) {
        pthread_attr_destroy(&attributes);
        stopAndJoin();
        throw std::runtime_error(std::string("cannot start a thread: ") + std::strerror(error));
      }
      threads.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
  }
  ~Workers() { stopAndJoin(); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

 private:
  static void* run(void* pipeline) {
    static_cast<Pipeline*>(pipeline)->work();
    return nullptr;
  }
  void stopAndJoin() {
    pipeline.stop();
    for (const pthread_t thread : threads) pthread_join(thread, nullptr);
    threads.clear();
  }

  Pipeline& pipeline;
  std::vector<pthread_t> threads;
};

}  // namespace

int computeInOrder(const PClip& clip, IScriptEnvironment* env, int first, std::optional<int> last,
                   int threads, const DeliverFrame& deliver, const PastTheEnd& pastTheEnd) {
  const int end = last ? *last : INT_MAX - 1;
  if (first > end) return first;
  Pipeline pipeline(clip, env, first, end, threads, pastTheEnd);
  const Workers workers(threads, pipeline);
  for (int n = first; n <= end; ++n) {
    PVideoFrame frame;
    if (!pipeline.take(n, frame)) return n;
    if (!deliver(n, frame)) return n + 1;
  }
  return end + 1;
}

int availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return 1;
}

}  // namespace quorvant::runner
