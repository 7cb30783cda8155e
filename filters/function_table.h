// The table of script functions: one row per function, holding everything
// that tells the functions apart. Every host entry registers its functions
// from these rows and builds its filters from them; tests, benchmarks and
// fuzzers read them too. No host type enters here, and the header compiles
// freestanding.
#ifndef QUORVANT_FILTERS_FUNCTION_TABLE_H
#define QUORVANT_FILTERS_FUNCTION_TABLE_H

#include "filters/plane_walk.h"
#include "kernels/operation.h"

namespace quorvant {

// How a function chooses its output frame, which also sets its fetch order
// and the width of its last row:
//  - inPlace: the first clip's frame itself when only the call holds it,
//    else a new frame. The extra clips' frames are fetched first, the first
//    clip's last, so that no handle of the call but one holds it when the
//    choice is made. The last row is written over exactly the row width:
//    the first clip's frame may end there.
//  - newFrame: always a new frame. The first clip's frame is fetched first,
//    then the extra clips' in member order. Every row is written over the
//    aligned width.
enum class OutputFrame { inPlace, newFrame };

// The walk's cover of a function's rows in the hosts whose frames it may
// write in place.
constexpr RowCover rowCoverOf(OutputFrame output) {
  return output == OutputFrame::inPlace ? RowCover::alignedButLast : RowCover::aligned;
}

// What a function requires of the processor where its host reports the
// processor's features (the AviSynth entries): the 64-bit multimedia
// instructions (MMX), or also their SSE additions.
enum class CpuRequirement { mmx, sse };

// What the entry answers the host after registering the functions.
inline constexpr char kPluginDescription[] = "Quorvant: functions to speed up Ormuth's Pendrask";

// The construction checks' messages, in check order; each begins with the
// name of the function's filter class. `widthsDiffer`, `heightsDiffer` and
// `depthsDiffer` serve every extra clip; a function without extra clips has
// none. The C interface's entry refuses a format with `notPlanarYuvOrY`,
// the version-2 entry with `notYv12`; on ARM the C interface's entry
// requires NEON of every function.
struct CheckMessages {
  const char* notYv12;
  const char* tooNarrow;
  const char* missingCpu;
  const char* widthsDiffer;
  const char* heightsDiffer;
  const char* outOfMemory;  // no storage for the filter
  const char* notPlanarYuvOrY;
  const char* depthsDiffer;
  const char* missingNeon;  // the C interface's entry on ARM
};

// An extra clip or an amount: its name where a host names arguments
// (VapourSynth), and its argument position in the script call.
struct Operand {
  const char* name;
  int position;
};

constexpr int kMaxExtraClips = 2;
constexpr int kMaxAmounts = 2;
constexpr int kMaxClips = 1 + kMaxExtraClips;
constexpr int kMaxArguments = kMaxClips + kMaxAmounts;

struct ScriptFunction {
  const char* name;
  const char* parameters;  // "c" clip, "i" integer, one letter per argument
  Operation operation;
  // The output frame, which also fixes the fetch order and the last row.
  OutputFrame output;
  CpuRequirement requiredCpu;  // the host must report it
  CheckMessages messages;
  const char* firstClipName;  // argument 0's name where a host names arguments
  // After the first clip, which is argument 0: the extra clips in member
  // order (the kernel's order of inputs), then the amounts in the kernel's
  // order.
  int extraClipCount;
  Operand extraClips[kMaxExtraClips];
  int amountCount;
  Operand amounts[kMaxAmounts];
};

inline constexpr ScriptFunction kSimpleAverage = {
    "SimpleAverage",
    "cc",
    Operation::simpleAverage,
    OutputFrame::newFrame,
    CpuRequirement::mmx,
    {"SimpleAverage requires YV12.", "SimpleAverage requires frame width at least 128.",
     "SimpleAverage requires MMX.", "SimpleAverage: widths do not match.",
     "SimpleAverage: heights do not match.", "SimpleAverage: out of memory.",
     "SimpleAverage requires planar YUV or Y of 8 to 16 bits.",
     "SimpleAverage: bit depths do not match.", "SimpleAverage requires NEON."},
    "clipa",
    1,
    {{"clipb", 1}},
    0,
    {}};

inline constexpr ScriptFunction kClamp = {
    "Clamp",
    "cccii",
    Operation::clamp,
    OutputFrame::newFrame,
    CpuRequirement::sse,
    {"Clamp requires YV12.", "Clamp requires frame width at least 128.", "Clamp requires SSE.",
     "Clamp: widths do not match.", "Clamp: heights do not match.", "Clamp: out of memory.",
     "Clamp requires planar YUV or Y of 8 to 16 bits.", "Clamp: bit depths do not match.",
     "Clamp requires NEON."},
    "clip",
    2,
    {{"upper", 1}, {"lower", 2}},
    2,
    {{"upper_margin", 3}, {"lower_margin", 4}}};

inline constexpr ScriptFunction kShiftedMinimum = {
    "ShiftedMinimum",
    "cic",
    Operation::shiftedMinimum,
    OutputFrame::inPlace,
    CpuRequirement::mmx,
    {"ShiftedMinimum requires YV12.", "ShiftedMinimum requires frame width at least 128.",
     "ShiftedMinimum requires MMX.", "ShiftedMinimum: widths do not match.",
     "ShiftedMinimum: heights do not match.", "ShiftedMinimum: out of memory.",
     "ShiftedMinimum requires planar YUV or Y of 8 to 16 bits.",
     "ShiftedMinimum: bit depths do not match.", "ShiftedMinimum requires NEON."},
    "clip",
    1,
    {{"limit", 2}},
    1,
    {{"shift", 1}}};

inline constexpr ScriptFunction kSubtractAndSign = {
    "SubtractAndSign",
    "cc",
    Operation::subtractAndSign,
    OutputFrame::inPlace,
    CpuRequirement::mmx,
    {"SubtractAndSign requires YV12.", "SubtractAndSign requires frame width at least 128.",
     "SubtractAndSign requires MMX.", "SubtractAndSign: widths do not match.",
     "SubtractAndSign: heights do not match.", "SubtractAndSign: out of memory.",
     "SubtractAndSign requires planar YUV or Y of 8 to 16 bits.",
     "SubtractAndSign: bit depths do not match.", "SubtractAndSign requires NEON."},
    "clipa",
    1,
    {{"clipb", 1}},
    0,
    {}};

inline constexpr ScriptFunction kSign = {
    "Sign",
    "c",
    Operation::sign,
    OutputFrame::inPlace,
    CpuRequirement::mmx,
    {"Sign requires YV12.", "Sign requires frame width at least 128.", "Sign requires MMX.",
     nullptr, nullptr, "Sign: out of memory.", "Sign requires planar YUV or Y of 8 to 16 bits.",
     nullptr, "Sign requires NEON."},
    "clip",
    0,
    {},
    0,
    {}};

// Sign read the other way: the same operation, its own inverse, and the same
// filter with the same messages under another name.
constexpr ScriptFunction renamed(ScriptFunction function, const char* name) {
  function.name = name;
  return function;
}

// In registration order.
inline constexpr ScriptFunction kScriptFunctions[] = {
    kSimpleAverage, kClamp, kShiftedMinimum, kSubtractAndSign, kSign, renamed(kSign, "Unsign"),
};
constexpr int kScriptFunctionCount = sizeof kScriptFunctions / sizeof kScriptFunctions[0];

// The first row of an operation: the one whose filter the others of the
// operation share (Sign for Unsign).
constexpr const ScriptFunction& functionOf(Operation operation) {
  for (const ScriptFunction& function : kScriptFunctions) {
    if (function.operation == operation) return function;
  }
  return kScriptFunctions[0];
}

// Clips a call takes: the first clip and the extra clips, the kernel's
// inputs.
constexpr int inputCount(const ScriptFunction& function) { return 1 + function.extraClipCount; }

// Arguments a call takes: its clips and its amounts.
constexpr int argumentCount(const ScriptFunction& function) {
  return inputCount(function) + function.amountCount;
}

// The name of argument `position` where a host names arguments; null when
// the call has no such argument.
constexpr const char* argumentName(const ScriptFunction& function, int position) {
  if (position == 0) return function.firstClipName;
  for (int i = 0; i < function.extraClipCount; ++i) {
    if (function.extraClips[i].position == position) return function.extraClips[i].name;
  }
  for (int i = 0; i < function.amountCount; ++i) {
    if (function.amounts[i].position == position) return function.amounts[i].name;
  }
  return nullptr;
}

// The clip that a call fetches i-th (0: the first clip, then the extra clips
// in member order): with a new frame the first clip first; in place the
// extra clips first and the first clip last.
constexpr int fetchedClip(const ScriptFunction& function, int i) {
  if (function.output == OutputFrame::newFrame) return i;
  return i == function.extraClipCount ? 0 : i + 1;
}

// A call's amounts in the kernel's order for samples of `bits` bits: of the
// integer that `integerAt(position)` answers for each amount's argument, its
// low `bits` bits.
template <class IntegerAt>
RowAmounts rowAmounts(const ScriptFunction& function, int bits, IntegerAt integerAt) {
  long long amount[kMaxAmounts] = {0, 0};
  for (int i = 0; i < function.amountCount; ++i) {
    amount[i] = static_cast<long long>(integerAt(function.amounts[i].position));
  }
  return rowAmountsAtDepth(bits, amount[0], amount[1]);
}

// Every row's parameter string has the first clip at 0, a "c" at each extra
// clip's position, an "i" at each amount's, and no other letter; every
// argument has a name.
constexpr bool argumentsMatchParameters(const ScriptFunction& function) {
  int letters = 0;
  while (function.parameters[letters]) ++letters;
  if (letters != 1 + function.extraClipCount + function.amountCount) return false;
  bool taken[kMaxArguments] = {true};
  if (function.parameters[0] != 'c' || !function.firstClipName) return false;
  for (int i = 0; i < function.extraClipCount; ++i) {
    const int at = function.extraClips[i].position;
    if (at >= letters || taken[at] || function.parameters[at] != 'c') return false;
    if (!function.extraClips[i].name) return false;
    taken[at] = true;
  }
  for (int i = 0; i < function.amountCount; ++i) {
    const int at = function.amounts[i].position;
    if (at >= letters || taken[at] || function.parameters[at] != 'i') return false;
    if (!function.amounts[i].name) return false;
    taken[at] = true;
  }
  return true;
}

constexpr bool everyRowMatchesItsParameters() {
  for (const ScriptFunction& function : kScriptFunctions) {
    if (!argumentsMatchParameters(function)) return false;
  }
  return true;
}
static_assert(everyRowMatchesItsParameters(), "a row's operands do not match its parameters");

constexpr bool everyOperationHasARow() {
  for (int i = 0; i < kOperationCount; ++i) {
    if (functionOf(Operation(i)).operation != Operation(i)) return false;
  }
  return true;
}
static_assert(everyOperationHasARow(), "an operation without a script function");

}  // namespace quorvant

#endif  // QUORVANT_FILTERS_FUNCTION_TABLE_H
