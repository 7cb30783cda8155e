// What a VapourSynth host learns from the entry: the plugin's identity and
// API version, the six functions with their argument strings, and the
// host's own argument checks that those strings imply.
#include <gtest/gtest.h>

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
}

TEST_F(VapourSynthRegistrationTest, RegistersTheSixFunctionsWithTheirArgumentStrings) {
  struct Expected {
    const char* name;
    const char* arguments;
  };
  const Expected expected[] = {
      {"SimpleAverage", "clipa:vnode;clipb:vnode;planes:int[]:opt;"},
      {"Clamp",
       "clip:vnode;upper:vnode;lower:vnode;upper_margin:int;lower_margin:int;planes:int[]:opt;"},
      {"ShiftedMinimum", "clip:vnode;shift:int;limit:vnode;planes:int[]:opt;"},
      {"SubtractAndSign", "clipa:vnode;clipb:vnode;planes:int[]:opt;"},
      {"Sign", "clip:vnode;planes:int[]:opt;"},
      {"Unsign", "clip:vnode;planes:int[]:opt;"},
  };
  EXPECT_TRUE(host.refusedRegistrations().empty()) << host.refusedRegistrations()[0];
  ASSERT_EQ(host.functions().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const RegisteredFunction& function = host.functions()[i];
    EXPECT_EQ(function.name, expected[i].name);
    EXPECT_EQ(function.arguments, expected[i].arguments) << function.name;
    EXPECT_EQ(function.returnType, "clip:vnode;") << function.name;
  }
}

TEST_F(VapourSynthRegistrationTest, TheHostChecksArgumentsAgainstTheArgumentStrings) {
  Node a = patternClip(yuv420p8(), 9, 5, 2, 1);
  Node b = patternClip(yuv420p8(), 9, 5, 2, 2);
  struct Case {
    const char* function;
    Arguments arguments;
    const char* message;
  };
  const Case cases[] = {
      {"SimpleAverage", Arguments().clip("clipa", a.get()),
       "SimpleAverage: argument clipb is required"},
      {"Clamp", Arguments().clip("clip", a.get()).clip("upper", b.get()).clip("lower", b.get()),
       "Clamp: argument upper_margin is required"},
      {"ShiftedMinimum", Arguments().clip("clip", a.get()).integer("shift", 3).integer("limit", 4),
       "ShiftedMinimum: argument limit is not of the correct type"},
      {"ShiftedMinimum",
       Arguments().clip("clip", a.get()).integers("shift", {1, 2}).clip("limit", b.get()),
       "ShiftedMinimum: argument shift is not of array type but more than one value was "
       "supplied"},
      {"Sign", Arguments().clip("clip", a.get()).integers("planes", {}),
       "Sign: argument planes does not accept empty arrays"},
      {"Unsign", Arguments().clip("clip", a.get()).integer("plane", 0).integer("mode", 1),
       "Unsign: no argument(s) named mode, plane"},
      {"Sign", Arguments().clips("clip", {a.get(), b.get()}),
       "Sign: argument clip is not of array type but more than one value was supplied"},
      {"Average", Arguments().clip("clip", a.get()),
       "Function 'Average' not found in org.quorvant.quorvant"},
  };
  for (const Case& c : cases) EXPECT_EQ(callError(c.function, c.arguments), c.message);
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
