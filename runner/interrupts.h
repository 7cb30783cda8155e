// Ctrl-C (SIGINT), SIGTERM and SIGHUP end the program at once with status
// 128 + the signal's number (130 for Ctrl-C), even while it waits for input
// or for its reader: a thread of its own waits for them. The temporary
// output named here is removed first, so that the target stays as it was.
#ifndef QUORVANT_RUNNER_INTERRUPTS_H
#define QUORVANT_RUNNER_INTERRUPTS_H

#include <pthread.h>
#include <signal.h>

#include <functional>
#include <mutex>
#include <string>

namespace quorvant::runner {

class Interrupts {
 public:
  // Blocks the signals in the calling thread, and so in every thread it
  // starts afterwards, and starts the thread that waits for them.
  Interrupts();
  ~Interrupts();
  Interrupts(const Interrupts&) = delete;
  Interrupts& operator=(const Interrupts&) = delete;

  // Runs `create`, which makes the temporary output and answers its path
  // ("" when it made none), wholly before or wholly after an interrupt: the
  // file made is removed when one comes, and the message "quorvant:
  // interrupted" then adds `note`.
  void createRemovable(const std::function<std::string()>& create, const std::string& note);
  // Runs `step`, which puts the temporary output in its place or removes
  // it, wholly before or wholly after an interrupt; then there is nothing
  // left to remove.
  void withoutInterrupt(const std::function<void()>& step);

 private:
  static void* waitForSignal(void* self);

  sigset_t signals;
  sigset_t previous;
  pthread_t waiter;
  bool started = false;
  std::mutex mutex;  // guards what follows
  bool stopping = false;
  std::string temporary;
  std::string note;
};

}  // namespace quorvant::runner

#endif  // QUORVANT_RUNNER_INTERRUPTS_H
