// What an x86 processor says of itself: the `cpuid` instruction's registers
// for a leaf, and the operating system's register-save mask (XCR0, through
// `xgetbv`). Plain instructions, the same in every build and compiler; only
// on x86 processors.
#ifndef QUORVANT_BASE_X86_CPUID_H
#define QUORVANT_BASE_X86_CPUID_H

#include <stdint.h>

namespace quorvant {

// What an x86 processor and its operating system report of their vector
// features: cpuid leaf 1 (ecx, edx), leaf 7 subleaf 0 (ebx, ecx; zero where
// the processor has no leaf 7) and the register-save mask XCR0 from xgetbv
// (zero where the operating system has not enabled xgetbv, leaf 1 ecx bit
// 27). A plain value, so that tests can describe any processor.
struct X86FeatureRegisters {
  uint32_t leaf1Ecx, leaf1Edx;
  uint32_t leaf7Ebx, leaf7Ecx;
  uint64_t xcr0;
};

// XCR0 bits the operating system sets when it saves a register family: XMM
// and YMM (bits 1, 2) for AVX; also the mask registers and both upper parts
// of the ZMM registers (bits 5, 6, 7) for AVX-512.
constexpr uint64_t kXcr0SavesYmm = 0x06;
constexpr uint64_t kXcr0SavesZmm = 0xE6;
// AVX-512 as AviSynth+ groups it. Base, in leaf 7 ebx: F (bit 16), DQ (17),
// CD (28), BW (30), VL (31). Fast, in leaf 7 ecx, the features the first
// AVX-512 cores (which slow down under it) lack: VBMI (1), VBMI2 (6), GFNI
// (8), VAES (9), VPCLMULQDQ (10), VNNI (11), BITALG (12), VPOPCNTDQ (14).
constexpr uint32_t kAvx512BaseGroupEbx = 1u << 16 | 1u << 17 | 1u << 28 | 1u << 30 | 1u << 31;
constexpr uint32_t kAvx512FastGroupEcx =
    1u << 1 | 1u << 6 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 14;

}  // namespace quorvant

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#define QUORVANT_X86_CPUID 1

namespace quorvant {

struct CpuidRegisters {
  uint32_t eax, ebx, ecx, edx;
};

inline CpuidRegisters cpuid(uint32_t leaf, uint32_t subleaf) {
  CpuidRegisters r;
  __asm__ volatile("cpuid"
                   : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx)
                   : "a"(leaf), "c"(subleaf));
  return r;
}

// Only where cpuid leaf 1 reports OSXSAVE (ecx bit 27).
inline uint64_t xgetbv0() {
  uint32_t low, high;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
  return (uint64_t(high) << 32) | low;
}

// This processor's registers, each leaf only where the processor has it.
inline X86FeatureRegisters readX86FeatureRegisters() {
  X86FeatureRegisters registers = {0, 0, 0, 0, 0};
  const uint32_t maxLeaf = cpuid(0, 0).eax;
  if (maxLeaf >= 1) {
    const CpuidRegisters leaf1 = cpuid(1, 0);
    registers.leaf1Ecx = leaf1.ecx;
    registers.leaf1Edx = leaf1.edx;
    if ((leaf1.ecx >> 27) & 1) registers.xcr0 = xgetbv0();
  }
  if (maxLeaf >= 7) {
    const CpuidRegisters leaf7 = cpuid(7, 0);
    registers.leaf7Ebx = leaf7.ebx;
    registers.leaf7Ecx = leaf7.ecx;
  }
  return registers;
}

}  // namespace quorvant

#endif
#endif  // QUORVANT_BASE_X86_CPUID_H
