// A C creator that cannot obtain storage for its filter answers the error
// value "<Class>: out of memory." before reading any argument and keeps no
// reference. This executable replaces the non-throwing operator new
// (exported, so the loaded plugin calls this one) to fail on demand.
#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "tests/c_host/c_entry_support.h"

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

namespace quorvant::test::c_host {
namespace {

TEST_F(CEntryTest, CreatorWithoutStorageAnswersOutOfMemoryAndKeepsNothing) {
  const struct {
    const char* function;
    const char* message;
  } cases[] = {
      {"SimpleAverage", "SimpleAverage: out of memory."},
      {"Clamp", "Clamp: out of memory."},
      {"ShiftedMinimum", "ShiftedMinimum: out of memory."},
      {"SubtractAndSign", "SubtractAndSign: out of memory."},
      {"Sign", "Sign: out of memory."},
      {"Unsign", "Sign: out of memory."},
  };
  for (const auto& c : cases) {
    const FunctionFacts& function = *functionNamed(c.function);
    // With no CPU flags a filter with storage would fail its checks instead.
    for (int cpuFlags : {kAllCpuFlags, 0}) {
      SCOPED_TRACE(::testing::Message() << c.function << " CPU flags " << cpuFlags);
      host.setCpuFlags(cpuFlags);
      const std::vector<ClipValue> clips =
          sourceClips(host, videoInfo(128, 4, 1), function.clipCount, FramePolicy::writable);
      refusedRequests = 0;
      failNothrowNew = true;
      const CallResult result = host.call(c.function, argumentsFor(function, clips));
      failNothrowNew = false;
      EXPECT_FALSE(result.clip);
      EXPECT_EQ(result.error, c.message);
      EXPECT_EQ(refusedRequests, 1);
      for (const ClipValue& clip : clips) EXPECT_EQ(clip.references(), 1);
      EXPECT_EQ(host.counts().handles, 0);
    }
  }
  host.setCpuFlags(kAllCpuFlags);
  const ClipValue clip = host.sourceClip(videoInfo(128, 4, 1), 1, FramePolicy::writable);
  EXPECT_TRUE(host.call("Sign", {clip}).clip);
}

}  // namespace
}  // namespace quorvant::test::c_host
