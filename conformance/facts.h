// What a host sees of the library, written out here independently of the
// library's own code (nothing here comes from filters/ or kernels/): the
// script functions with their parameter strings, their clips, fetch order
// and output frame, the construction and out-of-memory messages, the
// arguments' names in VapourSynth, and each function's output byte as a
// plain formula. The case list (case_list.h) is built on these
// facts, and each host entry's driver (avisynth2/ for the version-2 entry)
// runs the cases through its own interface. Freestanding: no host type and
// no standard library.
#ifndef QUORVANT_CONFORMANCE_FACTS_H
#define QUORVANT_CONFORMANCE_FACTS_H

#include <stdint.h>

namespace quorvant::test {

extern const char kDescription[];

// The construction checks' messages, in check order.
enum MessageKind { kNotYv12, kTooNarrow, kMissingCpu, kWidthsDiffer, kHeightsDiffer };
constexpr int kMessageKinds = 5;

constexpr int kMaxClips = 3;
constexpr int kMaxIntegers = 2;
constexpr int kMaxArguments = kMaxClips + kMaxIntegers;

// The CPU flag bits of the AviSynth interfaces.
constexpr int kCpuMmx = 0x04;
constexpr int kCpuIntegerSse = 0x08;
constexpr int kCpuSse = 0x10;
constexpr int kCpuSse2 = 0x20;

// Pixel types.
constexpr int kYv12 = int(0xA0000008u);
constexpr int kI420 = int(0xA0000010u);
constexpr int kYuy2 = 0x60000004;
constexpr int kBgr24 = 0x50000001;
constexpr int kBgr32 = 0x50000002;
// Has the YV12 bits without being YV12 or I420.
constexpr int kYv12BitsOnly = kYv12 | kI420;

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
};

constexpr int kFunctionCount = 6;
// In registration order.
extern const FunctionFacts kFunctions[kFunctionCount];

// Null when there is no such function.
const FunctionFacts* functionNamed(const char* name);

// A script integer as the functions use it: modulo 256, 0 to 255.
int modulo256(int integer);

// The formulas, for cases that combine them.
namespace formula {
uint8_t sign(int v);
uint8_t subtractAndSign(int a, int b);
uint8_t shiftedMinimum(int s, int shift, int limit);
uint8_t clamp(int s, int upper, int upperMargin, int lower, int lowerMargin);
uint8_t simpleAverage(int a, int b);
}  // namespace formula

}  // namespace quorvant::test

#endif  // QUORVANT_CONFORMANCE_FACTS_H
