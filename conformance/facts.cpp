#include "conformance/facts.h"

namespace quorvant::test {

const char kDescription[] = "Quorvant: functions to speed up Ormuth's Pendrask";

int modulo256(int integer) { return ((integer % 256) + 256) % 256; }

namespace formula {

namespace {
int lesser(int a, int b) { return a < b ? a : b; }
int greater(int a, int b) { return a > b ? a : b; }
}  // namespace

// Offset-128 luma to signed bytes and back: v + 128, wrapping.
uint8_t sign(int v) { return uint8_t((v + 128) % 256); }

// a - b, saturated to -128..127, as a two's-complement byte.
uint8_t subtractAndSign(int a, int b) {
  const int difference = greater(-128, lesser(127, a - b));
  return uint8_t(difference < 0 ? difference + 256 : difference);
}

// s raised by the shift without wrapping, capped by the limit.
uint8_t shiftedMinimum(int s, int shift, int limit) {
  return uint8_t(lesser(s + modulo256(shift), limit));
}

// s capped by upper + margin (at most 255), then raised to lower - margin
// (at least 0): where the bounds cross, the lower one.
uint8_t clamp(int s, int upper, int upperMargin, int lower, int lowerMargin) {
  const int high = lesser(upper + modulo256(upperMargin), 255);
  const int low = greater(lower - modulo256(lowerMargin), 0);
  return uint8_t(greater(lesser(s, high), low));
}

// The average, an exact half rounded up.
uint8_t simpleAverage(int a, int b) { return uint8_t((a + b + 1) / 2); }

}  // namespace formula

namespace {

uint8_t signOf(const uint8_t* c, const int*) { return formula::sign(c[0]); }
uint8_t subtractAndSignOf(const uint8_t* c, const int*) {
  return formula::subtractAndSign(c[0], c[1]);
}
// Clips s, limit; integer shift.
uint8_t shiftedMinimumOf(const uint8_t* c, const int* i) {
  return formula::shiftedMinimum(c[0], i[0], c[1]);
}
// Clips s, upper, lower; integers upper margin, lower margin.
uint8_t clampOf(const uint8_t* c, const int* i) {
  return formula::clamp(c[0], c[1], i[0], c[2], i[1]);
}
uint8_t simpleAverageOf(const uint8_t* c, const int*) { return formula::simpleAverage(c[0], c[1]); }

bool sameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

const char* const kSimpleAverageMessages[kMessageKinds] = {
    "SimpleAverage requires YV12.", "SimpleAverage requires frame width at least 128.",
    "SimpleAverage requires MMX.", "SimpleAverage: widths do not match.",
    "SimpleAverage: heights do not match."};
const char* const kClampMessages[kMessageKinds] = {
    "Clamp requires YV12.", "Clamp requires frame width at least 128.", "Clamp requires SSE.",
    "Clamp: widths do not match.", "Clamp: heights do not match."};
const char* const kShiftedMinimumMessages[kMessageKinds] = {
    "ShiftedMinimum requires YV12.", "ShiftedMinimum requires frame width at least 128.",
    "ShiftedMinimum requires MMX.", "ShiftedMinimum: widths do not match.",
    "ShiftedMinimum: heights do not match."};
const char* const kSubtractAndSignMessages[kMessageKinds] = {
    "SubtractAndSign requires YV12.", "SubtractAndSign requires frame width at least 128.",
    "SubtractAndSign requires MMX.", "SubtractAndSign: widths do not match.",
    "SubtractAndSign: heights do not match."};
const char* const kSignMessages[kMessageKinds] = {"Sign requires YV12.",
                                                  "Sign requires frame width at least 128.",
                                                  "Sign requires MMX.", nullptr, nullptr};

}  // namespace

const FunctionFacts kFunctions[kFunctionCount] = {
    {"SimpleAverage",
     "cc",
     kSimpleAverageMessages,
     "SimpleAverage: out of memory.",
     {"clipa", "clipb"},
     kCpuMmx,
     false,
     2,
     0,
     {"first", "second", nullptr},
     {0, 1, -1},
     simpleAverageOf},
    {"Clamp",
     "cccii",
     kClampMessages,
     "Clamp: out of memory.",
     {"clip", "upper", "lower", "upper_margin", "lower_margin"},
     kCpuSse,
     false,
     3,
     2,
     {"first", "upper", "lower"},
     {0, 1, 2},
     clampOf},
    {"ShiftedMinimum",
     "cic",
     kShiftedMinimumMessages,
     "ShiftedMinimum: out of memory.",
     {"clip", "shift", "limit"},
     kCpuMmx,
     true,
     2,
     1,
     {"first", "limit", nullptr},
     {1, 0, -1},
     shiftedMinimumOf},
    {"SubtractAndSign",
     "cc",
     kSubtractAndSignMessages,
     "SubtractAndSign: out of memory.",
     {"clipa", "clipb"},
     kCpuMmx,
     true,
     2,
     0,
     {"first", "second", nullptr},
     {1, 0, -1},
     subtractAndSignOf},
    {"Sign",
     "c",
     kSignMessages,
     "Sign: out of memory.",
     {"clip"},
     kCpuMmx,
     true,
     1,
     0,
     {"first", nullptr, nullptr},
     {0, -1, -1},
     signOf},
    {"Unsign",
     "c",
     kSignMessages,
     "Sign: out of memory.",
     {"clip"},
     kCpuMmx,
     true,
     1,
     0,
     {"first", nullptr, nullptr},
     {0, -1, -1},
     signOf},
};

const FunctionFacts* functionNamed(const char* name) {
  for (const FunctionFacts& function : kFunctions) {
    if (sameText(function.name, name)) return &function;
  }
  return nullptr;
}

}  // namespace quorvant::test
