// The kernel table: for every instruction set and operation, the form of the
// operation's row kernel, reached through the one signature of RowKernel.
// Each entry passes its arguments straight on to the form it names.
#include "kernels/row_kernels.h"

namespace quorvant {
namespace {

using OneInputForm = void (*)(uint8_t*, const uint8_t*, int);
using TwoInputForm = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int);
using ShiftedMinimumForm = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t);
using ClampForm = void (*)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t,
                           uint8_t);

template <OneInputForm form>
void oneInput(uint8_t* dst, const uint8_t* first, const uint8_t*, const uint8_t*, int width,
              RowAmounts) {
  form(dst, first, width);
}

template <TwoInputForm form>
void twoInputs(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*, int width,
               RowAmounts) {
  form(dst, first, second, width);
}

template <ShiftedMinimumForm form>
void shiftedMinimum(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                    int width, RowAmounts amounts) {
  form(dst, first, second, width, amounts.first);
}

template <ClampForm form>
void clamp(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t* third,
           int width, RowAmounts amounts) {
  form(dst, first, second, third, width, amounts.first, amounts.second);
}

// Every operation's form for one instruction set, in the order of Operation.
#define QUORVANT_ROW_KERNELS(suffix)                                    \
  {                                                                     \
    oneInput<sign_##suffix>, twoInputs<subtractAndSign_##suffix>,       \
        shiftedMinimum<shiftedMinimum_##suffix>, clamp<clamp_##suffix>, \
        twoInputs<simpleAverage_##suffix>                               \
  }

// Indexed by InstructionSet, then Operation; a set that was not built has
// the scalar forms.
constexpr RowKernel kRowKernels[][kOperationCount] = {
    QUORVANT_ROW_KERNELS(scalar),
#if QUORVANT_HAS_MMX_KERNELS
    QUORVANT_ROW_KERNELS(mmx),
#else
    QUORVANT_ROW_KERNELS(scalar),
#endif
#if QUORVANT_HAS_SSE2_KERNELS
    QUORVANT_ROW_KERNELS(sse2),
#else
    QUORVANT_ROW_KERNELS(scalar),
#endif
#if QUORVANT_HAS_AVX2_KERNELS
    QUORVANT_ROW_KERNELS(avx2),
#else
    QUORVANT_ROW_KERNELS(scalar),
#endif
};

#undef QUORVANT_ROW_KERNELS

static_assert(sizeof kRowKernels / sizeof kRowKernels[0] == int(InstructionSet::avx2) + 1,
              "one row of forms per instruction set");

}  // namespace

RowKernel rowKernel(Operation operation, InstructionSet set) {
  return kRowKernels[int(set)][int(operation)];
}

RowKernel rowKernelForProcessor(Operation operation, InstructionSet ceiling) {
  return rowKernel(operation, chooseInstructionSet(detectProcessorFeatures(), ceiling));
}

}  // namespace quorvant
