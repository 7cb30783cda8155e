/*
 * Holds the facts that every driver checks against: modulo helpers, reference formulas for each
 * function at any bit depth, the table of functions, and the table of pixel types. Each formula is
 * written once in formula::*At over a bit depth. The *Of adapters unpack clip samples and script
 * integers from arrays into it, and onBytes fixes the depth at 8 for byte clips. Each row of
 * kFunctions carries both the byte form and the depth form, together with its messages and CPU
 * flag. Rows are found by name through rowNamed.
 */
#include "conformance/facts.h"

namespace quorvant::test {

const char kDescription[] = "Quorvant: functions to speed up Ormuth's Pendrask";

int modulo256(int integer) { return moduloDepth(integer, 8); }

// C++ % keeps the sign of the dividend, so the range is added and % taken again to land in
// 0..range-1: -1 at 8 bits gives -1, then 255, then 255; 300 gives 44.
int moduloDepth(int integer, int bits) {
  const int range = 1 << bits;
  return ((integer % range) + range) % range;
}

// Walks while the characters match and a has not ended; the texts are equal only if both stop on
// the same character, so a prefix of b does not match b.
bool sameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Depths 9 to 16 take two bytes per sample; 8 and below take one.
int bytesPerSampleAt(int bits) { return bits > 8 ? 2 : 1; }

namespace formula {

namespace {
int lesser(int a, int b) { return a < b ? a : b; }
int greater(int a, int b) { return a > b ? a : b; }
int maximumAt(int bits) { return (1 << bits) - 1; }
int halfAt(int bits) { return 1 << (bits - 1); }
}  // namespace

// Offset-H samples to signed ones and back: the top bit flipped.
int signAt(int bits, int c) { return c ^ halfAt(bits); }

// a - b, saturated to -H..H - 1, as a two's-complement value of `bits` bits.
int subtractAndSignAt(int bits, int a, int b) {
  // The difference is clamped to -H..H-1 and then wrapped into 0..2^bits-1. At 8 bits, a=10, b=200
  // gives -190, clamped to -128, stored as 128; a=200, b=10 gives 190, clamped to 127.
  const int difference = greater(-halfAt(bits), lesser(halfAt(bits) - 1, a - b));
  return difference < 0 ? difference + (1 << bits) : difference;
}

// s raised by the shift up to at most M, capped by the limit.
int shiftedMinimumAt(int bits, int s, int shift, int limit) {
  // The shift is reduced modulo 2^bits, so a negative shift raises s a long way: at 8 bits, s=250,
  // shift=-3 gives 250+253=503, then 255, then the limit.
  return lesser(lesser(s + moduloDepth(shift, bits), maximumAt(bits)), limit);
}

// s capped by upper + margin (at most M), then raised to lower - margin (at
// least 0): where the bounds cross, the lower one.
int clampAt(int bits, int s, int upper, int upperMargin, int lower, int lowerMargin) {
  // Both margins are reduced modulo 2^bits first. At 8 bits, upper=100 with margin 300 gives
  // 100+44=144, and lower=200 with margin 10 gives 190. So s=50 is capped to 50, then raised to
  // 190: the bounds cross and the lower one wins.
  const int high = lesser(upper + moduloDepth(upperMargin, bits), maximumAt(bits));
  const int low = greater(lower - moduloDepth(lowerMargin, bits), 0);
  return greater(lesser(s, high), low);
}

// The average, an exact half rounded up.
int simpleAverageAt(int, int a, int b) { return (a + b + 1) / 2; }

// The byte wrappers run the depth formulas at 8 bits, and every result already fits a byte:
// sign(0) is 128 and sign(200) is 72.
uint8_t sign(int v) { return uint8_t(signAt(8, v)); }
uint8_t subtractAndSign(int a, int b) { return uint8_t(subtractAndSignAt(8, a, b)); }
uint8_t shiftedMinimum(int s, int shift, int limit) {
  return uint8_t(shiftedMinimumAt(8, s, shift, limit));
}
uint8_t clamp(int s, int upper, int upperMargin, int lower, int lowerMargin) {
  return uint8_t(clampAt(8, s, upper, upperMargin, lower, lowerMargin));
}
uint8_t simpleAverage(int a, int b) { return uint8_t(simpleAverageAt(8, a, b)); }

}  // namespace formula

namespace {

// In each adapter, c holds clip samples in clip order and i holds script integers in order;
// adapters whose functions take no integers ignore i.
int signOf(int bits, const int* c, const int*) { return formula::signAt(bits, c[0]); }
int subtractAndSignOf(int bits, const int* c, const int*) {
  return formula::subtractAndSignAt(bits, c[0], c[1]);
}
// Clips s, limit; integer shift.
int shiftedMinimumOf(int bits, const int* c, const int* i) {
  return formula::shiftedMinimumAt(bits, c[0], i[0], c[1]);
}
// Clips s, upper, lower; integers upper margin, lower margin.
int clampOf(int bits, const int* c, const int* i) {
  return formula::clampAt(bits, c[0], c[1], i[0], c[2], i[1]);
}
int simpleAverageOf(int bits, const int* c, const int*) {
  return formula::simpleAverageAt(bits, c[0], c[1]);
}

// A formula at 8 bits over bytes.
template <int (*formulaAt)(int, const int*, const int*)>
uint8_t onBytes(const uint8_t* clips, const int* integers) {
  // Three bytes are always read, so the caller's array must hold kMaxClips bytes even for one-clip
  // functions.
  const int samples[kMaxClips] = {clips[0], clips[1], clips[2]};
  return uint8_t(formulaAt(8, samples, integers));
}

// Each table is indexed by MessageKind. Within it, the width, height and depth mismatch entries
// follow the YV12, width-128 and CPU entries.
const char* const kSimpleAverageMessages[kMessageKinds] = {
    "SimpleAverage requires YV12.",
    "SimpleAverage requires frame width at least 128.",
    "SimpleAverage requires MMX.",
    "SimpleAverage: widths do not match.",
    "SimpleAverage: heights do not match.",
    "SimpleAverage requires planar YUV or Y of 8 to 16 bits.",
    "SimpleAverage: bit depths do not match.",
    "SimpleAverage requires NEON."};
const char* const kClampMessages[kMessageKinds] = {
    "Clamp requires YV12.",
    "Clamp requires frame width at least 128.",
    "Clamp requires SSE.",
    "Clamp: widths do not match.",
    "Clamp: heights do not match.",
    "Clamp requires planar YUV or Y of 8 to 16 bits.",
    "Clamp: bit depths do not match.",
    "Clamp requires NEON."};
const char* const kShiftedMinimumMessages[kMessageKinds] = {
    "ShiftedMinimum requires YV12.",
    "ShiftedMinimum requires frame width at least 128.",
    "ShiftedMinimum requires MMX.",
    "ShiftedMinimum: widths do not match.",
    "ShiftedMinimum: heights do not match.",
    "ShiftedMinimum requires planar YUV or Y of 8 to 16 bits.",
    "ShiftedMinimum: bit depths do not match.",
    "ShiftedMinimum requires NEON."};
const char* const kSubtractAndSignMessages[kMessageKinds] = {
    "SubtractAndSign requires YV12.",
    "SubtractAndSign requires frame width at least 128.",
    "SubtractAndSign requires MMX.",
    "SubtractAndSign: widths do not match.",
    "SubtractAndSign: heights do not match.",
    "SubtractAndSign requires planar YUV or Y of 8 to 16 bits.",
    "SubtractAndSign: bit depths do not match.",
    "SubtractAndSign requires NEON."};
// Sign takes one clip, so the three kinds that compare clips with each other have no message here.
const char* const kSignMessages[kMessageKinds] = {"Sign requires YV12.",
                                                  "Sign requires frame width at least 128.",
                                                  "Sign requires MMX.",
                                                  nullptr,
                                                  nullptr,
                                                  "Sign requires planar YUV or Y of 8 to 16 bits.",
                                                  nullptr,
                                                  "Sign requires NEON."};

}  // namespace

// Each row gives the script name, the argument letters (c for a clip, i for an integer), the
// messages, the out-of-memory text, the argument names, the CPU flag, the clip and integer counts,
// and the byte and depth formulas. Unsign reuses Sign's messages, out-of-memory text and formula,
// because flipping the top bit undoes itself.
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
     onBytes<simpleAverageOf>,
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
     onBytes<clampOf>,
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
     onBytes<shiftedMinimumOf>,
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
     onBytes<subtractAndSignOf>,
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
     onBytes<signOf>,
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
     onBytes<signOf>,
     signOf},
};

// & binds tighter than ?:, so when the build's own flags include NEON, the C entry demands NEON of
// every function; otherwise it demands the function's own flag.
int cEntryCpuFlag(const FunctionFacts& function) {
  return kCpuOwnFlags & kCpuNeon ? kCpuNeon : function.cpuFlag;
}

// Chosen by the same test as cEntryCpuFlag, so the expected message matches the flag that is
// demanded.
MessageKind cEntryMissingCpu() { return kCpuOwnFlags & kCpuNeon ? kMissingNeon : kMissingCpu; }

const FunctionFacts* functionNamed(const char* name) { return rowNamed(kFunctions, name); }

// The C interface's pixel types, their values written out whole. Accepted:
// planar YUV of every subsampling, greyscale Y and YUV with alpha, at 8, 10,
// 12, 14 and 16 bits. Refused: float samples, RGB (planar or packed),
// interleaved YUV, and planar types whose fields make no sense.
const PixelFormat kPixelFormats[] = {
    {"YV12", kYv12, 8},
    {"I420", kI420, 8},
    {"YV16", int(0xA0000308u), 8},
    {"YV24", int(0xA000030Bu), 8},
    {"YV411", int(0xA0000309u), 8},
    {"YUV9", int(0xA0000109u), 8},
    {"Y8", int(0xE0000000u), 8},
    {"Y10", int(0xE0050000u), 10},
    {"Y12", int(0xE0060000u), 12},
    {"Y14", int(0xE0070000u), 14},
    {"Y16", int(0xE0010000u), 16},
    {"YUV420P10", int(0xA0050008u), 10},
    {"YUV420P12", int(0xA0060008u), 12},
    {"YUV420P14", int(0xA0070008u), 14},
    {"YUV420P16", int(0xA0010008u), 16},
    {"YUV422P10", int(0xA0050308u), 10},
    {"YUV422P16", int(0xA0010308u), 16},
    {"YUV444P10", int(0xA005030Bu), 10},
    {"YUV444P16", int(0xA001030Bu), 16},
    {"YUVA420", int(0x88000008u), 8},
    {"YUVA420P10", int(0x88050008u), 10},
    {"YUVA444P16", int(0x8801030Bu), 16},

    {"YUV420PS", int(0xA0020008u), 0},  // 32-bit float samples
    {"RGBP", int(0x90000001u), 0},      // planar RGB
    {"RGBP16", int(0x90010001u), 0},    //
    {"RGB24", kBgr24, 0},               // packed RGB
    {"RGB32", kBgr32, 0},               //
    {"YUY2", kYuy2, 0},                 // interleaved 4:2:2
    {"YV12 U and V first", kYv12BitsOnly, 0},
    {"YV12 sample bits 3", int(0xA0030008u), 0},
    {"YV12 sample bits 4", int(0xA0040008u), 0},
    {"YUV horizontal subsampling field 2", int(0xA0000302u), 0},
    {"YUV vertical subsampling field 2", int(0xA000020Bu), 0},
    {"YUV not planar", int(0x20000008u), 0},
};
// Derived from the array itself, so adding a row needs no other change.
const int kPixelFormatCount = sizeof kPixelFormats / sizeof kPixelFormats[0];

// Answers the row whose name matches exactly, found through rowNamed.
const PixelFormat* pixelFormatNamed(const char* name) { return rowNamed(kPixelFormats, name); }

}  // namespace quorvant::test
