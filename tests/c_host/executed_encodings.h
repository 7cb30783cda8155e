// Which vector instruction encodings a loaded library's own code executes
// while an action runs (x86-64 Linux): the calling thread runs the action
// one instruction at a time (the trap flag), and every instruction inside
// the library's executable segment is looked at. VEX is AVX and AVX2 (and
// the AVX-512 mask moves), EVEX is AVX-512 only; the SSE2 and scalar forms
// use neither. So it tells which form of a kernel a filter took, without
// asking the library.
#ifndef QUORVANT_TESTS_C_HOST_EXECUTED_ENCODINGS_H
#define QUORVANT_TESTS_C_HOST_EXECUTED_ENCODINGS_H

#include <functional>

#if defined(__x86_64__) && defined(__linux__)
#define QUORVANT_HAS_EXECUTED_ENCODINGS 1
#else
#define QUORVANT_HAS_EXECUTED_ENCODINGS 0
#endif

namespace quorvant::test::c_host {

struct ExecutedEncodings {
  long instructions = 0;  // in the library's code
  long vex = 0;
  long evex = 0;
};

// Runs `action` stepped and counts the instructions executed inside the
// executable segment that holds `codeInLibrary` (any address of the
// library's code, such as an exported function's). One thread at a time.
ExecutedEncodings encodingsExecuted(const void* codeInLibrary, const std::function<void()>& action);

}  // namespace quorvant::test::c_host

#endif  // QUORVANT_TESTS_C_HOST_EXECUTED_ENCODINGS_H
