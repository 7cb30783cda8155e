// What an x86 processor says of itself: the `cpuid` instruction's registers
// for a leaf, and the operating system's register-save mask (XCR0, through
// `xgetbv`). Plain instructions, the same in every build and compiler; only
// on x86 processors.
#ifndef QUORVANT_BASE_X86_CPUID_H
#define QUORVANT_BASE_X86_CPUID_H

#include <stdint.h>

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

}  // namespace quorvant

#endif
#endif  // QUORVANT_BASE_X86_CPUID_H
