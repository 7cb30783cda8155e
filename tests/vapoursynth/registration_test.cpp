// What a VapourSynth host learns from the entry: the plugin's identity and
// API version, and every function with its argument string, from which
// the host checks every call's arguments before the creator runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/vapoursynth/vapoursynth_test_support.h"

namespace quorvant::test {
namespace {

using VapourSynthRegistrationTest = VapourSynthTest;

TEST_F(VapourSynthRegistrationTest, ConfiguresThePluginForEveryApi4Host) {
  const PluginConfiguration& config = host.configuration();
  EXPECT_EQ(config.calls, 1);
  EXPECT_EQ(config.identifier, "org.quorvant.quorvant");
  EXPECT_EQ(config.pluginNamespace, "quorvant");
  EXPECT_EQ(config.name, "Quorvant: functions to speed up Ormuth's Pendrask");
  EXPECT_EQ(config.apiVersion, 0x00040000);  // 4.0: loads in every API-4 host
  EXPECT_EQ(config.flags, 0);
  // The project's version, as (major << 16) | minor.
  int major = 0, minor = 0;
  ASSERT_EQ(sscanf(QUORVANT_PROJECT_VERSION, "%d.%d", &major, &minor), 2);
  EXPECT_EQ(config.pluginVersion, major << 16 | minor) << QUORVANT_PROJECT_VERSION;
}

// Each argument under its VapourSynth name, clips as `vnode` and integers
// as `int`, each required and single, then the optional planes, a
// non-empty array of integers.
std::string expectedArguments(const FunctionFacts& function) {
  std::string arguments;
  for (size_t i = 0; function.parameters[i]; ++i) {
    arguments += function.vapourSynthNames[i];
    arguments += function.parameters[i] == 'c' ? ":vnode;" : ":int;";
  }
  return arguments + "planes:int[]:opt;";
}

TEST_F(VapourSynthRegistrationTest, RegistersTheSixFunctionsWithTheirArgumentStrings) {
  EXPECT_TRUE(host.refusedRegistrations().empty()) << host.refusedRegistrations()[0];
  ASSERT_EQ(host.functions().size(), std::size(kFunctions));
  for (size_t i = 0; i < std::size(kFunctions); ++i) {
    const RegisteredFunction& function = host.functions()[i];
    EXPECT_EQ(function.name, kFunctions[i].name);
    EXPECT_EQ(function.arguments, expectedArguments(kFunctions[i])) << function.name;
    EXPECT_EQ(function.returnType, "clip:vnode;") << function.name;
  }
  // As a script writes them.
  EXPECT_EQ(
      expectedArguments(*functionNamed("Clamp")),
      "clip:vnode;upper:vnode;lower:vnode;upper_margin:int;lower_margin:int;planes:int[]:opt;");
}

TEST_F(VapourSynthRegistrationTest, PlanesMayBeOmittedOrGivenAsOneOrSeveralIndexes) {
  Node clip = patternClip(yuv420p8(), 9, 5, 2, 1);
  for (const std::vector<int64_t>& planes : {std::vector<int64_t>{}, {0}, {2}, {2, 0}, {0, 1, 2}}) {
    Arguments arguments = Arguments().clip("clip", clip.get());
    if (!planes.empty()) arguments.integers("planes", planes);
    EXPECT_NE(call("Sign", arguments), nullptr);
  }
}

}  // namespace
}  // namespace quorvant::test
