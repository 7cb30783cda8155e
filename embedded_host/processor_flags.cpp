/*
 * Derives the AviSynth+ flags for AVX2 and AVX-512 from given cpuid and xgetbv register values, or
 * from this processor's.
 */
#include "embedded_host/processor_flags.h"

#include "base/x86_cpuid.h"
#include "interfaces/avisynth_c.h"

namespace quorvant::embedded {

int wideCpuFlagsOf(const X86FeatureRegisters& r) {
  const bool osxsave = (r.leaf1Ecx >> 27) & 1;
  const bool avx = (r.leaf1Ecx >> 28) & 1;
  // Without OSXSAVE the xcr0 value says nothing of what the system saves, so no wide flag is
  // given, however the leaf 7 bits read.
  if (!osxsave || !avx) return 0;
  const bool ymm = (r.xcr0 & kXcr0SavesYmm) == kXcr0SavesYmm;
  const bool zmm = (r.xcr0 & kXcr0SavesZmm) == kXcr0SavesZmm;
  int flags = 0;
  if (ymm && ((r.leaf7Ebx >> 5) & 1)) flags |= AVS_CPU_AVX2;
  if (!zmm) return flags;
  if ((r.leaf7Ebx >> 16) & 1) flags |= AVS_CPU_AVX512F;
  if ((r.leaf7Ebx >> 30) & 1) flags |= AVS_CPU_AVX512BW;
  if ((r.leaf7Ebx >> 31) & 1) flags |= AVS_CPU_AVX512VL;
  if ((r.leaf7Ebx & kAvx512BaseGroupEbx) == kAvx512BaseGroupEbx &&
      (r.leaf7Ecx & kAvx512FastGroupEcx) == kAvx512FastGroupEcx) {
    flags |= AVS_CPU_AVX512_BASE | AVS_CPU_AVX512_FAST;
  }
  return flags;
}

int wideCpuFlagsOfProcessor() {
#if defined(QUORVANT_X86_CPUID)
  return wideCpuFlagsOf(readX86FeatureRegisters());
#else
  return 0;
#endif
}

}  // namespace quorvant::embedded
