/*
 * Builds, once, the list of operations the benchmarks run, one entry per Operation index taken
 * from the function table. It also turns an entry and its clips into script call arguments,
 * reading positions and counts through the entry's pointer to its table row.
 */
#include "bench/luma_operations.h"

namespace quorvant::bench {

namespace {

// Amounts of the benchmarked calls (ShiftedMinimum's shift, Clamp's two
// margins); the kernels take the same time for any.
constexpr uint8_t kAmounts[kMaxAmounts] = {20, 5};

}  // namespace

const std::vector<LumaOperation>& lumaOperations() {
  // Built on the first call only; later calls return the same vector.
  static const std::vector<LumaOperation> operations = [] {
    std::vector<LumaOperation> list;
    for (int i = 0; i < kOperationCount; ++i) {
      const ScriptFunction& function = functionOf(Operation(i));
      // Functions with fewer amounts pass 0 for the unused ones.
      const RowAmounts amounts = rowAmountsAtDepth(8, function.amountCount > 0 ? kAmounts[0] : 0,
                                                   function.amountCount > 1 ? kAmounts[1] : 0);
      list.push_back({function.name, function.operation, 1 + function.extraClipCount,
                      function.output, amounts, &function});
    }
    return list;
  }();
  return operations;
}

std::vector<AVSValue> scriptArguments(const LumaOperation& operation,
                                      const std::vector<PClip>& clips) {
  const ScriptFunction& function = *operation.function;
  std::vector<AVSValue> args(size_t(1 + function.extraClipCount + function.amountCount));
  args[0] = clips[0];
  for (int i = 0; i < function.extraClipCount; ++i) {
    // clips must hold 1 + extraClipCount entries; clips[1] goes to the first extra clip's
    // position, and so on.
    args[size_t(function.extraClips[i].position)] = clips[size_t(i + 1)];
  }
  for (int i = 0; i < function.amountCount; ++i) {
    args[size_t(function.amounts[i].position)] = int(kAmounts[i]);
  }
  return args;
}

}  // namespace quorvant::bench
