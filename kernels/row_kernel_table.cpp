// The kernel table: for every instruction set, sample size and operation,
// the set's own form where its file has one, else that of the next set down.
#include "kernels/row_forms.h"
#include "kernels/row_kernels.h"

namespace quorvant {
namespace {

// The forms of a set, null where it was not built.
const RowForms* formsOf(InstructionSet set) {
  switch (set) {
    case InstructionSet::scalar:
      return &kScalarForms;
#if QUORVANT_HAS_MMX_KERNELS
    case InstructionSet::mmx:
      return &kMmxForms;
#endif
#if QUORVANT_HAS_SSE2_KERNELS
    case InstructionSet::sse2:
      return &kSse2Forms;
#endif
#if QUORVANT_HAS_AVX2_KERNELS
    case InstructionSet::avx2:
      return &kAvx2Forms;
#endif
#if QUORVANT_HAS_AVX512_KERNELS
    case InstructionSet::avx512:
      return &kAvx512Forms;
#endif
#if QUORVANT_HAS_NEON_KERNELS
    case InstructionSet::neon:
      return &kNeonForms;
#endif
    default:
      return nullptr;
  }
}

// The set whose forms stand in where a set has none: the next one down in
// its processor family, whose instructions the set's processors all have.
InstructionSet setBelow(InstructionSet set) {
  switch (set) {
    case InstructionSet::avx512:
      return InstructionSet::avx2;
    case InstructionSet::avx2:
      return InstructionSet::sse2;
    case InstructionSet::sse2:
      return InstructionSet::mmx;
    default:
      return InstructionSet::scalar;
  }
}

// The set's own form; null where it has none.
RowKernel ownForm(Operation operation, InstructionSet set, int sampleBytes) {
  const RowForms* forms = formsOf(set);
  return forms ? forms->bySampleSize[sampleBytes > 1 ? 1 : 0][int(operation)] : nullptr;
}

}  // namespace

RowKernel rowKernel(Operation operation, InstructionSet set, int sampleBytes) {
  // Ends at the scalar forms, which every operation has.
  while (!ownForm(operation, set, sampleBytes)) set = setBelow(set);
  return ownForm(operation, set, sampleBytes);
}

bool hasOwnForm(Operation operation, InstructionSet set, int sampleBytes) {
  return ownForm(operation, set, sampleBytes) != nullptr;
}

RowKernel rowKernelFor(Operation operation, const ProcessorFeatures& features,
                       InstructionSet ceiling, int sampleBytes) {
  InstructionSet set = chooseInstructionSet(features, ceiling);
  while (!ownForm(operation, set, sampleBytes)) {
    set = chooseInstructionSet(features, setBelow(set));
  }
  return ownForm(operation, set, sampleBytes);
}

RowKernel rowKernelForProcessor(Operation operation, InstructionSet ceiling, int sampleBytes) {
  return rowKernelFor(operation, detectProcessorFeatures(), ceiling, sampleBytes);
}

}  // namespace quorvant
