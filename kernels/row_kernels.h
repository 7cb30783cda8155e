// Row kernels of the five luma operations. Each computes bytes [0, width) of
// one output row from the bytes at the same index of its input rows. Every
// form of an operation (scalar, mmx, sse2, avx2) shares one signature; the
// scalar form is the reference that every vector form equals byte for byte.
// The output may be the same row as the first input (in-place use), never a
// partial overlap. No form reads or writes a byte at or past the width.
#ifndef QUORVANT_KERNELS_ROW_KERNELS_H
#define QUORVANT_KERNELS_ROW_KERNELS_H

#include <stdint.h>

#include "kernels/instruction_set.h"
#include "kernels/operation.h"

namespace quorvant {

#define QUORVANT_DECLARE_ROW_KERNELS(suffix)                                                      \
  void sign_##suffix(uint8_t* dst, const uint8_t* src, int width);                                \
  void subtractAndSign_##suffix(uint8_t* dst, const uint8_t* first, const uint8_t* second,        \
                                int width);                                                       \
  void shiftedMinimum_##suffix(uint8_t* dst, const uint8_t* src, const uint8_t* limit, int width, \
                               uint8_t shift);                                                    \
  void clamp_##suffix(uint8_t* dst, const uint8_t* src, const uint8_t* upper,                     \
                      const uint8_t* lower, int width, uint8_t upperMargin, uint8_t lowerMargin); \
  void simpleAverage_##suffix(uint8_t* dst, const uint8_t* first, const uint8_t* second, int width);

QUORVANT_DECLARE_ROW_KERNELS(scalar)
#if QUORVANT_HAS_MMX_KERNELS
QUORVANT_DECLARE_ROW_KERNELS(mmx)
#endif
#if QUORVANT_HAS_SSE2_KERNELS
QUORVANT_DECLARE_ROW_KERNELS(sse2)
#endif
#if QUORVANT_HAS_AVX2_KERNELS
QUORVANT_DECLARE_ROW_KERNELS(avx2)
#endif

#undef QUORVANT_DECLARE_ROW_KERNELS

// The 8-bit amounts of one call, in the operation's order: ShiftedMinimum's
// shift in `first`; Clamp's upper margin in `first`, its lower margin in
// `second`. The other operations take none.
struct RowAmounts {
  uint8_t first;
  uint8_t second;
};

// One row of any operation, through the signature that the kernel table
// gives every form: the output row, up to three input rows in the
// operation's order (those it does not take are not read), the width and
// the amounts.
using RowKernel = void (*)(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                           const uint8_t* third, int width, RowAmounts amounts);

// The kernel table: the form of `operation` for `set`, or its scalar form
// when `set` was not built (see isBuilt).
RowKernel rowKernel(Operation operation, InstructionSet set);

// The form of `operation` that a filter runs on this processor: that of the
// most capable set that was built, that the processor has and that is not
// above `ceiling`. It asks the processor, so a filter calls it once, when it
// is made.
RowKernel rowKernelForProcessor(Operation operation, InstructionSet ceiling);

}  // namespace quorvant

#endif  // QUORVANT_KERNELS_ROW_KERNELS_H
