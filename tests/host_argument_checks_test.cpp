// The host's own check of a call's arguments against the function's
// parameter string, which refuses a call before any creator runs, and takes
// no reference that stays held. (What the creators check is the
// conformance suite's, in conformance/.)
#include <gtest/gtest.h>

#include <string>

#include "tests/plugin_test_support.h"

namespace quorvant::test {
namespace {

// The host checks the arguments against the parameter string and refuses a
// call that does not match before the creator runs: with no CPU flags the
// creator would have reported the missing MMX or SSE instead.
TEST_F(PluginTest, ArgumentsNotMatchingTheParameterStringAreRefusedByTheHost) {
  env.setCpuFlags(0);
  const PClip c = patternClip(env, embedded::videoInfo(128, 8, 2), 1, FrameSharing::shared);
  struct Call {
    const char* function;
    std::vector<AVSValue> args;
  };
  const Call calls[] = {
      {"Sign", {}},
      {"Sign", {1}},
      {"Unsign", {c, c}},
      {"Unsign", {1.5f}},
      {"SubtractAndSign", {c}},
      {"SubtractAndSign", {c, 3}},
      {"SimpleAverage", {c, c, c}},
      {"ShiftedMinimum", {c, c, 3}},
      {"ShiftedMinimum", {c, 2.0f, c}},
      {"Clamp", {c, c, c, 1}},
      {"Clamp", {c, c, c, 1.0f, 2}},
      {"Clamp", {c, c, c, 1, 2, 3}},
      {"Clamp", {c, c, "c", 1, 2}},
  };
  long heldByTheLists = 0;
  for (const Call& call : calls) {
    for (const AVSValue& arg : call.args) heldByTheLists += arg.IsClip();
    SCOPED_TRACE(::testing::Message()
                 << call.function << " with " << call.args.size() << " arguments");
    try {
      env.call(call.function, call.args);
      ADD_FAILURE() << "no error";
    } catch (const embedded::ScriptError& error) {
      EXPECT_EQ(error.what(),
                "invalid arguments to function \"" + std::string(call.function) + "\"");
    }
  }
  EXPECT_EQ(c->ReferenceCount(), 1 + heldByTheLists);
}

}  // namespace
}  // namespace quorvant::test
