// The per-sample luma operations that the row kernels compute, listed once.
// Each entry of QUORVANT_OPERATIONS expands, where the scalar forms are
// tabled (kernels/scalar.cpp), into the operation's scalar forms, which every
// operation has; a vector set's file tables the forms it has. The table of
// script functions (filters/function_table.h) says which function uses which
// operation, with how many inputs and amounts.
#ifndef QUORVANT_KERNELS_OPERATION_H
#define QUORVANT_KERNELS_OPERATION_H

namespace quorvant {

// X(name) for every operation, in the order of Operation.
#define QUORVANT_OPERATIONS(X) \
  X(sign)                      \
  X(subtractAndSign)           \
  X(shiftedMinimum)            \
  X(clamp)                     \
  X(simpleAverage)

#define QUORVANT_OPERATION_ENUMERATOR(name) name,
enum class Operation { QUORVANT_OPERATIONS(QUORVANT_OPERATION_ENUMERATOR) };
#undef QUORVANT_OPERATION_ENUMERATOR

#define QUORVANT_OPERATION_COUNT(name) +1
constexpr int kOperationCount = 0 QUORVANT_OPERATIONS(QUORVANT_OPERATION_COUNT);
#undef QUORVANT_OPERATION_COUNT

}  // namespace quorvant

#endif  // QUORVANT_KERNELS_OPERATION_H
