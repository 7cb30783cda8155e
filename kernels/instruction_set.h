// Instruction sets the row kernels come in, what the processor offers, and
// the choice between them. The choice is made by each filter once, when it is
// constructed; nothing here keeps state.
#ifndef QUORVANT_KERNELS_INSTRUCTION_SET_H
#define QUORVANT_KERNELS_INSTRUCTION_SET_H

#include <stdint.h>

#include "base/x86_cpuid.h"

#if defined(__x86_64__) || defined(_M_X64)
// SSE2 is the x86-64 baseline, so the library has no MMX forms there; the
// tests build them in (QUORVANT_WITH_MMX_KERNELS) to compare them with the
// scalar forms on this machine too.
#if defined(QUORVANT_WITH_MMX_KERNELS)
#define QUORVANT_HAS_MMX_KERNELS 1
#else
#define QUORVANT_HAS_MMX_KERNELS 0
#endif
#define QUORVANT_HAS_SSE2_KERNELS 1
#define QUORVANT_HAS_AVX2_KERNELS 1
#define QUORVANT_HAS_AVX512_KERNELS 1
#define QUORVANT_HAS_NEON_KERNELS 0
#elif defined(__i386__) || defined(_M_IX86)
#define QUORVANT_HAS_MMX_KERNELS 1
#define QUORVANT_HAS_SSE2_KERNELS 1
#define QUORVANT_HAS_AVX2_KERNELS 0
#define QUORVANT_HAS_AVX512_KERNELS 0
#define QUORVANT_HAS_NEON_KERNELS 0
#elif defined(__aarch64__) || defined(_M_ARM64)
// Advanced SIMD (NEON) is part of every aarch64 processor.
#define QUORVANT_HAS_MMX_KERNELS 0
#define QUORVANT_HAS_SSE2_KERNELS 0
#define QUORVANT_HAS_AVX2_KERNELS 0
#define QUORVANT_HAS_AVX512_KERNELS 0
#define QUORVANT_HAS_NEON_KERNELS 1
#else
#define QUORVANT_HAS_MMX_KERNELS 0
#define QUORVANT_HAS_SSE2_KERNELS 0
#define QUORVANT_HAS_AVX2_KERNELS 0
#define QUORVANT_HAS_AVX512_KERNELS 0
#define QUORVANT_HAS_NEON_KERNELS 0
#endif

namespace quorvant {

// Ordered from least to most capable within a processor family: x86 has
// scalar, mmx, sse2, avx2 and avx512, ARM scalar and neon. A ceiling of
// kEveryInstructionSet lets a filter use whatever its processor has.
enum class InstructionSet { scalar, mmx, sse2, avx2, avx512, neon };
constexpr InstructionSet kEveryInstructionSet = InstructionSet::neon;

struct ProcessorFeatures {
  bool mmx;
  bool integerSse;  // the SSE additions to the 64-bit multimedia registers (pminub, pavgb, ...)
  bool sse2;
  bool avx2;  // and the operating system saves the 256-bit registers
  // AVX-512 on a processor that runs it at full speed: AviSynth+'s base
  // and "fast" groups (base/x86_cpuid.h), which the first AVX-512 cores,
  // slowing down under it, lack; and the operating system saves the 512-bit
  // and mask registers.
  bool avx512;
  bool neon;  // Advanced SIMD of aarch64
};

// The x86 features those registers report.
ProcessorFeatures x86FeaturesOf(const X86FeatureRegisters& registers);

// Asks the processor (cpuid) and the operating system (xgetbv) what they
// offer; an aarch64 processor always has NEON.
ProcessorFeatures detectProcessorFeatures();

bool isBuilt(InstructionSet set);
bool processorHas(const ProcessorFeatures& features, InstructionSet set);

// The most capable set that was built, that the processor has and that is
// not above the ceiling.
InstructionSet chooseInstructionSet(const ProcessorFeatures& features, InstructionSet ceiling);

const char* instructionSetName(InstructionSet set);

}  // namespace quorvant

#endif  // QUORVANT_KERNELS_INSTRUCTION_SET_H
