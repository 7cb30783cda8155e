// The CPU flags that the host reports for the wide x86 instruction sets, as
// AviSynth+ reports them: from the processor (cpuid) and what the operating
// system saves (xgetbv), so that a C plugin's choice follows the processor.
#ifndef QUORVANT_EMBEDDED_HOST_PROCESSOR_FLAGS_H
#define QUORVANT_EMBEDDED_HOST_PROCESSOR_FLAGS_H

#include "base/x86_cpuid.h"

namespace quorvant::embedded {

// AVS_CPU_AVX2 where the processor has AVX2 and the operating system saves
// the 256-bit registers; AVS_CPU_AVX512F, _AVX512BW and _AVX512VL each where
// the processor has it and the operating system saves the 512-bit and mask
// registers, and the base and fast groups together where it has the whole
// fast group.
int wideCpuFlagsOf(const X86FeatureRegisters& registers);
// The same of this processor; 0 on processors other than x86.
int wideCpuFlagsOfProcessor();

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_PROCESSOR_FLAGS_H
