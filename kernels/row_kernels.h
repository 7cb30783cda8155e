// Row kernels of the luma operations (kernels/operation.h). Each computes
// samples [0, width) of one output row from the samples at the same index of
// its input rows. Every form of every operation shares one signature: the
// output row, up to three input rows in the operation's order (those it does
// not take are not read), the width in samples and the amounts.
//
// Forms come by instruction set and sample size: 8-bit samples (one byte
// each) and 9- to 16-bit samples (two bytes each, little-endian), whose depth
// comes in the amounts. Every operation has a scalar form of each size, the
// reference that every vector form equals byte for byte; a vector set may
// lack an operation's form, and the next set down stands in (finally the
// scalar form). The output may be the same row as the first input (in-place
// use), never a partial overlap. No form reads or writes a byte at or past
// the row's end.
#ifndef QUORVANT_KERNELS_ROW_KERNELS_H
#define QUORVANT_KERNELS_ROW_KERNELS_H

#include <stdint.h>

#include "kernels/instruction_set.h"
#include "kernels/operation.h"

namespace quorvant {

// What one call fixes besides its rows: its amounts, already reduced to the
// samples' depth B (modulo 2^B), in the operation's order (ShiftedMinimum's
// shift in `first`; Clamp's upper margin in `first`, its lower margin in
// `second`), and the depth's largest sample M = 2^B - 1 and half H =
// 2^(B - 1). The 8-bit forms take M = 255 and H = 128 as given.
struct RowAmounts {
  uint16_t first;
  uint16_t second;
  uint16_t maximum;
  uint16_t half;
};

// The amounts for samples of `bits` bits (8 to 16), each amount an integer
// as a script gave it: its low `bits` bits.
constexpr RowAmounts rowAmountsAtDepth(int bits, long long first, long long second) {
  const unsigned maximum = (1u << bits) - 1;
  return RowAmounts{uint16_t(static_cast<unsigned long long>(first) & maximum),
                    uint16_t(static_cast<unsigned long long>(second) & maximum), uint16_t(maximum),
                    uint16_t(1u << (bits - 1))};
}

// Bytes of one sample at `bits` bits: 1 up to 8 bits, else 2.
constexpr int bytesPerSample(int bits) { return bits > 8 ? 2 : 1; }

// One row of any operation in any form.
using RowKernel = void (*)(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                           const uint8_t* third, int width, RowAmounts amounts);

// The kernel table: the form of `operation` for `set` and samples of
// `sampleBytes` bytes (1 or 2); where the set was not built or has no such
// form, that of the next set down that has one: AVX-512, AVX2, SSE2, MMX,
// then the scalar form (for NEON, the scalar form).
RowKernel rowKernel(Operation operation, InstructionSet set, int sampleBytes);

// Whether `set` was built with a form of its own of `operation` for
// samples of `sampleBytes` bytes.
bool hasOwnForm(Operation operation, InstructionSet set, int sampleBytes);

// The form of `operation` that a filter runs on a processor of these
// features: that of the most capable set that was built with a form of the
// operation, that the processor has and that is not above `ceiling`.
RowKernel rowKernelFor(Operation operation, const ProcessorFeatures& features,
                       InstructionSet ceiling, int sampleBytes);

// The same on this processor. It asks the processor, so a filter calls it
// once, when it is made.
RowKernel rowKernelForProcessor(Operation operation, InstructionSet ceiling, int sampleBytes);

}  // namespace quorvant

#endif  // QUORVANT_KERNELS_ROW_KERNELS_H
