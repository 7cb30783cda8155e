// The CPU flags that the AviSynth interfaces report (the same bits in the
// class interface and the C interface), and what they allow a filter.
#ifndef QUORVANT_FILTERS_CPU_FLAGS_H
#define QUORVANT_FILTERS_CPU_FLAGS_H

#include "kernels/instruction_set.h"

namespace quorvant {

constexpr int kCpuFlagMmx = 0x04;
constexpr int kCpuFlagSse = 0x10;
constexpr int kCpuFlagSse2 = 0x20;
// AviSynth+ on ARM reports flags of its own; this one says NEON.
constexpr int kCpuFlagNeon = 0x01;

// The most capable instruction set that a filter may use under the host's
// flags: without SSE2 in them, nothing beyond the 64-bit multimedia forms
// (on x86-64, which has none, the scalar forms).
constexpr InstructionSet instructionSetCeiling(int cpuFlags) {
  return (cpuFlags & kCpuFlagSse2) ? InstructionSet::avx2 : InstructionSet::mmx;
}

}  // namespace quorvant

#endif  // QUORVANT_FILTERS_CPU_FLAGS_H
