// A VapourSynth creator that cannot obtain storage for its filter answers
// "<Function>: out of memory" before reading any argument and keeps no
// reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/failing_nothrow_new.h"
#include "tests/vapoursynth/vapoursynth_test_support.h"

namespace quorvant::test {
namespace {

TEST_F(VapourSynthTest, CreatorWithoutStorageAnswersOutOfMemoryAndKeepsNothing) {
  Node clip = patternClip(yuv420p8(), 9, 5, 2, 1);
  const int nodes = host.liveNodes();
  for (const FunctionFacts& function : kFunctions) {
    const std::vector<VSNode*> clips(size_t(function.clipCount), clip.get());
    resetRefusedNothrowRequests();
    const std::string error = [&] {
      const NothrowNewFails noStorage;
      return callError(function.name, scriptArguments(function, clips, firstIntegers(function)));
    }();
    EXPECT_EQ(error, std::string(function.name) + ": out of memory");
    EXPECT_EQ(refusedNothrowRequests(), 1) << function.name;
    EXPECT_EQ(host.liveNodes(), nodes) << function.name;
  }
  EXPECT_TRUE(call("Sign", Arguments().clip("clip", clip.get())));
}

}  // namespace
}  // namespace quorvant::test
