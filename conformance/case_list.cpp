#include "conformance/case_list.h"

namespace quorvant::test {

const Geometry kGeometries[] = {
    {128, 4, 128},    // the narrowest accepted, pitch without slack
    {130, 3, 144},    // rows other than the last reach 144, past the row width
    {130, 1, 144},    // a single row: the last
    {130, 2, 144},    // one row before the last
    {176, 5, 192},    // slack between the rounded width and the pitch
    {130, 3, 136},    // pitch below the width rounded up to 16: rows end at 130
    {130, 2, 130},    // pitch equal to a width that is not a multiple of 16
    {352, 2, 352},    // widths of common frame sizes
    {640, 2, 640},    //
    {720, 3, 752},    //
    {1008, 2, 1008},  //
    {1280, 2, 1280},  //
    {1920, 2, 1920},  //
    {256, 256, 256},  // every pair of bytes
};
const int kGeometryCount = sizeof kGeometries / sizeof kGeometries[0];
const int kShortGeometryCount = 4;

bool coversEveryPair(const Geometry& geometry) {
  return geometry.width == 256 && geometry.height == 256;
}

LumaPattern lumaPatternFor(const Geometry& geometry, int clipIndex) {
  if (!coversEveryPair(geometry)) return LumaPattern::hashed;
  if (clipIndex == 0) return LumaPattern::column;
  return clipIndex == 1 ? LumaPattern::row : LumaPattern::hashed;
}

const HostFlags kHostFlags[2] = {{kCpuMmx | kCpuIntegerSse | kCpuSse, "MMX host"},
                                 {kAllCpuFlags, "SSE2 host"}};

namespace {

const Integers kNoIntegers[] = {{{0, 0}}};
const Integers kShifts[] = {{{20, 0}},  {{0, 0}},   {{300, 0}},  {{-1, 0}},
                            {{-20, 0}}, {{256, 0}}, {{-200, 0}}, {{255, 0}}};
const Integers kMargins[] = {{{5, 10}},  {{0, 0}},    {{256, -1}},  {{-1, 256}},
                             {{-1, -1}}, {{-5, 300}}, {{512, -256}}};

template <int count>
int casesOf(const Integers (&list)[count], const Integers** cases) {
  *cases = list;
  return count;
}

}  // namespace

int integerCasesFor(const FunctionFacts& function, const Integers** cases) {
  switch (function.integerCount) {
    case 0:
      return casesOf(kNoIntegers, cases);
    case 1:
      return casesOf(kShifts, cases);
    default:
      return casesOf(kMargins, cases);
  }
}

// The worked values of each function, the integers as scripts give them.
const WorkedValue kWorkedValues[] = {
    {nullptr, "Sign", {0x00}, {}, 0x80},
    {nullptr, "Sign", {0x10}, {}, 0x90},
    {nullptr, "Sign", {0x7F}, {}, 0xFF},
    {nullptr, "Sign", {0x80}, {}, 0x00},
    {nullptr, "Sign", {0x81}, {}, 0x01},
    {nullptr, "Sign", {0xEB}, {}, 0x6B},
    {nullptr, "Sign", {0xFF}, {}, 0x7F},
    {nullptr, "Unsign", {0x80}, {}, 0x00},
    {nullptr, "Unsign", {0xFF}, {}, 0x7F},
    {nullptr, "Unsign", {0x00}, {}, 0x80},
    {nullptr, "Unsign", {0x01}, {}, 0x81},

    {nullptr, "SubtractAndSign", {255, 0}, {}, 0x7F},
    {nullptr, "SubtractAndSign", {0, 255}, {}, 0x80},
    {nullptr, "SubtractAndSign", {200, 100}, {}, 0x64},
    {nullptr, "SubtractAndSign", {100, 200}, {}, 0x9C},
    {nullptr, "SubtractAndSign", {128, 127}, {}, 0x01},
    {nullptr, "SubtractAndSign", {127, 128}, {}, 0xFF},
    {nullptr, "SubtractAndSign", {227, 100}, {}, 0x7F},
    {nullptr, "SubtractAndSign", {228, 100}, {}, 0x7F},
    {nullptr, "SubtractAndSign", {100, 228}, {}, 0x80},
    {nullptr, "SubtractAndSign", {100, 229}, {}, 0x80},
    {nullptr, "SubtractAndSign", {77, 77}, {}, 0x00},
    // Its offset-128 form: clamp(a - b + 128, 0, 255).
    {"Unsign", "SubtractAndSign", {255, 0}, {}, 255},
    {"Unsign", "SubtractAndSign", {0, 255}, {}, 0},
    {"Unsign", "SubtractAndSign", {200, 100}, {}, 228},
    {"Unsign", "SubtractAndSign", {100, 200}, {}, 28},
    {"Unsign", "SubtractAndSign", {128, 127}, {}, 129},
    {"Unsign", "SubtractAndSign", {127, 128}, {}, 127},
    {"Unsign", "SubtractAndSign", {227, 100}, {}, 255},
    {"Unsign", "SubtractAndSign", {228, 100}, {}, 255},
    {"Unsign", "SubtractAndSign", {100, 228}, {}, 0},
    {"Unsign", "SubtractAndSign", {100, 229}, {}, 0},
    {"Unsign", "SubtractAndSign", {77, 77}, {}, 128},

    // Clips s and limit; the shift.
    {nullptr, "ShiftedMinimum", {100, 200}, {{20}}, 120},
    {nullptr, "ShiftedMinimum", {100, 110}, {{20}}, 110},
    {nullptr, "ShiftedMinimum", {100, 110}, {{10}}, 110},
    {nullptr, "ShiftedMinimum", {250, 255}, {{20}}, 255},
    {nullptr, "ShiftedMinimum", {250, 240}, {{20}}, 240},
    {nullptr, "ShiftedMinimum", {40, 30}, {{0}}, 30},
    {nullptr, "ShiftedMinimum", {0, 17}, {{255}}, 17},
    {nullptr, "ShiftedMinimum", {100, 200}, {{300}}, 144},  // 300 is 44
    {nullptr, "ShiftedMinimum", {100, 17}, {{-1}}, 17},     // -1 is 255
    {nullptr, "ShiftedMinimum", {10, 250}, {{-20}}, 246},   // a rise by 236
    {nullptr, "ShiftedMinimum", {40, 30}, {{256}}, 30},     // 256 is 0
    {nullptr, "ShiftedMinimum", {0, 200}, {{-200}}, 56},

    // Clips s, upper, lower; the upper and lower margins.
    {nullptr, "Clamp", {100, 90, 60}, {{5, 5}}, 95},
    {nullptr, "Clamp", {70, 90, 60}, {{5, 5}}, 70},
    {nullptr, "Clamp", {40, 90, 60}, {{5, 5}}, 55},
    {nullptr, "Clamp", {100, 50, 80}, {{0, 0}}, 80},  // the bounds cross
    {nullptr, "Clamp", {10, 50, 80}, {{0, 0}}, 80},
    {nullptr, "Clamp", {255, 250, 3}, {{10, 10}}, 255},  // no wrap to 4
    {nullptr, "Clamp", {0, 250, 3}, {{10, 10}}, 0},      // no wrap to 249
    {nullptr, "Clamp", {7, 0, 255}, {{-1, -1}}, 7},      // no bound at all
    {nullptr, "Clamp", {100, 90, 60}, {{256, 256}}, 90},
    {nullptr, "Clamp", {255, 0, 0}, {{-5, 0}}, 251},  // -5 is 251
    {nullptr, "Clamp", {0, 255, 255}, {{0, 300}}, 211},
    {nullptr, "Clamp", {200, 100, 50}, {{512, -256}}, 100},

    {nullptr, "SimpleAverage", {0, 0}, {}, 0},
    {nullptr, "SimpleAverage", {0, 1}, {}, 1},
    {nullptr, "SimpleAverage", {1, 2}, {}, 2},
    {nullptr, "SimpleAverage", {3, 4}, {}, 4},
    {nullptr, "SimpleAverage", {10, 13}, {}, 12},
    {nullptr, "SimpleAverage", {0, 255}, {}, 128},
    {nullptr, "SimpleAverage", {254, 255}, {}, 255},
    {nullptr, "SimpleAverage", {255, 255}, {}, 255},
};
const int kWorkedValueCount = sizeof kWorkedValues / sizeof kWorkedValues[0];

namespace {

constexpr Argument source(int index) { return Argument{Argument::source, index}; }
constexpr Argument result(int call) { return Argument{Argument::result, call}; }
constexpr Argument integer(int value) { return Argument{Argument::integer, value}; }

uint8_t firstSource(const uint8_t* s) { return s[0]; }
uint8_t secondSource(const uint8_t* s) { return s[1]; }
uint8_t thirdSource(const uint8_t* s) { return s[2]; }
uint8_t zero(const uint8_t*) { return 0; }
uint8_t offsetZero(const uint8_t*) { return 128; }
uint8_t offsetDifference(const uint8_t* s) {
  const int value = s[0] - s[1] + 128;
  return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}
uint8_t minimum(const uint8_t* s) { return s[0] < s[1] ? s[0] : s[1]; }
uint8_t average(const uint8_t* s) { return formula::simpleAverage(s[0], s[1]); }
uint8_t mixture(const uint8_t* s) {
  return formula::clamp(formula::sign(s[0]), formula::simpleAverage(s[0], s[1]), 2,
                        formula::shiftedMinimum(s[1], 3, s[0]), 4);
}

}  // namespace

const Expression kExpressions[] = {
    {"Sign(Sign(a)) is a", 1, 2, {{"Sign", 1, {source(0)}}, {"Sign", 1, {result(0)}}}, firstSource},
    {"Unsign(Sign(a)) is a",
     1,
     2,
     {{"Sign", 1, {source(0)}}, {"Unsign", 1, {result(0)}}},
     firstSource},
    {"Sign(Unsign(a)) is a",
     1,
     2,
     {{"Unsign", 1, {source(0)}}, {"Sign", 1, {result(0)}}},
     firstSource},
    {"SubtractAndSign(a, a) is 0", 1, 1, {{"SubtractAndSign", 2, {source(0), source(0)}}}, zero},
    {"Unsign(SubtractAndSign(a, a)) is 128",
     1,
     2,
     {{"SubtractAndSign", 2, {source(0), source(0)}}, {"Unsign", 1, {result(0)}}},
     offsetZero},
    {"Unsign(SubtractAndSign(a, b)) is clamp(a - b + 128, 0, 255)",
     2,
     2,
     {{"SubtractAndSign", 2, {source(0), source(1)}}, {"Unsign", 1, {result(0)}}},
     offsetDifference},
    {"ShiftedMinimum(a, 37, a) is a",
     1,
     1,
     {{"ShiftedMinimum", 3, {source(0), integer(37), source(0)}}},
     firstSource},
    {"ShiftedMinimum(a, 0, b) is min(a, b)",
     2,
     1,
     {{"ShiftedMinimum", 3, {source(0), integer(0), source(1)}}},
     minimum},
    {"ShiftedMinimum(a, -1, b) is b",
     2,
     1,
     {{"ShiftedMinimum", 3, {source(0), integer(-1), source(1)}}},
     secondSource},
    {"Clamp(a, a, a, 0, 0) is a",
     1,
     1,
     {{"Clamp", 5, {source(0), source(0), source(0), integer(0), integer(0)}}},
     firstSource},
    {"Clamp(a, b, c, -1, -1) is a",
     3,
     1,
     {{"Clamp", 5, {source(0), source(1), source(2), integer(-1), integer(-1)}}},
     firstSource},
    {"Clamp(a, SubtractAndSign(b, b), c, 0, 0) is c: bounds crossed everywhere",
     3,
     2,
     {{"SubtractAndSign", 2, {source(1), source(1)}},
      {"Clamp", 5, {source(0), result(0), source(2), integer(0), integer(0)}}},
     thirdSource},
    {"SimpleAverage(a, a) is a", 1, 1, {{"SimpleAverage", 2, {source(0), source(0)}}}, firstSource},
    {"SimpleAverage(b, a) is SimpleAverage(a, b)",
     2,
     1,
     {{"SimpleAverage", 2, {source(1), source(0)}}},
     average},
    {"Clamp(Sign(a), SimpleAverage(a, b), ShiftedMinimum(b, 3, a), 2, 4)",
     2,
     4,
     {{"Sign", 1, {source(0)}},
      {"SimpleAverage", 2, {source(0), source(1)}},
      {"ShiftedMinimum", 3, {source(1), integer(3), source(0)}},
      {"Clamp", 5, {result(0), result(1), result(2), integer(2), integer(4)}}},
     mixture},
};
const int kExpressionCount = sizeof kExpressions / sizeof kExpressions[0];

int checkSituationsFor(const FunctionFacts& function, CheckSituation* situations) {
  const ClipShape good = {128, 4, kYv12};
  const int withoutItsFlag = kAllCpuFlags & ~function.cpuFlag;
  int count = 0;
  // Every clip of the right shape but the first, which is given.
  auto add = [&](const char* role, const char* what, ClipShape first, int cpuFlags,
                 int message) -> CheckSituation& {
    CheckSituation& situation = situations[count++];
    situation.role = role;
    situation.what = what;
    situation.clips[0] = first;
    for (int i = 1; i < kMaxClips; ++i) situation.clips[i] = good;
    situation.cpuFlags = cpuFlags;
    situation.message = message;
    return situation;
  };

  add(nullptr, "first clip YUY2", {128, 4, kYuy2}, kAllCpuFlags, kNotYv12);
  add(nullptr, "first clip RGB24", {128, 4, kBgr24}, kAllCpuFlags, kNotYv12);
  add(nullptr, "first clip RGB32, narrow, its CPU flag missing", {64, 4, kBgr32}, withoutItsFlag,
      kNotYv12);
  add(nullptr, "first clip 1920 wide with the YV12 bits but not YV12", {1920, 4, kYv12BitsOnly},
      kAllCpuFlags, kTooNarrow);
  CheckSituation& allNarrow =
      add(nullptr, "every clip 126 wide", {126, 4, kYv12}, kAllCpuFlags, kTooNarrow);
  for (int i = 1; i < kMaxClips; ++i) allNarrow.clips[i] = {126, 4, kYv12};
  add(nullptr, "first clip 126 wide, its CPU flag missing", {126, 4, kYv12}, withoutItsFlag,
      kTooNarrow);
  add(nullptr, "its CPU flag missing", good, withoutItsFlag, kMissingCpu);
  add(nullptr, "no CPU flag at all", good, 0, kMissingCpu);
  add(nullptr, "first clip 128 wide", good, kAllCpuFlags, kCreated);
  add(nullptr, "first clip I420", {128, 4, kI420}, kAllCpuFlags, kCreated);
  add(nullptr, "the host reports its CPU flag alone", good, function.cpuFlag, kCreated);
  if (function.clipCount > 1) {
    add(nullptr, "its CPU flag missing, widths differ", good, withoutItsFlag, kMissingCpu)
        .clips[1] = {130, 4, kYv12};
    CheckSituation& otherTypes =
        add(nullptr, "extra clips of other pixel types, same size", good, kAllCpuFlags, kCreated);
    otherTypes.clips[1] = {128, 4, kYuy2};
    otherTypes.clips[2] = {128, 4, kBgr32};
  }
  for (int extra = 1; extra < function.clipCount; ++extra) {
    const char* role = function.clipRoles[extra];
    add(role, " clip narrower", good, kAllCpuFlags, kWidthsDiffer).clips[extra] = {126, 4, kYv12};
    add(role, " clip taller", good, kAllCpuFlags, kHeightsDiffer).clips[extra] = {128, 6, kYv12};
    add(role, " clip differs in both", good, kAllCpuFlags, kWidthsDiffer).clips[extra] = {130, 6,
                                                                                          kYv12};
  }
  if (function.clipCount > 2) {
    // The checks stop at the first failure, clip by clip.
    CheckSituation& both =
        add(nullptr, "second clip taller, third clip narrower", good, kAllCpuFlags, kHeightsDiffer);
    both.clips[1] = {128, 6, kYv12};
    both.clips[2] = {126, 4, kYv12};
  }
  return count;
}

}  // namespace quorvant::test
