// The non-throwing operator new of an executable that tests creators without
// storage: the executable defines it (failing_nothrow_new.cpp) and exports
// it, so that the loaded plugin calls this one. Sanitizer runtimes replace
// operator new themselves, so sanitizer builds leave such tests out.
#ifndef QUORVANT_TESTS_FAILING_NOTHROW_NEW_H
#define QUORVANT_TESTS_FAILING_NOTHROW_NEW_H

namespace quorvant::test {

// Non-throwing allocations fail while one of these lives.
class NothrowNewFails {
 public:
  NothrowNewFails();
  ~NothrowNewFails();
  NothrowNewFails(const NothrowNewFails&) = delete;
  NothrowNewFails& operator=(const NothrowNewFails&) = delete;
};

// Requests refused since the last reset.
int refusedNothrowRequests();
void resetRefusedNothrowRequests();

}  // namespace quorvant::test

#endif  // QUORVANT_TESTS_FAILING_NOTHROW_NEW_H
