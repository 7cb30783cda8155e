// A C creator that cannot obtain storage for its filter answers the error
// value "<Class>: out of memory." before reading any argument and keeps no
// reference. This executable replaces the non-throwing operator new
// (exported, so the loaded plugin calls this one) to fail on demand.
#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "tests/c_host/c_function_cases.h"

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
  for (const FunctionCase& function : functionCases()) {
    // With no CPU flags a filter with storage would fail its checks instead.
    for (int cpuFlags : {AVS_CPU_MMX | AVS_CPU_SSE | AVS_CPU_SSE2, 0}) {
      SCOPED_TRACE(::testing::Message() << function.name << " CPU flags " << cpuFlags);
      host.setCpuFlags(cpuFlags);
      const std::vector<ClipValue> clips =
          sourceClips(host, videoInfo(128, 4, 1), function.clipCount, FramePolicy::writable);
      refusedRequests = 0;
      failNothrowNew = true;
      const CallResult result = host.call(function.name, function.arguments(clips));
      failNothrowNew = false;
      EXPECT_FALSE(result.clip);
      EXPECT_EQ(result.error, std::string(function.className) + ": out of memory.");
      EXPECT_EQ(refusedRequests, 1);
      for (const ClipValue& clip : clips) EXPECT_EQ(clip.references(), 1);
      EXPECT_EQ(host.counts().handles, 0);
    }
  }
  host.setCpuFlags(AVS_CPU_MMX | AVS_CPU_SSE | AVS_CPU_SSE2);
  const ClipValue clip = host.sourceClip(videoInfo(128, 4, 1), 1, FramePolicy::writable);
  EXPECT_TRUE(host.call("Sign", {clip}).clip);
}

}  // namespace
}  // namespace quorvant::test::c_host
