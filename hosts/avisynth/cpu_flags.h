// The CPU flags that the AviSynth interfaces report (the same bits in the
// class interface and the C interface), and what they allow a filter of
// either entry: which function's requirement they meet, and the most
// capable instruction set its kernel may use. The one place where a host's
// flags become an instruction-set ceiling.
#ifndef QUORVANT_HOSTS_AVISYNTH_CPU_FLAGS_H
#define QUORVANT_HOSTS_AVISYNTH_CPU_FLAGS_H

#include "filters/function_table.h"
#include "interfaces/avisynth_c.h"
#include "kernels/instruction_set.h"

namespace quorvant {

constexpr int kCpuFlagMmx = AVS_CPU_MMX;
constexpr int kCpuFlagSse = AVS_CPU_SSE;
constexpr int kCpuFlagSse2 = AVS_CPU_SSE2;
// AviSynth+ only: AVX2, and its "fast" AVX-512 group (F, CD, BW, DQ, VL and
// the Ice Lake additions, on processors that run AVX-512 at full speed).
// A script's SetMaxCPU clears them as it clears the others.
constexpr int kCpuFlagAvx2 = AVS_CPU_AVX2;
constexpr int kCpuFlagAvx512Fast = AVS_CPU_AVX512_FAST;
// AviSynth+ on ARM reports flags of its own; this one says NEON.
constexpr int kCpuFlagNeon = AVS_CPU_ARM_NEON;

// The two AviSynth entries: the version-2 (class) interface's and the C
// interface's, which AviSynth+ takes.
enum class AvisynthEntry { version2, c };

// Whose flags the C entry's host reports: AviSynth+ on ARM reports flags
// of its own, elsewhere the x86 ones (which the version-2 entry reads on
// every processor).
enum class FlagFamily { x86, arm };
#if defined(__aarch64__) || defined(_M_ARM64)
constexpr FlagFamily kHostFlagFamily = FlagFamily::arm;
#else
constexpr FlagFamily kHostFlagFamily = FlagFamily::x86;
#endif

// Whether the host's flags report what `function` requires of the
// processor: its own flag (MMX, or SSE for Clamp); for the C entry on ARM,
// NEON, whatever the function.
constexpr bool reportsRequiredCpu(AvisynthEntry entry, const ScriptFunction& function, int cpuFlags,
                                  FlagFamily family = kHostFlagFamily) {
  if (entry == AvisynthEntry::c && family == FlagFamily::arm) return (cpuFlags & kCpuFlagNeon) != 0;
  return (cpuFlags & (function.requiredCpu == CpuRequirement::sse ? kCpuFlagSse : kCpuFlagMmx)) !=
         0;
}

// The most capable instruction set that a filter of `entry` may use under
// the host's flags:
//  - version 2: without SSE2 in them, nothing beyond the 64-bit multimedia
//    forms (on x86-64, which has none, the scalar forms); with it up to
//    AVX2, since the classic hosts know no flag for AVX;
//  - C on x86, whose host (AviSynth+) reports the wide sets itself: AVX-512
//    only under its fast AVX-512 group, AVX2 only under its AVX2 flag, SSE2
//    under SSE2, else nothing beyond the 64-bit multimedia forms. So a
//    script that lowers the host's flags (SetMaxCPU) lowers the filter's
//    forms with them;
//  - C on ARM: every set under NEON, else the scalar forms.
constexpr InstructionSet instructionSetCeiling(AvisynthEntry entry, int cpuFlags,
                                               FlagFamily family = kHostFlagFamily) {
  if (entry == AvisynthEntry::version2) {
    return (cpuFlags & kCpuFlagSse2) ? InstructionSet::avx2 : InstructionSet::mmx;
  }
  if (family == FlagFamily::arm) {
    return (cpuFlags & kCpuFlagNeon) ? kEveryInstructionSet : InstructionSet::scalar;
  }
  if (cpuFlags & kCpuFlagAvx512Fast) return InstructionSet::avx512;
  if (cpuFlags & kCpuFlagAvx2) return InstructionSet::avx2;
  return (cpuFlags & kCpuFlagSse2) ? InstructionSet::sse2 : InstructionSet::mmx;
}

}  // namespace quorvant

#endif  // QUORVANT_HOSTS_AVISYNTH_CPU_FLAGS_H
