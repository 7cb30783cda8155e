// What each kernel file offers the kernel table (kernels/ only): the forms
// of one instruction set, by sample size and operation. The scalar forms
// have every operation; any other set may lack some, and the table then
// takes the form of the set below it (row_kernels.h), so that an operation
// can start with its scalar form alone and gain vector forms one at a time.
#ifndef QUORVANT_KERNELS_ROW_FORMS_H
#define QUORVANT_KERNELS_ROW_FORMS_H

#include "kernels/instruction_set.h"
#include "kernels/operation.h"
#include "kernels/row_kernels.h"

namespace quorvant {

// Indexed by sample size (0: one byte, 1: two bytes), then by Operation;
// null where the set has no form.
struct RowForms {
  RowKernel bySampleSize[2][kOperationCount];
};

// One operation's forms in a set: for 8-bit samples and for 9- to 16-bit
// samples (null: none).
struct OperationForms {
  Operation operation;
  RowKernel eightBit;
  RowKernel sixteenBit;
};

// A set's forms from those of its operations; an operation not listed has
// none in the set.
template <int kCount>
constexpr RowForms rowForms(const OperationForms (&operations)[kCount]) {
  RowForms forms{};
  for (const OperationForms& o : operations) {
    forms.bySampleSize[0][int(o.operation)] = o.eightBit;
    forms.bySampleSize[1][int(o.operation)] = o.sixteenBit;
  }
  return forms;
}

// Each in its set's file.
extern const RowForms kScalarForms;
#if QUORVANT_HAS_MMX_KERNELS
extern const RowForms kMmxForms;
#endif
#if QUORVANT_HAS_SSE2_KERNELS
extern const RowForms kSse2Forms;
#endif
#if QUORVANT_HAS_AVX2_KERNELS
extern const RowForms kAvx2Forms;
#endif
#if QUORVANT_HAS_AVX512_KERNELS
extern const RowForms kAvx512Forms;
#endif
#if QUORVANT_HAS_NEON_KERNELS
extern const RowForms kNeonForms;
#endif

}  // namespace quorvant

#endif  // QUORVANT_KERNELS_ROW_FORMS_H
