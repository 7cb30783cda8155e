#include "embedded_host/processor_flags.h"

#include <cstdint>

#include "base/x86_cpuid.h"
#include "interfaces/avisynth_c.h"

namespace quorvant::embedded {

#if defined(QUORVANT_X86_CPUID)
namespace {

constexpr bool all(uint32_t value, uint32_t bits) { return (value & bits) == bits; }

}  // namespace

int wideCpuFlagsOfProcessor() {
  const uint32_t maxLeaf = cpuid(0, 0).eax;
  if (maxLeaf < 7) return 0;
  const CpuidRegisters leaf1 = cpuid(1, 0);
  const bool osxsave = (leaf1.ecx >> 27) & 1;
  const bool avx = (leaf1.ecx >> 28) & 1;
  if (!osxsave || !avx) return 0;
  // XCR0: XMM and YMM state (bits 1, 2); the mask registers and both upper
  // parts of the ZMM registers (bits 5, 6, 7).
  const uint64_t xcr0 = xgetbv0();
  const bool ymm = (xcr0 & 0x06) == 0x06;
  const bool zmm = (xcr0 & 0xE6) == 0xE6;
  const CpuidRegisters leaf7 = cpuid(7, 0);
  int flags = 0;
  if (ymm && ((leaf7.ebx >> 5) & 1)) flags |= AVS_CPU_AVX2;
  if (!zmm) return flags;
  if ((leaf7.ebx >> 16) & 1) flags |= AVS_CPU_AVX512F;
  if ((leaf7.ebx >> 30) & 1) flags |= AVS_CPU_AVX512BW;
  if ((leaf7.ebx >> 31) & 1) flags |= AVS_CPU_AVX512VL;
  // Base: F (ebx bit 16), DQ (17), CD (28), BW (30), VL (31). Fast: VBMI
  // (ecx bit 1), VBMI2 (6), GFNI (8), VAES (9), VPCLMULQDQ (10), VNNI (11),
  // BITALG (12), VPOPCNTDQ (14).
  const uint32_t base = 1u << 16 | 1u << 17 | 1u << 28 | 1u << 30 | 1u << 31;
  const uint32_t fast =
      1u << 1 | 1u << 6 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 14;
  if (all(leaf7.ebx, base) && all(leaf7.ecx, fast)) {
    flags |= AVS_CPU_AVX512_BASE | AVS_CPU_AVX512_FAST;
  }
  return flags;
}
#else
int wideCpuFlagsOfProcessor() { return 0; }
#endif

}  // namespace quorvant::embedded
