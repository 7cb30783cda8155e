// The luma operations as the benchmarks call them: each operation's row of
// the function table (tests/function_rows.h), the amounts of the
// benchmarked calls, and the bytes that a frame of one moves.
#ifndef QUORVANT_BENCH_LUMA_OPERATIONS_H
#define QUORVANT_BENCH_LUMA_OPERATIONS_H

#include "filters/function_table.h"
#include "kernels/row_kernels.h"
#include "tests/function_rows.h"

namespace quorvant::bench {

// Amounts of the benchmarked calls in the kernel's order (ShiftedMinimum's
// shift, Clamp's two margins); the kernels take the same time for any.
inline constexpr int kBenchAmounts[kMaxAmounts] = {20, 5};

inline RowAmounts benchRowAmounts(const ScriptFunction& operation) {
  return rowAmountsAtDepth(8, operation.amountCount > 0 ? kBenchAmounts[0] : 0,
                           operation.amountCount > 1 ? kBenchAmounts[1] : 0);
}

// Bytes a frame of the operation moves: every input plane read and the
// output plane written, rowWidth * height each.
inline double bytesMoved(const ScriptFunction& operation, int rowWidth, int height) {
  return double(inputCount(operation) + 1) * rowWidth * height;
}

}  // namespace quorvant::bench

#endif  // QUORVANT_BENCH_LUMA_OPERATIONS_H
