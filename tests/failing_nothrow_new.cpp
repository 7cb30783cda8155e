#include "tests/failing_nothrow_new.h"

#include <atomic>
#include <new>

namespace {

// The switch must live outside any object: operator new has no other way
// to reach it.
std::atomic<bool> failNothrowNew{false};
std::atomic<int> refusedRequests{0};

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (failNothrowNew.load()) {
    ++refusedRequests;
    return nullptr;
  }
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace quorvant::test {

NothrowNewFails::NothrowNewFails() { failNothrowNew = true; }
NothrowNewFails::~NothrowNewFails() { failNothrowNew = false; }

int refusedNothrowRequests() { return refusedRequests; }
void resetRefusedNothrowRequests() { refusedRequests = 0; }

}  // namespace quorvant::test
