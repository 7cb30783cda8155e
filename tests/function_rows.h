// The script functions as the tests, benchmarks and fuzzers take them: each
// operation's row of the library's function table, a call's arguments laid
// out by the row, and the row's formula from the conformance suite's facts
// (conformance/facts.h, written independently of the library's code), so
// that none of them keeps a list, a formula or worked values of its own.
#ifndef QUORVANT_TESTS_FUNCTION_ROWS_H
#define QUORVANT_TESTS_FUNCTION_ROWS_H

#include <stdint.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "conformance/facts.h"
#include "filters/function_table.h"

namespace quorvant::test {

// The row of each operation, in the order of Operation: the one whose
// filter the others of the operation share (Sign for Unsign).
inline std::vector<const ScriptFunction*> operationRows() {
  std::vector<const ScriptFunction*> rows;
  for (int i = 0; i < kOperationCount; ++i) rows.push_back(&functionOf(Operation(i)));
  return rows;
}

// The amounts of the tests' calls, in the kernel's order: a shift of 37,
// margins of 9 and 13.
inline const int* testAmounts(const ScriptFunction& function) {
  static const int amounts[][quorvant::kMaxAmounts] = {{0, 0}, {37, 0}, {9, 13}};
  return amounts[function.amountCount];
}

// A call's arguments, each at its position: the clips (the first clip, then
// the extra clips in member order) and the amounts (the kernel's order).
template <class Value, class Clip>
std::vector<Value> scriptArguments(const ScriptFunction& function, const std::vector<Clip>& clips,
                                   const int* amounts) {
  std::vector<Value> arguments(size_t(argumentCount(function)));
  arguments[0] = clips.at(0);
  for (int i = 0; i < function.extraClipCount; ++i) {
    arguments[size_t(function.extraClips[i].position)] = clips.at(size_t(i + 1));
  }
  for (int i = 0; i < function.amountCount; ++i) {
    arguments[size_t(function.amounts[i].position)] = amounts[i];
  }
  return arguments;
}

// The row of the library's table named `name`; null when there is none.
inline const ScriptFunction* scriptFunctionNamed(const char* name) {
  for (const ScriptFunction& function : kScriptFunctions) {
    if (sameText(function.name, name)) return &function;
  }
  return nullptr;
}

// Where a row's kernel inputs and amounts stand among a call's clips and
// integers, each counted in argument order, as the conformance facts take
// them: the place of kernel input i among the clips, of amount i among the
// integers.
struct ArgumentPlaces {
  explicit ArgumentPlaces(const ScriptFunction& function) {
    // An input's place is the count of the row's clips (or amounts) before it.
    for (int i = 1; i < inputCount(function); ++i) {
      clipAt[i] = 1;  // the first clip, argument 0
      for (int j = 0; j < function.extraClipCount; ++j) {
        if (function.extraClips[j].position < function.extraClips[i - 1].position) ++clipAt[i];
      }
    }
    for (int i = 0; i < function.amountCount; ++i) {
      for (int j = 0; j < function.amountCount; ++j) {
        if (function.amounts[j].position < function.amounts[i].position) ++integerAt[i];
      }
    }
  }

  int clipAt[test::kMaxClips] = {};
  int integerAt[kMaxIntegers] = {};
};

// The conformance suite's formula of a row: one output sample from the
// inputs' samples (the kernel's order) and the amounts as a script gives
// them (the kernel's order).
class Formula {
 public:
  explicit Formula(const ScriptFunction& function)
      : facts(functionNamed(function.name)),
        places(function),
        inputs(inputCount(function)),
        amounts(function.amountCount) {
    if (!facts) throw std::invalid_argument(std::string("no facts of ") + function.name);
  }

  uint8_t operator()(const uint8_t* input, const int* amount) const {
    uint8_t clips[test::kMaxClips] = {};
    int integers[kMaxIntegers] = {};
    for (int i = 0; i < inputs; ++i) clips[places.clipAt[i]] = input[i];
    for (int i = 0; i < amounts; ++i) integers[places.integerAt[i]] = amount[i];
    return facts->formula(clips, integers);
  }

 private:
  const FunctionFacts* facts;
  ArgumentPlaces places;
  int inputs;
  int amounts;
};

}  // namespace quorvant::test

#endif  // QUORVANT_TESTS_FUNCTION_ROWS_H
