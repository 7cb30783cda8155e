// The five per-byte luma operations that the row kernels compute. The table
// of script functions (filters/function_table.h) says which function uses
// which, with how many inputs and amounts.
#ifndef QUORVANT_KERNELS_OPERATION_H
#define QUORVANT_KERNELS_OPERATION_H

namespace quorvant {

enum class Operation { sign, subtractAndSign, shiftedMinimum, clamp, simpleAverage };

constexpr int kOperationCount = 5;

}  // namespace quorvant

#endif  // QUORVANT_KERNELS_OPERATION_H
