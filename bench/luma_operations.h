// The five luma operations as the benchmarks see them, each from its script
// function's row of the function table: how many planes it reads, how its
// filter chooses its output frame, the amounts of the benchmarked calls, and
// the script call that builds its filter over given clips.
#ifndef QUORVANT_BENCH_LUMA_OPERATIONS_H
#define QUORVANT_BENCH_LUMA_OPERATIONS_H

#include <vector>

#include "filters/function_table.h"
#include "interfaces/avisynth.h"
#include "kernels/row_kernels.h"

namespace quorvant::bench {

struct LumaOperation {
  const char* name;  // the script function
  Operation operation;
  int inputPlanes;  // planes read; every operation writes one
  OutputFrame output;
  RowAmounts amounts;
  const ScriptFunction* function;
};

// In the order of Operation.
const std::vector<LumaOperation>& lumaOperations();

// Script arguments for the filter over clips[0 .. inputPlanes), with the
// operation's amounts.
std::vector<AVSValue> scriptArguments(const LumaOperation& operation,
                                      const std::vector<PClip>& clips);

// Bytes a frame of the operation moves: every input plane read and the
// output plane written, rowWidth * height each.
inline double bytesMoved(const LumaOperation& operation, int rowWidth, int height) {
  return double(operation.inputPlanes + 1) * rowWidth * height;
}

}  // namespace quorvant::bench

#endif  // QUORVANT_BENCH_LUMA_OPERATIONS_H
