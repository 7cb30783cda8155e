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
  // AVX registers are usable only when the operating system saves them:
  // XCR0 bits 1 and 2 (XMM, YMM) for AVX2, and for AVX-512 also bits 5, 6
  // and 7 (the mask registers, the upper halves of ZMM0-15, ZMM16-31).
  const uint64_t xcr0 = osxsave ? r.xcr0 : 0;
  const bool osSavesYmm = (xcr0 & 0x06) == 0x06;
  const bool osSavesZmm = (xcr0 & 0xE6) == 0xE6;
  features.avx2 = avx && osSavesYmm && bitOf(r.leaf7Ebx, 5);
  // Leaf 7: F (ebx bit 16), DQ (17), CD (28), BW (30), VL (31); VBMI (ecx
  // bit 1), VBMI2 (6), VNNI (11), BITALG (12), VPOPCNTDQ (14).
  constexpr uint32_t kBaseGroup = 1u << 16 | 1u << 17 | 1u << 28 | 1u << 30 | 1u << 31;
  constexpr uint32_t kFastGroup = 1u << 1 | 1u << 6 | 1u << 11 | 1u << 12 | 1u << 14;
  features.avx512 = avx && osSavesZmm && (r.leaf7Ebx & kBaseGroup) == kBaseGroup &&
                    (r.leaf7Ecx & kFastGroup) == kFastGroup;
  return features;
}

ProcessorFeatures detectProcessorFeatures() {
#if defined(QUORVANT_X86_CPUID)
  X86FeatureRegisters registers = {0, 0, 0, 0, 0};
  const uint32_t maxLeaf = cpuid(0, 0).eax;
  if (maxLeaf >= 1) {
    const CpuidRegisters leaf1 = cpuid(1, 0);
    registers.leaf1Ecx = leaf1.ecx;
    registers.leaf1Edx = leaf1.edx;
    if (bitOf(leaf1.ecx, 27)) registers.xcr0 = xgetbv0();
  }
  if (maxLeaf >= 7) {
    const CpuidRegisters leaf7 = cpuid(7, 0);
    registers.leaf7Ebx = leaf7.ebx;
    registers.leaf7Ecx = leaf7.ecx;
  }
  return x86FeaturesOf(registers);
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
  return false;
}

bool processorHas(const ProcessorFeatures& features, InstructionSet set) {
  switch (set) {
    case InstructionSet::scalar:
      return true;
    case InstructionSet::mmx:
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
