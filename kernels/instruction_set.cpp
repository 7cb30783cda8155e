/*
 * Turns the processor's feature registers into ProcessorFeatures, then picks the instruction set a
 * filter runs. Sets are tried from most to least preferred, and each must be compiled in, offered
 * by the processor and at or below the caller's ceiling. detectProcessorFeatures feeds
 * chooseInstructionSet. None of these functions keep state, so the choice depends only on their
 * arguments and the build.
 */
#include "kernels/instruction_set.h"

#include <stdint.h>

#include "base/x86_cpuid.h"

namespace quorvant {
namespace {

// Bit `bit` of `value`.
constexpr bool bitOf(uint64_t value, int bit) { return (value >> bit) & 1; }

}  // namespace

ProcessorFeatures x86FeaturesOf(const X86FeatureRegisters& r) {
  ProcessorFeatures features = {false, false, false, false, false, false};
  features.mmx = bitOf(r.leaf1Edx, 23);
  features.integerSse = bitOf(r.leaf1Edx, 25);  // SSE brings the integer additions
  features.sse2 = bitOf(r.leaf1Edx, 26);
  const bool osxsave = bitOf(r.leaf1Ecx, 27);
  const bool avx = bitOf(r.leaf1Ecx, 28);
  // AVX registers are usable only when the operating system saves them.
  const uint64_t xcr0 = osxsave ? r.xcr0 : 0;
  // Every bit of each mask must be set. With OSXSAVE clear, xcr0 counts as zero, so neither AVX2
  // nor AVX-512 is reported even when the processor has them.
  const bool osSavesYmm = (xcr0 & kXcr0SavesYmm) == kXcr0SavesYmm;
  const bool osSavesZmm = (xcr0 & kXcr0SavesZmm) == kXcr0SavesZmm;
  features.avx2 = avx && osSavesYmm && bitOf(r.leaf7Ebx, 5);
  // AVX-512 needs every bit of both group masks, not just some of them.
  features.avx512 = avx && osSavesZmm &&
                    (r.leaf7Ebx & kAvx512BaseGroupEbx) == kAvx512BaseGroupEbx &&
                    (r.leaf7Ecx & kAvx512FastGroupEcx) == kAvx512FastGroupEcx;
  return features;
}

ProcessorFeatures detectProcessorFeatures() {
#if defined(QUORVANT_X86_CPUID)
  return x86FeaturesOf(readX86FeatureRegisters());
#elif defined(__aarch64__) || defined(_M_ARM64)
  ProcessorFeatures features = {false, false, false, false, false, false};
  features.neon = true;
  return features;
#else
  return ProcessorFeatures{false, false, false, false, false, false};
#endif
}

bool isBuilt(InstructionSet set) {
  switch (set) {
    case InstructionSet::scalar:
      return true;
    case InstructionSet::mmx:
      return QUORVANT_HAS_MMX_KERNELS;
    case InstructionSet::sse2:
      return QUORVANT_HAS_SSE2_KERNELS;
    case InstructionSet::avx2:
      return QUORVANT_HAS_AVX2_KERNELS;
    case InstructionSet::avx512:
      return QUORVANT_HAS_AVX512_KERNELS;
    case InstructionSet::neon:
      return QUORVANT_HAS_NEON_KERNELS;
  }
  // Reached only for a value outside the enumerators.
  return false;
}

bool processorHas(const ProcessorFeatures& features, InstructionSet set) {
  switch (set) {
    case InstructionSet::scalar:
      return true;
    case InstructionSet::mmx:
      // The MMX forms also need the SSE integer additions, so MMX alone does not qualify.
      return features.mmx && features.integerSse;
    case InstructionSet::sse2:
      return features.sse2;
    case InstructionSet::avx2:
      return features.avx2;
    case InstructionSet::avx512:
      return features.avx512;
    case InstructionSet::neon:
      return features.neon;
  }
  return false;
}

InstructionSet chooseInstructionSet(const ProcessorFeatures& features, InstructionSet ceiling) {
  const InstructionSet byPreference[] = {InstructionSet::neon, InstructionSet::avx512,
                                         InstructionSet::avx2, InstructionSet::sse2,
                                         InstructionSet::mmx};
  for (InstructionSet set : byPreference) {
    // The ceiling compares by enumerator order, and neon is last. With an avx2 ceiling on x86,
    // neon and avx512 are skipped, then avx2 is taken if built and present, else sse2, then mmx.
    if (set <= ceiling && isBuilt(set) && processorHas(features, set)) return set;
  }
  return InstructionSet::scalar;
}

const char* instructionSetName(InstructionSet set) {
  switch (set) {
    case InstructionSet::scalar:
      return "scalar";
    case InstructionSet::mmx:
      return "mmx";
    case InstructionSet::sse2:
      return "sse2";
    case InstructionSet::avx2:
      return "avx2";
    case InstructionSet::avx512:
      return "avx512";
    case InstructionSet::neon:
      return "neon";
  }
  return "unknown";
}

}  // namespace quorvant
