// The CPU flags that the AviSynth interfaces report (the same bits in the
// class interface and the C interface), and what they allow a filter.
#ifndef QUORVANT_FILTERS_CPU_FLAGS_H
#define QUORVANT_FILTERS_CPU_FLAGS_H

#include "kernels/instruction_set.h"

namespace quorvant {

constexpr int kCpuFlagMmx = 0x04;
constexpr int kCpuFlagSse = 0x10;
constexpr int kCpuFlagSse2 = 0x20;
// AviSynth+ only: AVX2, and its "fast" AVX-512 group (F, CD, BW, DQ, VL and
// the Ice Lake additions, on processors that run AVX-512 at full speed).
// A script's SetMaxCPU clears them as it clears the others.
constexpr int kCpuFlagAvx2 = 0x2000;
constexpr int kCpuFlagAvx512Fast = 0x40000000;
// AviSynth+ on ARM reports flags of its own; this one says NEON.
constexpr int kCpuFlagNeon = 0x01;

// The most capable instruction set that a filter of the version-2 entry
// may use under the host's flags: without SSE2 in them, nothing beyond the
// 64-bit multimedia forms (on x86-64, which has none, the scalar forms);
// with it up to AVX2, since the classic hosts know no flag for AVX.
constexpr InstructionSet instructionSetCeiling(int cpuFlags) {
  return (cpuFlags & kCpuFlagSse2) ? InstructionSet::avx2 : InstructionSet::mmx;
}

// The same for a filter of the C entry on x86, whose host (AviSynth+)
// reports the wide sets itself: AVX-512 only under its fast AVX-512 group,
// AVX2 only under its AVX2 flag, SSE2 under SSE2, else nothing beyond the
// 64-bit multimedia forms. So a script that lowers the host's flags
// (SetMaxCPU) lowers the filter's forms with them.
constexpr InstructionSet cInterfaceCeiling(int cpuFlags) {
  if (cpuFlags & kCpuFlagAvx512Fast) return InstructionSet::avx512;
  if (cpuFlags & kCpuFlagAvx2) return InstructionSet::avx2;
  return (cpuFlags & kCpuFlagSse2) ? InstructionSet::sse2 : InstructionSet::mmx;
}

}  // namespace quorvant

#endif  // QUORVANT_FILTERS_CPU_FLAGS_H
