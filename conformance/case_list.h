// The cases of the suite, as data over the facts (facts.h) and apart from
// any host interface: frame geometries, script integers, worked values,
// expressions whose every output byte is known, and the situations of the
// construction checks. Each host entry's driver runs them through its own
// interface (avisynth2/entry_cases.cpp for the version-2 entry).
// Freestanding, like the facts.
#ifndef QUORVANT_CONFORMANCE_CASE_LIST_H
#define QUORVANT_CONFORMANCE_CASE_LIST_H

#include <stdint.h>

#include "conformance/facts.h"

namespace quorvant::test {

// A luma plane: row width, rows, pitch.
struct Geometry {
  int width;
  int height;
  int pitch;
};

extern const Geometry kGeometries[];
extern const int kGeometryCount;
// The first few, with heights 1 to 4, where the last row differs most.
extern const int kShortGeometryCount;

// A geometry in which the first clip's luma is its column number and the
// second's its row number, so that every pair of bytes meets.
bool coversEveryPair(const Geometry& geometry);

// The luma of a source clip.
enum class LumaPattern {
  hashed,    // well-mixed bytes, each driver's own
  column,    // the column number (mod 256)
  row,       // the row number (mod 256)
  constant,  // one value everywhere
};
// The luma of source `clipIndex` (0 first) of a case on the geometry: column
// and row numbers for the first two clips where it covers every pair of
// bytes, well-mixed bytes otherwise.
LumaPattern lumaPatternFor(const Geometry& geometry, int clipIndex);

// The host's CPU flags under which the output cases run.
struct HostFlags {
  int flags;
  const char* name;
};
constexpr int kAllCpuFlags =
    kCpuMmx | kCpuIntegerSse | kCpuSse | kCpuSse2 | kCpuWideFlags | kCpuOwnFlags;
extern const HostFlags kHostFlags[2];

// Script integers, as a script passes them: any int, the corners of
// modulo 256 among them.
struct Integers {
  int values[kMaxIntegers];
};
// The cases for a function: one without integers for those that take none.
int integerCasesFor(const FunctionFacts& function, const Integers** cases);

// A call on clips whose every luma byte is the same, and the byte that
// every output luma byte must then be.
struct WorkedValue {
  const char* outer;  // a one-clip function applied to the result, or null
  const char* function;
  uint8_t clips[kMaxClips];  // in argument order
  Integers integers;
  uint8_t output;
};
extern const WorkedValue kWorkedValues[];
extern const int kWorkedValueCount;

// Expressions: chains of calls over source clips, whose every output byte
// follows from the source bytes at the same place.
struct Argument {
  enum Kind { source, result, integer };
  Kind kind;
  int value;  // source index, index of an earlier call, or the integer
};
struct Call {
  const char* function;
  int argumentCount;
  Argument arguments[kMaxArguments];
};
constexpr int kMaxCalls = 4;
struct Expression {
  const char* text;
  int sourceCount;
  int callCount;
  Call calls[kMaxCalls];  // the last call's clip is the expression's value
  uint8_t (*expected)(const uint8_t* sources);
};
extern const Expression kExpressions[];
extern const int kExpressionCount;

// The construction checks: clips of these shapes under these CPU flags give
// this message, or a filter.
struct ClipShape {
  int width;
  int height;
  int pixelType;
};
constexpr int kCreated = -1;
struct CheckSituation {
  const char* role;  // the extra clip that the situation changes, or null
  const char* what;
  ClipShape clips[kMaxClips];  // in argument order
  int cpuFlags;
  int message;  // a MessageKind, or kCreated
};
constexpr int kMaxCheckSituations = 24;
// The version-2 entry's situations: fills `situations` (room for
// kMaxCheckSituations); answers how many.
int checkSituationsFor(const FunctionFacts& function, CheckSituation* situations);
// The C entry's: the same clips (some of which it refuses otherwise), the
// first clip of every pixel type of the facts, and extra clips of other
// sample depths. Fills `situations` (room for kMaxCEntryCheckSituations).
constexpr int kMaxCEntryCheckSituations = 96;
int cEntryCheckSituationsFor(const FunctionFacts& function, CheckSituation* situations);

// --- every depth (the C entry and VapourSynth) ---
//
// Samples of 9 to 16 bits are two bytes, little-endian; M = 2^B - 1.

// Geometries of the cases at every depth: widths and heights in pixels, the
// luma pitch in samples (twice as many bytes for two-byte samples).
extern const Geometry kDepthGeometries[];
extern const int kDepthGeometryCount;

// The samples of a source clip: its driver's well-mixed values within 0 to
// M, or over every two-byte value (above M too, which no host polices).
enum class SampleRange { withinDepth, anyTwoBytes };

// A format that the output cases run on, with the range of its samples.
struct DepthFormatCase {
  const char* format;  // a name of kPixelFormats, or of kVapourSynthLayouts
  SampleRange range;
};
// The C entry's: 8, 10, 12, 14 and 16 bits, every layout among them.
extern const DepthFormatCase kCEntryDepthFormats[];
extern const int kCEntryDepthFormatCount;

// VapourSynth's formats, by their fields: integer GRAY or YUV of `bits`
// bits, U and V subsampled by these (log2).
struct SampleLayout {
  const char* name;
  int bits;
  bool greyscale;
  int chromaShiftX;
  int chromaShiftY;
};
extern const SampleLayout kVapourSynthLayouts[];
extern const int kVapourSynthLayoutCount;
const SampleLayout* vapourSynthLayoutNamed(const char* name);
// VapourSynth's: 8, 10 and 16 bits, and 9, 12 and 14.
extern const DepthFormatCase kVapourSynthDepthFormats[];
extern const int kVapourSynthDepthFormatCount;

// Script integers around the corners of modulo 2^bits: fills `cases` (room
// for kMaxDepthIntegerCases; one case without integers for the functions
// that take none); answers how many.
constexpr int kMaxDepthIntegerCases = 10;
int depthIntegerCasesFor(const FunctionFacts& function, int bits, Integers* cases);

// A call at `bits` bits on clips whose every luma sample is the same, and
// the sample that every output luma sample must then be.
struct DepthWorkedValue {
  int bits;
  const char* outer;  // a one-clip function applied to the result, or null
  const char* function;
  int clips[kMaxClips];  // in argument order
  Integers integers;
  int output;
};
extern const DepthWorkedValue kDepthWorkedValues[];
extern const int kDepthWorkedValueCount;

}  // namespace quorvant::test

#endif  // QUORVANT_CONFORMANCE_CASE_LIST_H
