// What a host sees of the library, written out here independently of the
// library's own code (nothing here comes from filters/ or kernels/): the
// script functions with their parameter strings, their clips, fetch order
// and output frame, the construction and out-of-memory messages, the
// arguments' names in VapourSynth, the pixel types the C entry takes and
// refuses, and each function's output sample as a plain formula at every
// depth. The case list (case_list.h) is built on these
// facts, and each host entry's driver (avisynth2/ for the version-2 entry)
// runs the cases through its own interface. Freestanding: no host type and
// no standard library.
#ifndef QUORVANT_CONFORMANCE_FACTS_H
#define QUORVANT_CONFORMANCE_FACTS_H

#include <stdint.h>

namespace quorvant::test {

extern const char kDescription[];

// The construction checks' messages. The version-2 entry checks the first
// clip's type (kNotYv12), its width, the CPU flag, then each extra clip's
// width and height. The C entry checks the first clip's type against every
// depth and layout it takes (kNotPlanarYuvOrY), its width, the CPU flag,
// then each extra clip's width, height and sample depth. On ARM the C entry
// requires NEON of every function (kMissingNeon).
enum MessageKind {
  kNotYv12,
  kTooNarrow,
  kMissingCpu,
  kWidthsDiffer,
  kHeightsDiffer,
  kNotPlanarYuvOrY,
  kDepthsDiffer,
  kMissingNeon
};
constexpr int kMessageKinds = 8;

constexpr int kMaxClips = 3;
constexpr int kMaxIntegers = 2;
constexpr int kMaxArguments = kMaxClips + kMaxIntegers;

// The CPU flag bits of the AviSynth interfaces.
constexpr int kCpuMmx = 0x04;
constexpr int kCpuIntegerSse = 0x08;
constexpr int kCpuSse = 0x10;
constexpr int kCpuSse2 = 0x20;
// AviSynth+ only, on x86: AVX2, and the AVX-512 features F, BW and VL
// with its base and fast AVX-512 groups, as on a processor that runs
// AVX-512 at full speed.
constexpr int kCpuAvx2 = 0x2000;
constexpr int kCpuAvx512Fast = 0x100000 | 0x2000000 | 0x4000000 | 0x20000000 | 0x40000000;
// AviSynth+ on ARM reports flags of its own: NEON.
constexpr int kCpuNeon = 0x01;
// The flags a host of this processor reports besides the x86 ones.
#if defined(__aarch64__) || defined(_M_ARM64)
constexpr int kCpuOwnFlags = kCpuNeon;
constexpr int kCpuWideFlags = 0;
#else
constexpr int kCpuOwnFlags = 0;
constexpr int kCpuWideFlags = kCpuAvx2 | kCpuAvx512Fast;
#endif

// Pixel types.
constexpr int kYv12 = int(0xA0000008u);
constexpr int kI420 = int(0xA0000010u);
constexpr int kYuy2 = 0x60000004;
constexpr int kBgr24 = 0x50000001;
constexpr int kBgr32 = 0x50000002;
// Has the YV12 bits without being YV12 or I420.
constexpr int kYv12BitsOnly = kYv12 | kI420;

// A pixel type of the C interface's clip description and what the C entry
// makes of it: the depth of its samples, or 0 when it refuses the type.
struct PixelFormat {
  const char* name;
  int pixelType;
  int bits;  // 8 to 16; 0: refused
};
extern const PixelFormat kPixelFormats[];
extern const int kPixelFormatCount;
// Null when there is no such format.
const PixelFormat* pixelFormatNamed(const char* name);
// Bytes of one sample at `bits` bits: 1 up to 8, else 2 (little-endian).
int bytesPerSampleAt(int bits);

struct FunctionFacts {
  const char* name;
  const char* parameters;
  // Its filter class's kMessageKinds messages (by MessageKind; none for the
  // extra clips of a function without any). Unsign reports Sign's.
  const char* const* messages;
  // What its creator reports without storage for the filter, in the
  // AviSynth interfaces (Unsign reports Sign's).
  const char* outOfMemory;
  // Its arguments' names in VapourSynth, in argument order.
  const char* vapourSynthNames[kMaxArguments];
  int cpuFlag;  // the host must report it
  // Into the first clip's frame when only the call holds it; else, and
  // always for the others, into a new frame.
  bool writesInPlace;
  int clipCount;
  int integerCount;
  // In argument order: the first clip's role, then the extra clips'.
  const char* clipRoles[kMaxClips];
  // Clips by their place in argument order (0 first), in the order in which
  // GetFrame fetches their frames.
  int fetchOrder[kMaxClips];
  // One output luma byte from the clips' bytes at the same place (argument
  // order) and the script integers (argument order, as the script gave
  // them).
  uint8_t (*formula)(const uint8_t* clips, const int* integers);
  // The same at `bits` bits (8 to 16), from the clips' samples; samples
  // above 2^bits - 1 give what the formula gives for them.
  int (*formulaAt)(int bits, const int* clips, const int* integers);
};

constexpr int kFunctionCount = 6;
// In registration order.
extern const FunctionFacts kFunctions[kFunctionCount];

// Null when there is no such function.
const FunctionFacts* functionNamed(const char* name);

// The CPU flag that the C entry requires for a function, and the message
// kind of its absence: on ARM NEON for every function, elsewhere the
// function's own flag.
int cEntryCpuFlag(const FunctionFacts& function);
MessageKind cEntryMissingCpu();

// Whether two names are the same text.
bool sameText(const char* a, const char* b);

// The row of a table whose name is `name`; null when there is none.
template <class Row, int count>
const Row* rowNamed(const Row (&rows)[count], const char* name) {
  for (const Row& row : rows) {
    if (sameText(row.name, name)) return &row;
  }
  return nullptr;
}

// A script integer as the functions use it: modulo 256, 0 to 255.
int modulo256(int integer);
// The same for samples of `bits` bits: modulo 2^bits.
int moduloDepth(int integer, int bits);

// The formulas, for cases that combine them: at 8 bits, and at `bits` bits
// (M = 2^bits - 1, H = 2^(bits - 1)), the script integers as a script gives
// them.
namespace formula {
uint8_t sign(int v);
uint8_t subtractAndSign(int a, int b);
uint8_t shiftedMinimum(int s, int shift, int limit);
uint8_t clamp(int s, int upper, int upperMargin, int lower, int lowerMargin);
uint8_t simpleAverage(int a, int b);

int signAt(int bits, int c);
int subtractAndSignAt(int bits, int a, int b);
int shiftedMinimumAt(int bits, int s, int shift, int limit);
int clampAt(int bits, int s, int upper, int upperMargin, int lower, int lowerMargin);
int simpleAverageAt(int bits, int a, int b);
}  // namespace formula

}  // namespace quorvant::test

#endif  // QUORVANT_CONFORMANCE_FACTS_H
