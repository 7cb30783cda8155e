/*
 * Holds the suite's case tables: frame geometries, the CPU flag sets of the hosts, integer
 * argument cases, worked values at 8 bits and at 10 and 16 bits, expressions of several calls with
 * per-sample references, and the check situations (clip shapes, CPU flags, expected message) that
 * each entry's driver feeds to a function's argument checks. integerCasesFor hands out pointers to
 * static arrays. depthIntegerCasesFor and the situation builders fill the caller's arrays up to
 * fixed capacities and answer how many they filled.
 */
#include "conformance/case_list.h"

namespace quorvant::test {

// Each entry gives the width, the rows and the pitch. The width 130 is used with pitches above, at
// and below its rounding to 16, so that the rows other than the last take each case of
// alignedWidth.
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
// Counts the leading entries of kGeometries: the four that are 130 pixels wide or less.
const int kShortGeometryCount = 4;

// Only the 256 by 256 geometry qualifies; the pitch is not looked at.
bool coversEveryPair(const Geometry& geometry) {
  return geometry.width == 256 && geometry.height == 256;
}

// Only in the 256 by 256 geometry, whose entry is marked as covering every pair of bytes, do the
// first two clips take the column and row patterns. Any third clip there, and every clip of the
// other geometries, is hashed.
LumaPattern lumaPatternFor(const Geometry& geometry, int clipIndex) {
  if (!coversEveryPair(geometry)) return LumaPattern::hashed;
  if (clipIndex == 0) return LumaPattern::column;
  return clipIndex == 1 ? LumaPattern::row : LumaPattern::hashed;
}

// Two hosts to run cases under: one reports only the MMX, integer SSE and SSE flags plus
// kCpuOwnFlags, the other kAllCpuFlags. The text is each host's label.
const HostFlags kHostFlags[2] = {{kCpuMmx | kCpuIntegerSse | kCpuSse | kCpuOwnFlags, "MMX host"},
                                 {kAllCpuFlags, "host of every flag"}};

namespace {

// One case, so that a function without integers still runs once.
const Integers kNoIntegers[] = {{{0, 0}}};
// Shifts as a script may give them, many of them outside 0..255. The worked values take a shift
// modulo 256, so 300 acts as 44, -1 as 255, -20 as 236 and 256 as 0.
const Integers kShifts[] = {{{20, 0}},  {{0, 0}},   {{300, 0}},  {{-1, 0}},
                            {{-20, 0}}, {{256, 0}}, {{-200, 0}}, {{255, 0}}};
// Pairs of upper and lower margins, also reduced modulo 256 in the worked values: 256, 512 and
// -256 act as 0, -1 as 255 and 300 as 44.
const Integers kMargins[] = {{{5, 10}},  {{0, 0}},    {{256, -1}},  {{-1, 256}},
                             {{-1, -1}}, {{-5, 300}}, {{512, -256}}};

// Deduces the length from the array's type, so a count cannot drift from its list. The pointer
// handed out is to the static array itself.
template <int count>
int casesOf(const Integers (&list)[count], const Integers** cases) {
  *cases = list;
  return count;
}

}  // namespace

// Chooses by how many integers the function takes: none gets the single case, one gets the shifts,
// and two or more get the margin pairs.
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
// At 8 bits the worked values follow these rules. Sign and Unsign flip the top bit (0x10 gives
// 0x90, 0xEB gives 0x6B). SubtractAndSign gives a - b clamped to -128..127 as a two's-complement
// byte: 100 - 200 is -100, or 0x9C, and 228 - 100 stops at 0x7F. Unsign turns that into the offset
// form, so 200 and 100 give 0x64, then 228. SimpleAverage rounds half up, (a + b + 1) / 2, so 10
// and 13 give 12.
const int kWorkedValueCount = sizeof kWorkedValues / sizeof kWorkedValues[0];

namespace {

// Arguments of an expression's call: a source clip by index, the output of an earlier call of the
// same expression by its position, or an integer by its value.
constexpr Argument source(int index) { return Argument{Argument::source, index}; }
constexpr Argument result(int call) { return Argument{Argument::result, call}; }
constexpr Argument integer(int value) { return Argument{Argument::integer, value}; }

// Per-sample references for the expressions. Each one gets the sources' samples at one position,
// s[i] for source i, and answers the expected output byte.
uint8_t firstSource(const uint8_t* s) { return s[0]; }
uint8_t secondSource(const uint8_t* s) { return s[1]; }
uint8_t thirdSource(const uint8_t* s) { return s[2]; }
uint8_t zero(const uint8_t*) { return 0; }
uint8_t offsetZero(const uint8_t*) { return 128; }
// 200 and 100 give 228. 0 and 255 give -127, which is floored to 0.
uint8_t offsetDifference(const uint8_t* s) {
  const int value = s[0] - s[1] + 128;
  return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}
// The worked values give ShiftedMinimum(s, shift, limit) as follows: the shift is taken modulo the
// range and added to s without wrapping, the smaller of that sum and limit is kept, and the result
// is capped at the maximum. So 100, 200 with shift 300 gives 100 + 44 = 144. At 10 bits, 1500 and
// 2000 with shift 0 give 1500, which is capped to 1023.
uint8_t minimum(const uint8_t* s) { return s[0] < s[1] ? s[0] : s[1]; }
uint8_t average(const uint8_t* s) { return formula::simpleAverage(s[0], s[1]); }
// The worked values give Clamp(s, upper, lower, upperMargin, lowerMargin) as follows: the margins
// are taken modulo the range, upper + upperMargin is capped at the maximum and lower - lowerMargin
// floored at 0. s is limited by the upper bound first and then raised to the lower one, so crossed
// bounds give the lower: 100 with bounds 50 and 80 gives 80. mixture passes the integers 2 and 4
// in the formula's own argument order.
uint8_t mixture(const uint8_t* s) {
  return formula::clamp(formula::sign(s[0]), formula::simpleAverage(s[0], s[1]), 2,
                        formula::shiftedMinimum(s[1], 3, s[0]), 4);
}

}  // namespace

// Each expression gives its law, how many sources and how many calls it uses, the calls in order
// (each a function, its argument count and its arguments), and then its reference. Each result(i)
// here names an earlier call.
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

namespace {

// Appends check situations to a list: the first clip as given, every other
// clip of the shape given for them all.
class SituationList {
 public:
  // Fills a caller's array of fixed capacity. Each situation added copies the first shape into
  // clip 0 and the shared shape into every other slot up to kMaxClips, whatever the function's
  // clip count, so callers then overwrite single slots.
  SituationList(CheckSituation* situations, int capacity) : list(situations), room(capacity) {}

  CheckSituation& add(const char* role, const char* what, ClipShape first, ClipShape others,
                      int cpuFlags, int message) {
    // Once the array is full, count stays at the room and each further situation is written over
    // the same spare record, so callers can still set its fields without writing past the array.
    CheckSituation& situation = count < room ? list[count++] : spare;
    situation.role = role;
    situation.what = what;
    situation.clips[0] = first;
    for (int i = 1; i < kMaxClips; ++i) situation.clips[i] = others;
    situation.cpuFlags = cpuFlags;
    situation.message = message;
    return situation;
  }
  int size() const { return count; }

 private:
  CheckSituation* list;
  int room;
  int count = 0;
  CheckSituation spare = {};  // what does not fit; a driver sees the count reach the room
};

enum class Entry { version2, cInterface };

// The situations that both entries check, each with the message of `entry`.
void commonSituations(const FunctionFacts& function, Entry entry, SituationList& list) {
  // The situations encode the order of the entry's checks. The first clip's type comes before its
  // width: a narrow RGB32 clip without the flag is refused for its type. Width comes before the
  // CPU flag: 126 wide without the flag is too narrow. The flag comes before the extra clips. 128
  // wide is accepted and 126 is too narrow.
  const ClipShape good = {128, 4, kYv12};
  const bool version2 = entry == Entry::version2;
  // The needed flag differs by entry: the facts' cpuFlag for the version-2 entry, cEntryCpuFlag
  // for the C entry. withoutItsFlag clears only that flag from all of them.
  const int itsFlag = version2 ? function.cpuFlag : cEntryCpuFlag(function);
  const int withoutItsFlag = kAllCpuFlags & ~itsFlag;
  // The same faults get each entry's own message: a wrong type is kNotYv12 or kNotPlanarYuvOrY,
  // and a missing flag is kMissingCpu or cEntryMissingCpu().
  const int refused = version2 ? kNotYv12 : kNotPlanarYuvOrY;
  const int missingCpu = version2 ? kMissingCpu : cEntryMissingCpu();
  // Every clip of the right shape but the first, which is given.
  auto add = [&](const char* role, const char* what, ClipShape first, int cpuFlags,
                 int message) -> CheckSituation& {
    return list.add(role, what, first, good, cpuFlags, message);
  };

  add(nullptr, "first clip YUY2", {128, 4, kYuy2}, kAllCpuFlags, refused);
  add(nullptr, "first clip RGB24", {128, 4, kBgr24}, kAllCpuFlags, refused);
  add(nullptr, "first clip RGB32, narrow, its CPU flag missing", {64, 4, kBgr32}, withoutItsFlag,
      refused);
  // The version-2 entry's classic test lets the YV12 bits pass; the C entry
  // refuses a type that names both plane orders.
  add(nullptr, "first clip 1920 wide with the YV12 bits but not YV12", {1920, 4, kYv12BitsOnly},
      kAllCpuFlags, entry == Entry::version2 ? kTooNarrow : kNotPlanarYuvOrY);
  // Every clip is made 126 wide, so no extra clip differs in width from the first and only the
  // narrowness can fail.
  CheckSituation& allNarrow =
      add(nullptr, "every clip 126 wide", {126, 4, kYv12}, kAllCpuFlags, kTooNarrow);
  for (int i = 1; i < kMaxClips; ++i) allNarrow.clips[i] = {126, 4, kYv12};
  add(nullptr, "first clip 126 wide, its CPU flag missing", {126, 4, kYv12}, withoutItsFlag,
      kTooNarrow);
  add(nullptr, "its CPU flag missing", good, withoutItsFlag, missingCpu);
  add(nullptr, "no CPU flag at all", good, 0, missingCpu);
  // The accepted cases: the narrowest width, I420 beside YV12, and a host that reports the needed
  // flag and nothing else.
  add(nullptr, "first clip 128 wide", good, kAllCpuFlags, kCreated);
  add(nullptr, "first clip I420", {128, 4, kI420}, kAllCpuFlags, kCreated);
  add(nullptr, "the host reports its CPU flag alone", good, itsFlag, kCreated);
  if (function.clipCount > 1) {
    // The second clip is 130 wide here, yet the missing flag is expected, because that check comes
    // before the extra clips are compared.
    add(nullptr, "its CPU flag missing, widths differ", good, withoutItsFlag, missingCpu)
        .clips[1] = {130, 4, kYv12};
    CheckSituation& otherTypes =
        add(nullptr, "extra clips of other pixel types, same size", good, kAllCpuFlags, kCreated);
    // Extra clips of YUY2 and RGB32 with the first clip's size still give kCreated: only their
    // sizes are compared here.
    otherTypes.clips[1] = {128, 4, kYuy2};
    otherTypes.clips[2] = {128, 4, kBgr32};
  }
  // For each extra clip in turn, its role prefixes the text. A clip that differs in both width and
  // height is expected to report the width, so widths are compared before heights.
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
    // The second clip's height is expected to be reported rather than the third clip's width, even
    // though widths come before heights within one clip.
    both.clips[1] = {128, 6, kYv12};
    both.clips[2] = {126, 4, kYv12};
  }
}

// The pixel type of the format with this name in the facts' table.
int typeOf(const char* format) { return pixelFormatNamed(format)->pixelType; }

}  // namespace

// The version-2 entry gets only the common situations, up to kMaxCheckSituations.
int checkSituationsFor(const FunctionFacts& function, CheckSituation* situations) {
  SituationList list(situations, kMaxCheckSituations);
  commonSituations(function, Entry::version2, list);
  return list.size();
}

// The C entry gets the common situations with its own messages, then those of depths and pixel
// types, all in one list of capacity kMaxCEntryCheckSituations.
int cEntryCheckSituationsFor(const FunctionFacts& function, CheckSituation* situations) {
  SituationList list(situations, kMaxCEntryCheckSituations);
  commonSituations(function, Entry::cInterface, list);
  const int all = kAllCpuFlags;
  const int withoutItsFlag = kAllCpuFlags & ~cEntryCpuFlag(function);
  const int p10 = typeOf("YUV420P10");
  const int p16 = typeOf("YUV420P16");

  // Every pixel type of the facts as the first clip, the others alike.
  for (int f = 0; f < kPixelFormatCount; ++f) {
    const PixelFormat& format = kPixelFormats[f];
    const ClipShape shape = {128, 4, format.pixelType};
    // A format with a nonzero bits field is expected to be accepted, and any other refused. Every
    // clip has the same shape, so no size or depth differs.
    list.add(format.name, " as every clip", shape, shape, all,
             format.bits ? kCreated : kNotPlanarYuvOrY);
  }
  // The type first, then the width (in pixels, whatever a sample's size),
  // then the CPU flag, then the extra clips.
  list.add("YUV420PS", " first clip, narrow, its CPU flag missing, extra clips 8-bit",
           {64, 4, typeOf("YUV420PS")}, {128, 4, kYv12}, withoutItsFlag, kNotPlanarYuvOrY);
  // Width is counted in pixels: 127 16-bit samples fill 254 bytes yet are too narrow, and 64
  // 10-bit samples filling 128 bytes are too narrow as well.
  list.add("Y16", " every clip 127 wide (254 bytes a row)", {127, 4, typeOf("Y16")},
           {127, 4, typeOf("Y16")}, all, kTooNarrow);
  list.add("Y10", " every clip 64 wide (128 bytes a row)", {64, 4, typeOf("Y10")},
           {64, 4, typeOf("Y10")}, all, kTooNarrow);
  // Width is checked before the flag and before the extra clips' depth, so this case reports too
  // narrow. The next case, 128 wide, reports the missing flag ahead of the depth mismatch.
  list.add("YUV444P16", " first clip 126 wide, its CPU flag missing, extra clips 8-bit",
           {126, 4, typeOf("YUV444P16")}, {128, 4, kYv12}, withoutItsFlag, kTooNarrow);
  list.add("YUV420P10", " first clip, its CPU flag missing, extra clips 8-bit", {128, 4, p10},
           {128, 4, kYv12}, withoutItsFlag, cEntryMissingCpu());
  list.add("YUV420P10", " every clip, the host reports its CPU flag alone", {128, 4, p10},
           {128, 4, p10}, cEntryCpuFlag(function), kCreated);

  // Each extra clip's depth, after its width and height; nothing else of it
  // counts. A sample-bits field that the C entry does not know (float, an
  // unused value) is another depth.
  struct ExtraClip {
    const char* what;
    int first;
    ClipShape extra;
    int message;
  };
  // Extra clips against a first clip of the given type. Any other depth, a float type or an
  // unknown sample-bits value differs. The same depth with another layout, alpha, planar RGB or
  // greyscale is accepted. A size fault is reported before a depth fault.
  const ExtraClip extras[] = {
      {" clip YV12, the first YUV420P10", p10, {128, 4, kYv12}, kDepthsDiffer},
      {" clip YUV420P16, the first YUV420P10", p10, {128, 4, p16}, kDepthsDiffer},
      {" clip YUV420P10, the first YV12", kYv12, {128, 4, p10}, kDepthsDiffer},
      {" clip Y8, the first Y16", typeOf("Y16"), {128, 4, typeOf("Y8")}, kDepthsDiffer},
      {" clip YUV420PS, the first YUV420P16", p16, {128, 4, typeOf("YUV420PS")}, kDepthsDiffer},
      {" clip of sample bits 3, the first YV12",
       kYv12,
       {128, 4, typeOf("YV12 sample bits 3")},
       kDepthsDiffer},
      {" clip Y10, the first YUV420P10", p10, {128, 4, typeOf("Y10")}, kCreated},
      {" clip YUVA420P10, the first YUV444P10",
       typeOf("YUV444P10"),
       {128, 4, typeOf("YUVA420P10")},
       kCreated},
      {" clip RGBP16, the first YUV420P16", p16, {128, 4, typeOf("RGBP16")}, kCreated},
      {" clip RGBP, the first Y8", typeOf("Y8"), {128, 4, typeOf("RGBP")}, kCreated},
      {" clip 10-bit and narrower, the first 16-bit", p16, {126, 4, p10}, kWidthsDiffer},
      {" clip 8-bit and taller, the first 10-bit", p10, {128, 6, kYv12}, kHeightsDiffer},
  };
  for (int extra = 1; extra < function.clipCount; ++extra) {
    for (const ExtraClip& e : extras) {
      // Every clip takes the first clip's shape, and then only the extra clip under test is
      // replaced, once for each extra clip of the function.
      const ClipShape first = {128, 4, e.first};
      list.add(function.clipRoles[extra], e.what, first, first, all, e.message).clips[extra] =
          e.extra;
    }
  }
  if (function.clipCount > 2) {
    // Clip by clip: the second clip's depth before the third clip's width.
    CheckSituation& depthFirst =
        list.add(nullptr, "second clip 8-bit, third clip narrower, the first 10-bit", {128, 4, p10},
                 {128, 4, p10}, all, kDepthsDiffer);
    // The whole second clip, depth included, is checked before the third. Here the 8-bit second
    // clip reports differing depths though the third is narrower; in the next case the taller
    // second clip is reported ahead of the third clip's 16 bits.
    depthFirst.clips[1] = {128, 4, kYv12};
    depthFirst.clips[2] = {126, 4, p10};
    CheckSituation& heightFirst =
        list.add(nullptr, "second clip taller, third clip 16-bit, the first 10-bit", {128, 4, p10},
                 {128, 4, p10}, all, kHeightsDiffer);
    heightFirst.clips[1] = {128, 6, p10};
    heightFirst.clips[2] = {128, 4, p16};
  }
  return list.size();
}

// --- every depth ---

const Geometry kDepthGeometries[] = {
    {128, 4, 128},    // the narrowest accepted, pitch without slack
    {130, 3, 144},    // rows other than the last reach past the row width
    {130, 1, 144},    // a single row: the last
    {130, 3, 136},    // pitch at the row width rounded up
    {130, 2, 130},    // pitch equal to the row width
    {131, 5, 160},    // an odd width and height: chroma rounded down
    {1920, 2, 1920},  // a common width
};
// A shorter set of geometries of the same kinds for the depth cases, with one odd width and one
// odd height added.
const int kDepthGeometryCount = sizeof kDepthGeometries / sizeof kDepthGeometries[0];

// The formats the C entry's depth cases run, each with a sample range. YUV420P10 runs twice, the
// second time with anyTwoBytes, so its samples are not kept within 10 bits.
const DepthFormatCase kCEntryDepthFormats[] = {
    {"YV12", SampleRange::withinDepth},      {"YV24", SampleRange::withinDepth},
    {"YV411", SampleRange::withinDepth},     {"Y8", SampleRange::withinDepth},
    {"YUVA420", SampleRange::withinDepth},   {"YUV420P10", SampleRange::withinDepth},
    {"YUV420P10", SampleRange::anyTwoBytes}, {"YUV422P10", SampleRange::withinDepth},
    {"Y10", SampleRange::withinDepth},       {"YUVA420P10", SampleRange::withinDepth},
    {"Y12", SampleRange::withinDepth},       {"YUV420P14", SampleRange::withinDepth},
    {"YUV420P16", SampleRange::withinDepth}, {"YUV444P16", SampleRange::withinDepth},
    {"Y16", SampleRange::withinDepth},       {"YUVA444P16", SampleRange::withinDepth},
};
const int kCEntryDepthFormatCount = sizeof kCEntryDepthFormats / sizeof kCEntryDepthFormats[0];

// Layouts of the VapourSynth formats used: the name, the bits and whether the format is grey. The
// last two numbers follow the chroma in each name: 1 1 for 420, 1 0 for 422, 0 0 for 444 and grey,
// 2 2 for 410.
const SampleLayout kVapourSynthLayouts[] = {
    {"YUV420P8", 8, false, 1, 1},   {"GRAY8", 8, true, 0, 0},       {"YUV420P9", 9, false, 1, 1},
    {"YUV422P10", 10, false, 1, 0}, {"GRAY10", 10, true, 0, 0},     {"YUV444P12", 12, false, 0, 0},
    {"YUV410P14", 14, false, 2, 2}, {"YUV420P16", 16, false, 1, 1}, {"GRAY16", 16, true, 0, 0},
};
const int kVapourSynthLayoutCount = sizeof kVapourSynthLayouts / sizeof kVapourSynthLayouts[0];

const SampleLayout* vapourSynthLayoutNamed(const char* name) {
  return rowNamed(kVapourSynthLayouts, name);
}

// YUV422P10 runs twice, the second time with samples over any two bytes.
const DepthFormatCase kVapourSynthDepthFormats[] = {
    {"YUV420P8", SampleRange::withinDepth},  {"YUV420P9", SampleRange::withinDepth},
    {"YUV422P10", SampleRange::withinDepth}, {"YUV422P10", SampleRange::anyTwoBytes},
    {"GRAY10", SampleRange::withinDepth},    {"YUV444P12", SampleRange::withinDepth},
    {"YUV410P14", SampleRange::withinDepth}, {"YUV420P16", SampleRange::withinDepth},
    {"GRAY16", SampleRange::withinDepth},
};
const int kVapourSynthDepthFormatCount =
    sizeof kVapourSynthDepthFormats / sizeof kVapourSynthDepthFormats[0];

namespace {

// The depth lists are built on the stack from the range, so they are copied into the caller's
// array rather than handed out by pointer. The assertion keeps each list within
// kMaxDepthIntegerCases at compile time.
template <int count>
int copyCases(const Integers (&list)[count], Integers* cases) {
  static_assert(count <= kMaxDepthIntegerCases, "too many integer cases");
  for (int i = 0; i < count; ++i) cases[i] = list[i];
  return count;
}

}  // namespace

// Integers at the edges of a depth of `bits`. At 10 bits the range is 1024, so the shifts include
// 1023, 1024, 1025, -1024, 3079 and -1029, and the margins include pairs such as (1024, -1) and
// (-1021, 3072). The worked values take them modulo the range.
int depthIntegerCasesFor(const FunctionFacts& function, int bits, Integers* cases) {
  const int range = 1 << bits;
  const int maximum = range - 1;
  const Integers none[] = {{{0, 0}}};
  const Integers shifts[] = {
      {{20, 0}}, {{0, 0}},      {{maximum, 0}}, {{range, 0}},         {{range + 1, 0}},
      {{-1, 0}}, {{-range, 0}}, {{300, 0}},     {{3 * range + 7, 0}}, {{-range - 5, 0}}};
  const Integers margins[] = {{{5, 10}},
                              {{0, 0}},
                              {{range, -1}},
                              {{-1, range}},
                              {{maximum, range + 1}},
                              {{256, 300}},
                              {{-range + 3, 3 * range}},
                              {{-5, 2 * range + 300}}};
  switch (function.integerCount) {
    case 0:
      return copyCases(none, cases);
    case 1:
      return copyCases(shifts, cases);
    default:
      return copyCases(margins, cases);
  }
}

// Worked values at 10 and 16 bits, the integers as scripts give them.
const DepthWorkedValue kDepthWorkedValues[] = {
    {10, nullptr, "Sign", {0}, {}, 512},
    {10, nullptr, "Sign", {100}, {}, 612},
    {10, nullptr, "Sign", {511}, {}, 1023},
    {10, nullptr, "Sign", {512}, {}, 0},
    {10, nullptr, "Sign", {1023}, {}, 511},
    {10, nullptr, "Unsign", {0}, {}, 512},
    {10, nullptr, "Unsign", {1023}, {}, 511},
    {10, nullptr, "SubtractAndSign", {1023, 0}, {}, 511},
    {10, nullptr, "SubtractAndSign", {0, 1023}, {}, 512},
    {10, nullptr, "SubtractAndSign", {600, 100}, {}, 500},
    {10, nullptr, "SubtractAndSign", {100, 600}, {}, 524},
    {10, nullptr, "SubtractAndSign", {512, 511}, {}, 1},
    {10, nullptr, "SubtractAndSign", {511, 512}, {}, 1023},
    {10, nullptr, "SubtractAndSign", {611, 100}, {}, 511},
    {10, nullptr, "SubtractAndSign", {612, 100}, {}, 511},
    {10, nullptr, "SubtractAndSign", {100, 612}, {}, 512},
    {10, nullptr, "SubtractAndSign", {100, 613}, {}, 512},
    {10, "Unsign", "SubtractAndSign", {1023, 0}, {}, 1023},
    {10, "Unsign", "SubtractAndSign", {0, 1023}, {}, 0},
    {10, "Unsign", "SubtractAndSign", {600, 100}, {}, 1012},
    {10, "Unsign", "SubtractAndSign", {100, 600}, {}, 12},
    {10, "Unsign", "SubtractAndSign", {77, 77}, {}, 512},
    {10, nullptr, "ShiftedMinimum", {100, 200}, {{20}}, 120},
    {10, nullptr, "ShiftedMinimum", {1000, 1023}, {{100}}, 1023},
    {10, nullptr, "ShiftedMinimum", {1000, 1010}, {{100}}, 1010},
    {10, nullptr, "ShiftedMinimum", {40, 30}, {{1024}}, 30},
    {10, nullptr, "ShiftedMinimum", {0, 17}, {{-1}}, 17},
    {10, nullptr, "ShiftedMinimum", {0, 1023}, {{-1}}, 1023},
    {10, nullptr, "ShiftedMinimum", {100, 1023}, {{1300}}, 376},
    {10, nullptr, "ShiftedMinimum", {0, 1000}, {{-200}}, 824},
    {10, nullptr, "ShiftedMinimum", {40, 1023}, {{256}}, 296},
    {10, nullptr, "Clamp", {700, 600, 300}, {{5, 5}}, 605},
    {10, nullptr, "Clamp", {400, 600, 300}, {{5, 5}}, 400},
    {10, nullptr, "Clamp", {100, 600, 300}, {{5, 5}}, 295},
    {10, nullptr, "Clamp", {700, 200, 500}, {{0, 0}}, 500},
    {10, nullptr, "Clamp", {1023, 1020, 3}, {{10, 10}}, 1023},
    {10, nullptr, "Clamp", {0, 1020, 3}, {{10, 10}}, 0},
    {10, nullptr, "Clamp", {700, 600, 300}, {{1024, 1024}}, 600},
    {10, nullptr, "Clamp", {7, 0, 1023}, {{-1, -1}}, 7},
    {10, nullptr, "Clamp", {0, 1023, 1023}, {{0, 1300}}, 747},
    {10, nullptr, "SimpleAverage", {0, 1023}, {}, 512},
    {10, nullptr, "SimpleAverage", {1022, 1023}, {}, 1023},
    {10, nullptr, "SimpleAverage", {1, 2}, {}, 2},
    {10, nullptr, "SimpleAverage", {1023, 1023}, {}, 1023},
    // Samples above M give what the formula gives.
    {10, nullptr, "Sign", {1024}, {}, 1536},
    {10, nullptr, "Sign", {65535}, {}, 65023},
    {10, nullptr, "SimpleAverage", {65535, 65535}, {}, 65535},
    {10, nullptr, "SimpleAverage", {1500, 2001}, {}, 1751},
    {10, nullptr, "SubtractAndSign", {2000, 0}, {}, 511},
    {10, nullptr, "SubtractAndSign", {0, 2000}, {}, 512},
    {10, nullptr, "SubtractAndSign", {5000, 4800}, {}, 200},
    {10, nullptr, "SubtractAndSign", {65535, 0}, {}, 511},
    {10, nullptr, "SubtractAndSign", {0, 65535}, {}, 512},
    {10, nullptr, "SubtractAndSign", {40000, 39000}, {}, 511},
    {10, nullptr, "ShiftedMinimum", {1500, 2000}, {{0}}, 1023},
    {10, nullptr, "ShiftedMinimum", {1000, 5000}, {{100}}, 1023},
    {10, nullptr, "ShiftedMinimum", {100, 2000}, {{0}}, 100},
    {10, nullptr, "Clamp", {2000, 1023, 0}, {{0, 0}}, 1023},
    {10, nullptr, "Clamp", {5, 0, 1500}, {{0, 0}}, 1500},
    {10, nullptr, "Clamp", {3000, 2000, 0}, {{0, 0}}, 1023},
    {10, nullptr, "Clamp", {65535, 65535, 65535}, {{1023, 0}}, 65535},

    {16, nullptr, "Sign", {0}, {}, 32768},
    {16, nullptr, "Sign", {65535}, {}, 32767},
    {16, nullptr, "Sign", {32768}, {}, 0},
    {16, nullptr, "Sign", {4660}, {}, 37428},
    {16, nullptr, "Unsign", {32767}, {}, 65535},
    {16, nullptr, "SubtractAndSign", {65535, 0}, {}, 32767},
    {16, nullptr, "SubtractAndSign", {0, 65535}, {}, 32768},
    {16, nullptr, "SubtractAndSign", {40000, 10000}, {}, 30000},
    {16, nullptr, "SubtractAndSign", {10000, 40000}, {}, 35536},
    {16, nullptr, "SubtractAndSign", {32768, 32767}, {}, 1},
    {16, nullptr, "SubtractAndSign", {32767, 32768}, {}, 65535},
    {16, "Unsign", "SubtractAndSign", {65535, 0}, {}, 65535},
    {16, "Unsign", "SubtractAndSign", {10000, 40000}, {}, 2768},
    {16, "Unsign", "SubtractAndSign", {40000, 10000}, {}, 62768},
    {16, nullptr, "ShiftedMinimum", {60000, 65535}, {{10000}}, 65535},
    {16, nullptr, "ShiftedMinimum", {100, 200}, {{20}}, 120},
    {16, nullptr, "ShiftedMinimum", {40, 30}, {{65536}}, 30},
    {16, nullptr, "ShiftedMinimum", {0, 1000}, {{-1}}, 1000},
    {16, nullptr, "ShiftedMinimum", {100, 65535}, {{70000}}, 4564},
    {16, nullptr, "ShiftedMinimum", {40, 65535}, {{256}}, 296},
    {16, nullptr, "Clamp", {50000, 40000, 20000}, {{256, 256}}, 40256},
    {16, nullptr, "Clamp", {10000, 40000, 20000}, {{256, 256}}, 19744},
    {16, nullptr, "Clamp", {65535, 65530, 3}, {{10, 10}}, 65535},
    {16, nullptr, "Clamp", {7, 0, 65535}, {{-1, -1}}, 7},
    {16, nullptr, "Clamp", {50000, 40000, 20000}, {{65536, 65536}}, 40000},
    {16, nullptr, "Clamp", {30000, 20000, 40000}, {{0, 0}}, 40000},
    {16, nullptr, "SimpleAverage", {0, 65535}, {}, 32768},
    {16, nullptr, "SimpleAverage", {65534, 65535}, {}, 65535},
    {16, nullptr, "SimpleAverage", {65535, 65535}, {}, 65535},
    {16, nullptr, "SimpleAverage", {1000, 2001}, {}, 1501},
};
// The depth worked values scale the 8-bit rules. Sign flips the half-range bit: at 10 bits 100
// gives 612 and 1024 gives 1536. SubtractAndSign clamps to -512..511 and keeps negatives as 10-bit
// two's complement, so 100 - 600 gives 524. At 16 bits 10000 - 40000 gives 35536, which Unsign
// turns into 2768. Inputs above the maximum are not clamped: SimpleAverage of 1500 and 2001 gives
// 1751, while ShiftedMinimum and Clamp's upper bound stop at 1023.
const int kDepthWorkedValueCount = sizeof kDepthWorkedValues / sizeof kDepthWorkedValues[0];

}  // namespace quorvant::test
