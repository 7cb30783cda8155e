// Something done once for the whole process, however many threads arrive
// at once: the first runs it, the others wait until it is done, and all see
// what it made. A Once is zero when its storage is zeroed, so that a static
// one needs no initialization of its own: the freestanding Windows builds
// guard no static's initialization (msvcrt has no helpers for that), so
// their statics must not need any.
#ifndef QUORVANT_BASE_ONCE_H
#define QUORVANT_BASE_ONCE_H

namespace quorvant {

class Once {
 public:
  template <class Action>
  void run(const Action& action) {
    if (__atomic_load_n(&state, __ATOMIC_ACQUIRE) == kDone) return;
    int expected = kNotStarted;
    if (__atomic_compare_exchange_n(&state, &expected, kRunning, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE)) {
      action();
      __atomic_store_n(&state, kDone, __ATOMIC_RELEASE);
      return;
    }
    // Another thread runs it: a short wait, as long as the action takes.
    while (__atomic_load_n(&state, __ATOMIC_ACQUIRE) != kDone) {
    }
  }

  enum : int { kNotStarted = 0, kRunning = 1, kDone = 2 };
  int state;  // zero before the first run: kNotStarted
};

}  // namespace quorvant

#endif  // QUORVANT_BASE_ONCE_H
