// The kernel table: for every instruction set, sample size and operation,
// the form of the operation's row kernel, made from the list of operations.
#include "kernels/row_kernels.h"

namespace quorvant {
namespace {

// Every operation's form with one suffix, in the order of Operation.
#define QUORVANT_FORM(name, suffix) name##suffix,
#define QUORVANT_FORMS(suffix) \
  { QUORVANT_OPERATIONS(QUORVANT_FORM, suffix) }

// Indexed by InstructionSet, then by sample size (one byte, two bytes), then
// by Operation. An x86 set that was not built, or has no forms for a sample
// size, has those of the set below it; NEON where it was not built has the
// scalar forms.
constexpr RowKernel kRowKernels[][2][kOperationCount] = {
    {QUORVANT_FORMS(_scalar), QUORVANT_FORMS(_16_scalar)},
#if QUORVANT_HAS_MMX_KERNELS
    {QUORVANT_FORMS(_mmx), QUORVANT_FORMS(_16_scalar)},
#else
    {QUORVANT_FORMS(_scalar), QUORVANT_FORMS(_16_scalar)},
#endif
#if QUORVANT_HAS_SSE2_KERNELS
    {QUORVANT_FORMS(_sse2), QUORVANT_FORMS(_16_sse2)},
#else
    {QUORVANT_FORMS(_scalar), QUORVANT_FORMS(_16_scalar)},
#endif
#if QUORVANT_HAS_AVX2_KERNELS
    {QUORVANT_FORMS(_avx2), QUORVANT_FORMS(_16_avx2)},
#elif QUORVANT_HAS_SSE2_KERNELS
    {QUORVANT_FORMS(_sse2), QUORVANT_FORMS(_16_sse2)},
#else
    {QUORVANT_FORMS(_scalar), QUORVANT_FORMS(_16_scalar)},
#endif
#if QUORVANT_HAS_AVX512_KERNELS
    {QUORVANT_FORMS(_avx512), QUORVANT_FORMS(_16_avx512)},
#elif QUORVANT_HAS_AVX2_KERNELS
    {QUORVANT_FORMS(_avx2), QUORVANT_FORMS(_16_avx2)},
#elif QUORVANT_HAS_SSE2_KERNELS
    {QUORVANT_FORMS(_sse2), QUORVANT_FORMS(_16_sse2)},
#else
    {QUORVANT_FORMS(_scalar), QUORVANT_FORMS(_16_scalar)},
#endif
#if QUORVANT_HAS_NEON_KERNELS
    {QUORVANT_FORMS(_neon), QUORVANT_FORMS(_16_neon)},
#else
    {QUORVANT_FORMS(_scalar), QUORVANT_FORMS(_16_scalar)},
#endif
};

#undef QUORVANT_FORMS
#undef QUORVANT_FORM

static_assert(sizeof kRowKernels / sizeof kRowKernels[0] == int(InstructionSet::neon) + 1,
              "one row of forms per instruction set");

}  // namespace

RowKernel rowKernel(Operation operation, InstructionSet set, int sampleBytes) {
  return kRowKernels[int(set)][sampleBytes > 1 ? 1 : 0][int(operation)];
}

RowKernel rowKernelForProcessor(Operation operation, InstructionSet ceiling, int sampleBytes) {
  return rowKernel(operation, chooseInstructionSet(detectProcessorFeatures(), ceiling),
                   sampleBytes);
}

}  // namespace quorvant
