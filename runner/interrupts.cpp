/*
 * Blocks SIGINT, SIGTERM and SIGHUP and has a thread of its own take them with sigwait. On a
 * signal, that thread removes the temporary output registered through createRemovable and exits at
 * once with 128 plus the signal's number. One mutex orders the waiter against createRemovable and
 * withoutInterrupt, so a temporary is either fully registered or cleared, never half done. The
 * destructor sets `stopping`, wakes the waiter with SIGTERM, joins it and restores the earlier
 * mask.
 */
#include "runner/interrupts.h"

#include <unistd.h>

namespace quorvant::runner {

Interrupts::Interrupts() {
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  // The mask is set before the thread is created so that the thread inherits it; sigwait needs the
  // signals blocked.
  pthread_sigmask(SIG_BLOCK, &signals, &previous);
  // When creation fails, `started` stays false and the destructor neither wakes nor joins
  // anything.
  started = pthread_create(&waiter, nullptr, &Interrupts::waitForSignal, this) == 0;
}

Interrupts::~Interrupts() {
  if (started) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    pthread_kill(waiter, SIGTERM);  // taken by the waiter, which then sees `stopping`
    pthread_join(waiter, nullptr);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void Interrupts::createRemovable(const std::function<std::string()>& create,
                                 const std::string& text) {
  const std::lock_guard<std::mutex> lock(mutex);
  temporary = create();
  note = temporary.empty() ? "" : text;
}

void Interrupts::withoutInterrupt(const std::function<void()>& step) {
  const std::lock_guard<std::mutex> lock(mutex);
  step();
  temporary.clear();
  note.clear();
}

void* Interrupts::waitForSignal(void* self) {
  Interrupts& interrupts = *static_cast<Interrupts*>(self);
  int signal = 0;
  // A nonzero result means no signal was taken, so it waits again.
  while (sigwait(&interrupts.signals, &signal) != 0) {
  }
  // Held to the end: the output is not put in place meanwhile.
  interrupts.mutex.lock();
  if (interrupts.stopping) {
    interrupts.mutex.unlock();
    return nullptr;
  }
  if (!interrupts.temporary.empty()) ::unlink(interrupts.temporary.c_str());
  const std::string message = "quorvant: interrupted" + interrupts.note + "\n";
  ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
  (void)ignored;
  // _exit runs no destructors or atexit handlers; SIGINT (2) gives status 130.
  _exit(128 + signal);
}

}  // namespace quorvant::runner
