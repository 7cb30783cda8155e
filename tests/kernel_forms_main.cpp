// Every vector form of the row kernels built for this target against the
// scalar form, byte for byte: widths 0 to 200 bytes at start offsets 0 to 7,
// out of place and in place, with the bytes around the row checked to stay
// untouched, for 8-bit samples and for 16-bit ones (at 10 bits); then every
// byte pair of the inputs at each of several amounts. A form the processor
// lacks is skipped, and said so.
#include <stdint.h>

#include "base/c_runtime.h"
#include "base/program_main.h"
#include "conformance/report.h"
#include "filters/function_table.h"
#include "kernels/instruction_set.h"
#include "kernels/row_kernels.h"

namespace quorvant::test {
namespace {

const RowAmounts kAmounts[] = {rowAmountsAtDepth(8, 0, 0), rowAmountsAtDepth(8, 5, 10),
                               rowAmountsAtDepth(8, 128, 1), rowAmountsAtDepth(8, 255, 255)};
const RowAmounts k10BitAmounts[] = {rowAmountsAtDepth(10, 0, 0), rowAmountsAtDepth(10, 20, 40),
                                    rowAmountsAtDepth(10, 1023, 1023)};

void run(InstructionSet set, Operation operation, uint8_t* dst, const uint8_t* const* in, int width,
         RowAmounts amounts, int sampleBytes = 1) {
  rowKernel(operation, set, sampleBytes)(dst, in[0], in[1], in[2], width, amounts);
}

uint8_t mixed(uint32_t v) {
  v *= 0x9E3779B1u;
  v ^= v >> 15;
  v *= 0x2C1B3C6Du;
  v ^= v >> 13;
  return uint8_t(v);
}

constexpr int kMaxWidth = 200;
constexpr int kRow = 256;   // room for the widest row at the largest offset
constexpr int kSlack = 32;  // bytes after the row that must stay untouched
constexpr int kBuffer = kRow + kSlack;
constexpr uint8_t kUntouched = 0xC3;

// Widths 0..kMaxWidth bytes at offsets 0..7, out of place and in place, of
// samples of `sampleBytes` bytes.
void widthsCase(Report& report, InstructionSet scalar, InstructionSet form, const char* formName,
                const ScriptFunction& function, RowAmounts amounts, int sampleBytes) {
  report.beginCase(Text() << formName << " " << function.name << " = scalar, " << 8 * sampleBytes
                          << "-bit samples, widths 0-" << kMaxWidth
                          << " bytes, offsets 0-7, amounts " << int(amounts.first) << " "
                          << int(amounts.second));
  uint8_t inputs[3][kBuffer];
  for (int i = 0; i < 3; ++i) {
    for (int b = 0; b < kBuffer; ++b) inputs[i][b] = mixed(uint32_t(i * kBuffer + b));
  }
  uint8_t expected[kBuffer];
  uint8_t actual[kBuffer];
  bool holds = true;
  for (int offset = 0; offset < 8 && holds; ++offset) {
    for (int width = 0; width <= kMaxWidth / sampleBytes && holds; ++width) {
      const uint8_t* in[3] = {inputs[0] + offset, inputs[1] + offset, inputs[2] + offset};
      memset(expected, kUntouched, sizeof expected);
      memset(actual, kUntouched, sizeof actual);
      run(scalar, function.operation, expected + offset, in, width, amounts, sampleBytes);
      run(form, function.operation, actual + offset, in, width, amounts, sampleBytes);
      Text what;
      what << "width " << width << " offset " << offset;
      holds = report.checkBytes(expected, actual, kBuffer, 0, what.c_str());

      // In place: the output is the first input.
      memcpy(actual, inputs[0], sizeof actual);
      memcpy(expected, inputs[0], sizeof expected);
      const uint8_t* inPlace[3] = {actual + offset, in[1], in[2]};
      run(scalar, function.operation, expected + offset, in, width, amounts, sampleBytes);
      run(form, function.operation, actual + offset, inPlace, width, amounts, sampleBytes);
      Text inPlaceWhat;
      inPlaceWhat << "in place, width " << width << " offset " << offset;
      holds = holds && report.checkBytes(expected, actual, kBuffer, 0, inPlaceWhat.c_str());
    }
  }
  report.endCase();
}

// Every pair (first input, second input) over rows of 256; a third input
// cycles through its values alongside.
void everyPairCase(Report& report, InstructionSet scalar, InstructionSet form, const char* formName,
                   const ScriptFunction& function, RowAmounts amounts) {
  report.beginCase(Text() << formName << " " << function.name << " = scalar on every byte pair, "
                          << "amounts " << int(amounts.first) << " " << int(amounts.second));
  uint8_t first[kRow];
  uint8_t second[kRow];
  uint8_t third[kRow];
  uint8_t expected[kRow];
  uint8_t actual[kRow];
  for (int x = 0; x < kRow; ++x) first[x] = uint8_t(x);
  for (int b = 0; b < 256; ++b) {
    for (int x = 0; x < kRow; ++x) {
      second[x] = uint8_t(b);
      third[x] = uint8_t(b * 7 + x * 3);
    }
    const uint8_t* in[3] = {first, second, third};
    run(scalar, function.operation, expected, in, kRow, amounts);
    run(form, function.operation, actual, in, kRow, amounts);
    Text what;
    what << "second input " << b << ", first input = column";
    if (!report.checkBytes(expected, actual, kRow, 0, what.c_str())) break;
  }
  report.endCase();
}

}  // namespace
}  // namespace quorvant::test

int programMain(int, char**) {
  using namespace quorvant;
  using namespace quorvant::test;
  Report report;
  const ProcessorFeatures features = detectProcessorFeatures();
  const InstructionSet scalar = InstructionSet::scalar;
  const InstructionSet sets[] = {InstructionSet::mmx, InstructionSet::sse2, InstructionSet::avx2,
                                 InstructionSet::avx512};
  for (InstructionSet set : sets) {
    const char* name = instructionSetName(set);
    if (!isBuilt(set)) continue;
    if (!processorHas(features, set)) {
      printf("skipped: the processor lacks %s\n", name);
      continue;
    }
    for (int operation = 0; operation < kOperationCount; ++operation) {
      const ScriptFunction& function = functionOf(Operation(operation));
      // The set's own forms; where it has none, the next set down's run,
      // checked there.
      for (const RowAmounts& amounts : kAmounts) {
        if (!hasOwnForm(function.operation, set, 1)) break;
        widthsCase(report, scalar, set, name, function, amounts, 1);
        everyPairCase(report, scalar, set, name, function, amounts);
        if (function.amountCount == 0) break;  // the other amounts change nothing
      }
      for (const RowAmounts& amounts : k10BitAmounts) {
        if (!hasOwnForm(function.operation, set, 2)) break;
        widthsCase(report, scalar, set, name, function, amounts, 2);
        if (function.amountCount == 0) break;
      }
    }
  }
  report.printSummary();
  return report.failed() == 0 && report.passed() > 0 ? 0 : 1;
}
