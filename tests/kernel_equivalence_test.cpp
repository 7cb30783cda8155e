// Every vector form of every row kernel against the scalar form, byte for
// byte, on each instruction set that was built and that this processor has
// (the others are skipped, saying why): rows of every width up to 300 and
// some large ones at unaligned starts with guard bytes around them, in place,
// against inaccessible pages on both sides, every operand combination, and
// whole planes through the walk at several pitches and heights. The 16-bit
// forms the same way at 9 to 16 bits, odd addresses included, with samples
// above the depth's largest; every operand combination where it is cheap.
// Then the scalar forms against the conformance suite's worked values, and
// the choice of forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define QUORVANT_HAS_PAGE_FENCES 1
#else
#define QUORVANT_HAS_PAGE_FENCES 0
#endif

#include "conformance/case_list.h"
#include "filters/function_table.h"
#include "filters/plane_walk.h"
#include "hosts/avisynth/cpu_flags.h"
#include "kernels/instruction_set.h"
#include "kernels/row_kernels.h"
#include "tests/function_rows.h"

namespace quorvant {

// Names the instruction set in test output (found by argument-dependent lookup).
void PrintTo(InstructionSet set, std::ostream* out) { *out << instructionSetName(set); }

namespace test {
namespace {

// --- operations under test ---------------------------------------------------

// Amount cases at `bits` bits: the corners 0 and M = 2^bits - 1, the half H
// and its neighbours, and a few between.
std::vector<RowAmounts> amountCasesFor(int amountCount, int bits = 8) {
  const int m = (1 << bits) - 1;
  const int h = 1 << (bits - 1);
  const std::vector<std::pair<int, int>> pairs =
      amountCount == 0   ? std::vector<std::pair<int, int>>{{0, 0}}
      : amountCount == 1 ? std::vector<std::pair<int, int>>{{0, 0}, {1, 0},     {20, 0}, {h - 1, 0},
                                                            {h, 0}, {m - 1, 0}, {m, 0}}
                         : std::vector<std::pair<int, int>>{{0, 0}, {0, m},     {m, 0},    {m, m},
                                                            {5, 5}, {1, m - 1}, {h, h - 1}};
  std::vector<RowAmounts> cases;
  for (const auto& pair : pairs) cases.push_back(rowAmountsAtDepth(bits, pair.first, pair.second));
  return cases;
}

// Runs the operation's form for `set` and samples of `sampleBytes` bytes
// over samples [0, width) of in[0 .. inputCount(op)).
void applyRow(const ScriptFunction& op, InstructionSet set, uint8_t* dst, const uint8_t* const* in,
              int width, RowAmounts amounts, int sampleBytes = 1) {
  rowKernel(op.operation, set, sampleBytes)(dst, in[0], in[1], in[2], width, amounts);
}

// The operation and its amounts, and the largest sample when it is not 255.
std::string describe(const ScriptFunction& op, RowAmounts amounts) {
  return std::string(op.name) + " amounts " + std::to_string(amounts.first) + "/" +
         std::to_string(amounts.second) +
         (amounts.maximum != 255 ? " M " + std::to_string(amounts.maximum) : "");
}

// --- buffers -------------------------------------------------------------------

void fillRandom(uint8_t* bytes, size_t count, uint64_t seed) {
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
  for (size_t i = 0; i < count; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    bytes[i] = uint8_t(state >> 32);
  }
}

// 16-bit samples: two bytes, little-endian, at any address.
int sample16(const uint8_t* row, size_t x) { return row[2 * x] | row[2 * x + 1] << 8; }
void setSample16(uint8_t* row, size_t x, int value) {
  row[2 * x] = uint8_t(value);
  row[2 * x + 1] = uint8_t(value >> 8);
}

// Writes `count` 16-bit samples: three in four within [0, maximum], the
// others anywhere up to 65535, as hosts do not police the bits above the depth.
void fillSamples16(uint8_t* bytes, size_t count, uint64_t seed, int maximum) {
  std::vector<uint8_t> noise(3 * count);
  fillRandom(noise.data(), noise.size(), seed);
  for (size_t i = 0; i < count; ++i) {
    const int value = noise[3 * i] | noise[3 * i + 1] << 8;
    setSample16(bytes, i, noise[3 * i + 2] % 4 == 0 ? value : value & maximum);
  }
}

// Widths 0 to 300 one by one (every remainder of every step width the forms
// use), then some large ones.
std::vector<int> rowWidths() {
  std::vector<int> widths;
  for (int w = 0; w <= 300; ++w) widths.push_back(w);
  for (int w : {511, 1920, 3840 + 13}) widths.push_back(w);
  return widths;
}

constexpr int kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// A row at a chosen offset from a 64-byte boundary, with guard bytes before
// and after it.
class GuardedRow {
 public:
  GuardedRow(int width, int offset, uint64_t seed)
      : width(width), bytes(size_t(kGuard + 64 + offset + width + kGuard), kGuardByte) {
    const uintptr_t afterGuard = reinterpret_cast<uintptr_t>(bytes.data()) + kGuard;
    start = kGuard + int((64 - afterGuard % 64) % 64) + offset;
    fillRandom(data(), size_t(width), seed);
  }
  uint8_t* data() { return bytes.data() + start; }
  std::vector<uint8_t> row() const {
    return std::vector<uint8_t>(bytes.begin() + start, bytes.begin() + start + width);
  }
  bool guardsIntact() const {
    auto isGuard = [](uint8_t b) { return b == kGuardByte; };
    return std::all_of(bytes.begin(), bytes.begin() + start, isGuard) &&
           std::all_of(bytes.begin() + start + width, bytes.end(), isGuard);
  }

 private:
  int width;
  std::vector<uint8_t> bytes;
  int start;
};

// --- the fixture: one instruction set per instantiation ------------------------

class KernelEquivalence : public ::testing::TestWithParam<InstructionSet> {
 protected:
  void SetUp() override {
    const InstructionSet set = GetParam();
    if (!isBuilt(set)) GTEST_SKIP() << instructionSetName(set) << " forms are not built here";
    if (!processorHas(detectProcessorFeatures(), set)) {
      GTEST_SKIP() << "this processor lacks " << instructionSetName(set);
    }
    vector = set;
  }

  // The rows whose operation the set under test has a form of for samples
  // of `sampleBytes` bytes; the others run the next set down's, tested there.
  std::vector<const ScriptFunction*> rowsWithForms(int sampleBytes) const {
    std::vector<const ScriptFunction*> rows;
    for (const ScriptFunction* row : operationRows()) {
      if (hasOwnForm(row->operation, vector, sampleBytes)) rows.push_back(row);
    }
    return rows;
  }

  InstructionSet vector = InstructionSet::scalar;
  const InstructionSet scalar = InstructionSet::scalar;
};

TEST_P(KernelEquivalence, RowsEqualScalarAtEveryWidthAndOffset) {
  // Start offsets from a 64-byte boundary: destination and up to three inputs.
  const int offsets[][4] = {{0, 0, 0, 0}, {1, 3, 5, 7}, {15, 0, 9, 33}};
  for (const ScriptFunction* row : rowsWithForms(1)) {
    const ScriptFunction& op = *row;
    for (const RowAmounts amounts : amountCasesFor(op.amountCount)) {
      for (int width : rowWidths()) {
        for (const auto& offset : offsets) {
          std::vector<GuardedRow> inputs;
          const uint8_t* in[3] = {};
          for (int i = 0; i < inputCount(op); ++i) {
            inputs.emplace_back(width, offset[i + 1], uint64_t(width * 7 + i));
          }
          for (int i = 0; i < inputCount(op); ++i) in[i] = inputs[size_t(i)].data();
          GuardedRow expected(width, 0, 99);
          GuardedRow actual(width, offset[0], 99);
          applyRow(op, scalar, expected.data(), in, width, amounts);
          applyRow(op, vector, actual.data(), in, width, amounts);
          const std::string where = describe(op, amounts) + " width " + std::to_string(width) +
                                    " offset " + std::to_string(offset[0]);
          ASSERT_EQ(actual.row(), expected.row()) << where;
          ASSERT_TRUE(actual.guardsIntact()) << where;
          for (const GuardedRow& input : inputs) ASSERT_TRUE(input.guardsIntact()) << where;
        }
      }
    }
  }
}

// The vector forms split a row by where its output starts (the bytes before
// the first aligned store go to a narrower form): every output start from a
// 64-byte boundary, with the inputs elsewhere, and in place.
TEST_P(KernelEquivalence, RowsEqualScalarAtEveryOutputAlignment) {
  std::vector<int> widths;
  for (int w = 0; w <= 100; ++w) widths.push_back(w);
  for (int w : {127, 128, 129, 300, 1920 + 13}) widths.push_back(w);
  for (const ScriptFunction* row : rowsWithForms(1)) {
    const ScriptFunction& op = *row;
    const RowAmounts amounts = amountCasesFor(op.amountCount).back();
    for (int offset = 0; offset < 64; ++offset) {
      for (int width : widths) {
        for (bool inPlace : {false, true}) {
          std::vector<GuardedRow> inputs;
          const uint8_t* in[3] = {};
          for (int i = 0; i < inputCount(op); ++i) {
            const int inputOffset = inPlace && i == 0 ? offset : (offset * 7 + 5 * i + 3) % 64;
            inputs.emplace_back(width, inputOffset, uint64_t(width * 3 + i));
          }
          for (int i = 0; i < inputCount(op); ++i) in[i] = inputs[size_t(i)].data();
          GuardedRow expected(width, 0, 99);
          GuardedRow separate(width, offset, 99);
          GuardedRow& actual = inPlace ? inputs[0] : separate;
          applyRow(op, scalar, expected.data(), in, width, amounts);
          applyRow(op, vector, actual.data(), in, width, amounts);
          const std::string where = describe(op, amounts) + " width " + std::to_string(width) +
                                    " output offset " + std::to_string(offset) +
                                    (inPlace ? " in place" : "");
          ASSERT_EQ(actual.row(), expected.row()) << where;
          ASSERT_TRUE(actual.guardsIntact()) << where;
          for (const GuardedRow& input : inputs) ASSERT_TRUE(input.guardsIntact()) << where;
        }
      }
    }
  }
}

TEST_P(KernelEquivalence, InPlaceEqualsOutOfPlace) {
  for (const ScriptFunction* row : rowsWithForms(1)) {
    const ScriptFunction& op = *row;
    for (const RowAmounts amounts : amountCasesFor(op.amountCount)) {
      for (int width : rowWidths()) {
        std::vector<GuardedRow> inputs;
        const uint8_t* in[3] = {};
        for (int i = 0; i < inputCount(op); ++i) inputs.emplace_back(width, i, uint64_t(width + i));
        for (int i = 0; i < inputCount(op); ++i) in[i] = inputs[size_t(i)].data();
        GuardedRow expected(width, 0, 0);
        applyRow(op, scalar, expected.data(), in, width, amounts);
        applyRow(op, vector, inputs[0].data(), in, width, amounts);  // dst is the first input
        const std::string where = describe(op, amounts) + " width " + std::to_string(width);
        ASSERT_EQ(inputs[0].row(), expected.row()) << where;
        ASSERT_TRUE(inputs[0].guardsIntact()) << where;
      }
    }
  }
}

// Every combination of operand bytes, each amount case (every shift), in one
// row per case: the arithmetic of the vector forms equals the scalar form's.
TEST_P(KernelEquivalence, EveryOperandCombination) {
  for (const ScriptFunction* row : rowsWithForms(1)) {
    const ScriptFunction& op = *row;
    const size_t count = size_t(1) << (8 * inputCount(op));
    std::vector<std::vector<uint8_t>> inputs(size_t(inputCount(op)), std::vector<uint8_t>(count));
    const uint8_t* in[3] = {};
    for (size_t i = 0; i < count; ++i) {
      for (int k = 0; k < inputCount(op); ++k) inputs[size_t(k)][i] = uint8_t(i >> (8 * k));
    }
    for (int k = 0; k < inputCount(op); ++k) in[k] = inputs[size_t(k)].data();
    std::vector<RowAmounts> amountCases = amountCasesFor(op.amountCount);
    if (op.operation == Operation::shiftedMinimum) {
      amountCases.clear();
      for (int shift = 0; shift < 256; ++shift) {
        amountCases.push_back(rowAmountsAtDepth(8, shift, 0));
      }
    }
    std::vector<uint8_t> expected(count), actual(count);
    for (const RowAmounts amounts : amountCases) {
      applyRow(op, scalar, expected.data(), in, int(count), amounts);
      applyRow(op, vector, actual.data(), in, int(count), amounts);
      const auto differs = std::mismatch(actual.begin(), actual.end(), expected.begin());
      ASSERT_TRUE(differs.first == actual.end())
          << describe(op, amounts) << " operands index " << (differs.first - actual.begin()) << ": "
          << int(*differs.first) << " instead of " << int(*differs.second);
    }
  }
}

#if QUORVANT_HAS_PAGE_FENCES
// A region between two inaccessible pages, so that any read or write just
// outside it faults.
class FencedRegion {
 public:
  explicit FencedRegion(size_t size) : page(size_t(sysconf(_SC_PAGESIZE))) {
    usable = (size + page - 1) / page * page;
    total = usable + 2 * page;
    void* mapping =
        mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    base = static_cast<uint8_t*>(mapping);
    mprotect(base, page, PROT_NONE);
    mprotect(base + page + usable, page, PROT_NONE);
  }
  ~FencedRegion() { munmap(base, total); }
  FencedRegion(const FencedRegion&) = delete;
  FencedRegion& operator=(const FencedRegion&) = delete;

  uint8_t* first() { return base + page; }
  uint8_t* end() { return base + page + usable; }

 private:
  size_t page;
  size_t usable;
  size_t total;
  uint8_t* base;
};

TEST_P(KernelEquivalence, NeverTouchesBytesOutsideTheRow) {
  for (const ScriptFunction* row : rowsWithForms(1)) {
    const ScriptFunction& op = *row;
    for (int width : rowWidths()) {
      // Every row ends at the fence after it, then starts at the fence before it.
      for (bool atEnd : {true, false}) {
        std::vector<std::unique_ptr<FencedRegion>> regions;
        uint8_t* rows[4] = {};
        for (int i = 0; i <= inputCount(op); ++i) {
          regions.push_back(std::make_unique<FencedRegion>(size_t(width)));
          rows[i] = atEnd ? regions.back()->end() - width : regions.back()->first();
          fillRandom(rows[i], size_t(width), uint64_t(i));
        }
        std::vector<uint8_t> expected(static_cast<size_t>(width), 0);
        const uint8_t* in[3] = {rows[1], rows[2], rows[3]};
        applyRow(op, scalar, expected.data(), in, width, amountCasesFor(op.amountCount).back());
        applyRow(op, vector, rows[0], in, width, amountCasesFor(op.amountCount).back());
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), rows[0]))
            << op.name << " width " << width;
      }
    }
  }
}
#endif

// A plane's row width and pitch, in bytes.
struct PlaneShape {
  int width;
  int pitch;
};

// Whole planes through the walk: with `vector`'s form for samples of
// `sampleBytes` bytes it writes the same bytes as with the scalar form, in
// place and out of place, and nothing before the plane's first row or after
// its last row's end.
void expectPlanesEqualScalar(const ScriptFunction& op, InstructionSet vector, int sampleBytes,
                             RowAmounts amounts, const std::vector<PlaneShape>& shapes) {
  const int heights[] = {1, 2, 3, 17};
  auto fill = [&](std::vector<uint8_t>& bytes, uint64_t seed) {
    if (sampleBytes == 1) {
      fillRandom(bytes.data(), bytes.size(), seed);
    } else {
      fillSamples16(bytes.data(), bytes.size() / 2, seed, amounts.maximum);
    }
  };
  for (const PlaneShape shape : shapes) {
    for (int height : heights) {
      for (bool inPlace : {false, true}) {
        if (inPlace && op.output != OutputFrame::inPlace) continue;
        const size_t planeBytes = size_t(shape.pitch) * size_t(height);
        // Plane buffers: kGuard bytes, the plane, kGuard bytes.
        std::vector<std::vector<uint8_t>> inputs(size_t(inputCount(op)));
        for (int i = 0; i < inputCount(op); ++i) {
          inputs[size_t(i)].resize(planeBytes + 2 * kGuard);
          fill(inputs[size_t(i)], uint64_t(i + height));
        }
        std::vector<uint8_t> initialOutput(planeBytes + 2 * kGuard);
        if (inPlace) {
          initialOutput = inputs[0];
        } else {
          fill(initialOutput, 77);
        }
        auto run = [&](InstructionSet set) {
          std::vector<std::vector<uint8_t>> in = inputs;
          std::vector<uint8_t> out = initialOutput;
          std::vector<uint8_t>& target = inPlace ? in[0] : out;
          const MutablePlaneView dst{target.data() + kGuard, shape.pitch, shape.width, height};
          PlaneView views[3];
          for (int i = 0; i < inputCount(op); ++i) {
            views[i] = PlaneView{in[size_t(i)].data() + kGuard, shape.pitch, shape.width, height};
          }
          if (inPlace) views[0] = PlaneView{dst.data, dst.pitch, dst.rowWidth, dst.height};
          walkPlanes(PlaneKernel{rowKernel(op.operation, set, sampleBytes), sampleBytes, amounts},
                     dst, views, inputCount(op), rowCoverOf(op.output));
          return target;
        };
        const std::vector<uint8_t> expected = run(InstructionSet::scalar);
        const std::vector<uint8_t> actual = run(vector);
        const std::string where = describe(op, amounts) + " width " + std::to_string(shape.width) +
                                  " pitch " + std::to_string(shape.pitch) + " height " +
                                  std::to_string(height) + (inPlace ? " in place" : "");
        ASSERT_EQ(actual, expected) << where;
        // The guards before row 0 and after the last row's pitch stay as they were.
        const size_t writtenEnd = kGuard + planeBytes;
        ASSERT_TRUE(std::equal(actual.begin(), actual.begin() + kGuard, initialOutput.begin()))
            << where;
        ASSERT_TRUE(std::equal(actual.begin() + std::ptrdiff_t(writtenEnd), actual.end(),
                               initialOutput.begin() + std::ptrdiff_t(writtenEnd)))
            << where;
      }
    }
  }
}

TEST_P(KernelEquivalence, PlanesEqualScalarForEveryPitchAndHeight) {
  // Pitches equal to the width, rounded up to 16, with room to spare, and
  // below the width rounded up to 16 (the aligned width is then the width).
  const std::vector<PlaneShape> shapes = {{128, 128}, {130, 144}, {130, 136},
                                          {200, 256}, {333, 336}, {333, 340},
                                          {640, 640}, {720, 768}, {1920, 1920}};
  for (const ScriptFunction* row : rowsWithForms(1)) {
    const ScriptFunction& op = *row;
    expectPlanesEqualScalar(op, vector, 1, amountCasesFor(op.amountCount).back(), shapes);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, KernelEquivalence,
                         ::testing::Values(InstructionSet::mmx, InstructionSet::sse2,
                                           InstructionSet::avx2, InstructionSet::avx512,
                                           InstructionSet::neon),
                         [](const ::testing::TestParamInfo<InstructionSet>& info) {
                           return std::string(instructionSetName(info.param));
                         });

// --- 9- to 16-bit samples ---------------------------------------------------------

// The 16-bit vector forms against the 16-bit scalar form, at these depths,
// with samples above the depth's largest among the inputs.
class KernelEquivalence16 : public KernelEquivalence {};

constexpr int kDepths[] = {9, 10, 12, 14, 16};

std::vector<RowAmounts> amountCasesFor(const ScriptFunction& op, int bits) {
  return amountCasesFor(op.amountCount, bits);
}

// One row of `width` samples in `vector`'s form against the scalar form:
// output and inputs at byte offsets[0] and offsets[1 ..] from a 64-byte
// boundary (the output over the first input when in place), guard bytes
// around every row.
void expectRow16EqualsScalar(const ScriptFunction& op, InstructionSet vector, RowAmounts amounts,
                             int width, const int* offsets, bool inPlace) {
  const int bytes = 2 * width;
  std::vector<GuardedRow> inputs;
  const uint8_t* in[3] = {};
  for (int i = 0; i < inputCount(op); ++i) {
    const uint64_t seed = uint64_t(width * 7 + i);
    inputs.emplace_back(bytes, inPlace && i == 0 ? offsets[0] : offsets[i + 1], seed);
    fillSamples16(inputs.back().data(), size_t(width), seed, amounts.maximum);
  }
  for (int i = 0; i < inputCount(op); ++i) in[i] = inputs[size_t(i)].data();
  GuardedRow expected(bytes, 0, 99);
  GuardedRow separate(bytes, offsets[0], 99);
  GuardedRow& actual = inPlace ? inputs[0] : separate;
  applyRow(op, InstructionSet::scalar, expected.data(), in, width, amounts, 2);
  applyRow(op, vector, actual.data(), in, width, amounts, 2);
  std::string where = describe(op, amounts) + " width " + std::to_string(width) + " offsets";
  for (int i = 0; i <= inputCount(op); ++i) where += " " + std::to_string(offsets[i]);
  if (inPlace) where += " in place";
  ASSERT_EQ(actual.row(), expected.row()) << where;
  ASSERT_TRUE(actual.guardsIntact()) << where;
  for (const GuardedRow& input : inputs) ASSERT_TRUE(input.guardsIntact()) << where;
}

TEST_P(KernelEquivalence16, RowsEqualScalarAtEveryDepthWidthAndOffset) {
  const int offsets[][4] = {{0, 0, 0, 0}, {1, 3, 5, 7}, {15, 0, 9, 33}, {2, 1, 62, 63}};
  for (const ScriptFunction* row : rowsWithForms(2)) {
    const ScriptFunction& op = *row;
    for (int bits : kDepths) {
      for (const RowAmounts amounts : amountCasesFor(op, bits)) {
        for (int width : rowWidths()) {
          for (const auto& offset : offsets) {
            expectRow16EqualsScalar(op, vector, amounts, width, offset, false);
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

// Every output start from a 64-byte boundary, odd ones included, with the
// inputs elsewhere, and in place: the AVX2 and AVX-512 forms split a row
// where their aligned stores begin, and an output at an odd address has no
// aligned store of whole samples. The depth and the amounts change with the width.
TEST_P(KernelEquivalence16, RowsEqualScalarAtEveryOutputOffset) {
  for (const ScriptFunction* row : rowsWithForms(2)) {
    const ScriptFunction& op = *row;
    for (int width = 0; width <= 300; ++width) {
      const std::vector<RowAmounts> cases = amountCasesFor(op, kDepths[width % 5]);
      const RowAmounts amounts = cases[size_t(width) % cases.size()];
      for (int offset = 0; offset < 64; ++offset) {
        const int offsets[4] = {offset, (offset * 7 + 3) % 64, (offset * 5 + 8) % 64,
                                (offset * 3 + 13) % 64};
        for (bool inPlace : {false, true}) {
          expectRow16EqualsScalar(op, vector, amounts, width, offsets, inPlace);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

// Samples in `count` rows of `inputs`, where input k of sample i is
// values[(i / values.size()^k) % values.size()]: every combination.
std::vector<std::vector<uint8_t>> everyCombination(const std::vector<int>& values, int inputs) {
  size_t count = 1;
  for (int k = 0; k < inputs; ++k) count *= values.size();
  std::vector<std::vector<uint8_t>> rows(size_t(inputs), std::vector<uint8_t>(2 * count));
  for (size_t i = 0; i < count; ++i) {
    size_t rest = i;
    for (int k = 0; k < inputs; ++k) {
      setSample16(rows[size_t(k)].data(), i, values[rest % values.size()]);
      rest /= values.size();
    }
  }
  return rows;
}

// The vector form over the rows against the scalar form; reports the first
// sample that differs with its operands.
void expectSamplesEqualScalar(const ScriptFunction& op, InstructionSet vector,
                              const std::vector<std::vector<uint8_t>>& rows, RowAmounts amounts) {
  const size_t count = rows[0].size() / 2;
  const uint8_t* in[3] = {};
  for (size_t k = 0; k < rows.size(); ++k) in[k] = rows[k].data();
  std::vector<uint8_t> expected(2 * count), actual(2 * count);
  applyRow(op, InstructionSet::scalar, expected.data(), in, int(count), amounts, 2);
  applyRow(op, vector, actual.data(), in, int(count), amounts, 2);
  for (size_t i = 0; i < count; ++i) {
    if (sample16(actual.data(), i) == sample16(expected.data(), i)) continue;
    std::string operands;
    for (size_t k = 0; k < rows.size(); ++k) operands += " " + std::to_string(sample16(in[k], i));
    FAIL() << describe(op, amounts) << " operands" << operands << ": " << sample16(actual.data(), i)
           << " instead of " << sample16(expected.data(), i);
  }
}

// Every 16-bit sample for one input at every depth; every pair of 10-bit
// samples for the first two inputs, a third (Clamp's lower bound) taking
// the corner values in turn.
TEST_P(KernelEquivalence16, EveryOperandWhereCheap) {
  std::vector<int> everySample(65536), tenBits(1024);
  for (int v = 0; v < 65536; ++v) everySample[size_t(v)] = v;
  for (int v = 0; v < 1024; ++v) tenBits[size_t(v)] = v;
  for (const ScriptFunction* row : rowsWithForms(2)) {
    const ScriptFunction& op = *row;
    if (inputCount(op) == 1) {
      const auto rows = everyCombination(everySample, 1);
      for (int bits : kDepths) {
        for (const RowAmounts amounts : amountCasesFor(op, bits)) {
          expectSamplesEqualScalar(op, vector, rows, amounts);
          if (HasFatalFailure()) return;
        }
      }
      continue;
    }
    auto rows = everyCombination(tenBits, 2);
    const std::vector<int> thirds = inputCount(op) == 3
                                        ? std::vector<int>{0, 1, 511, 512, 1022, 1023, 1024, 65535}
                                        : std::vector<int>{};
    if (inputCount(op) == 3) rows.emplace_back(rows[0].size());
    for (size_t t = 0; t < std::max<size_t>(thirds.size(), 1); ++t) {
      if (inputCount(op) == 3) {
        for (size_t i = 0; i < rows[2].size() / 2; ++i) setSample16(rows[2].data(), i, thirds[t]);
      }
      for (const RowAmounts amounts : amountCasesFor(op, 10)) {
        expectSamplesEqualScalar(op, vector, rows, amounts);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Samples at the corners of each depth and of 16 bits, every combination
// of them over the inputs, at every depth and amount case: above the
// depth's largest the formulas saturate or wrap as the scalar form does.
TEST_P(KernelEquivalence16, CornerSamplesAtEveryDepth) {
  for (const ScriptFunction* row : rowsWithForms(2)) {
    const ScriptFunction& op = *row;
    for (int bits : kDepths) {
      const int m = (1 << bits) - 1;
      const int h = 1 << (bits - 1);
      std::vector<int> corners = {0,     1,     2,     h - 2, h - 1, h,     h + 1,
                                  m - 1, m,     m + 1, m + 2, 2 * m, 32767, 32768,
                                  32769, 65534, 65535, 12345, 40000};
      for (int& value : corners) value &= 0xFFFF;
      const auto rows = everyCombination(corners, inputCount(op));
      for (const RowAmounts amounts : amountCasesFor(op, bits)) {
        expectSamplesEqualScalar(op, vector, rows, amounts);
        if (HasFatalFailure()) return;
      }
    }
  }
}

#if QUORVANT_HAS_PAGE_FENCES
// Rows that end at the fence after them or start at the fence before them,
// and rows at an odd address that end one byte before the fence: a sample
// written or read past the row's end would reach into the fence.
TEST_P(KernelEquivalence16, NeverTouchesBytesOutsideTheRow) {
  enum class Placement { atEnd, atStart, oddBeforeEnd };
  for (const ScriptFunction* row : rowsWithForms(2)) {
    const ScriptFunction& op = *row;
    for (int bits : kDepths) {
      const RowAmounts amounts = amountCasesFor(op, bits).back();
      for (int width : rowWidths()) {
        const size_t bytes = 2 * size_t(width);
        for (Placement placement :
             {Placement::atEnd, Placement::atStart, Placement::oddBeforeEnd}) {
          std::vector<std::unique_ptr<FencedRegion>> regions;
          uint8_t* rows[4] = {};
          for (int i = 0; i <= inputCount(op); ++i) {
            regions.push_back(std::make_unique<FencedRegion>(bytes + 1));
            FencedRegion& region = *regions.back();
            rows[i] = placement == Placement::atStart ? region.first()
                      : placement == Placement::atEnd ? region.end() - bytes
                                                      : region.end() - bytes - 1;
            fillSamples16(rows[i], size_t(width), uint64_t(i + bits), amounts.maximum);
            if (placement == Placement::oddBeforeEnd) rows[i][bytes] = kGuardByte;
          }
          std::vector<uint8_t> expected(bytes, 0);
          const uint8_t* in[3] = {rows[1], rows[2], rows[3]};
          applyRow(op, InstructionSet::scalar, expected.data(), in, width, amounts, 2);
          applyRow(op, vector, rows[0], in, width, amounts, 2);
          const std::string where = describe(op, amounts) + " width " + std::to_string(width);
          ASSERT_TRUE(std::equal(expected.begin(), expected.end(), rows[0])) << where;
          if (placement == Placement::oddBeforeEnd) {
            ASSERT_EQ(rows[0][bytes], kGuardByte) << where;
          }
        }
      }
    }
  }
}
#endif

TEST_P(KernelEquivalence16, PlanesEqualScalarForEveryPitchAndHeight) {
  // Row widths and pitches in bytes, two per sample: pitches equal to the
  // width, rounded up to 16, with room to spare, and below the width
  // rounded up to 16.
  const std::vector<PlaneShape> shapes = {{256, 256},   {260, 272},   {260, 264},
                                          {400, 512},   {666, 672},   {666, 680},
                                          {1280, 1280}, {1440, 1536}, {3840, 3840}};
  for (const ScriptFunction* row : rowsWithForms(2)) {
    const ScriptFunction& op = *row;
    for (int bits : kDepths) {
      expectPlanesEqualScalar(op, vector, 2, amountCasesFor(op, bits).back(), shapes);
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, KernelEquivalence16,
                         ::testing::Values(InstructionSet::sse2, InstructionSet::avx2,
                                           InstructionSet::avx512, InstructionSet::neon),
                         [](const ::testing::TestParamInfo<InstructionSet>& info) {
                           return std::string(instructionSetName(info.param));
                         });

// --- the reference itself and the choice of forms -----------------------------

// One output sample of a call through the scalar form of `name`'s row at
// `bits` bits, from the clips' samples and the script integers, each in
// argument order as the case list gives them; then through the scalar form
// of `outer` (a one-clip function), unless it is null. Each sample sits one
// byte past an even address, as any address may be.
int scalarCall(const char* outer, const char* name, int bits, const int* clips,
               const Integers& integers) {
  const ScriptFunction* function = scriptFunctionNamed(name);
  if (!function) throw std::invalid_argument(std::string("no row ") + name);
  const ArgumentPlaces places(*function);
  const int sampleBytes = bytesPerSample(bits);
  auto setSample = [&](uint8_t* at, int value) {
    if (sampleBytes == 1) {
      *at = uint8_t(value);
    } else {
      setSample16(at, 0, value);
    }
  };
  uint8_t in[3][3] = {}, out[3] = {};
  for (int i = 0; i < inputCount(*function); ++i) setSample(in[i] + 1, clips[places.clipAt[i]]);
  long long amounts[kMaxAmounts] = {};
  for (int i = 0; i < function->amountCount; ++i) {
    amounts[i] = integers.values[places.integerAt[i]];
  }
  rowKernel(function->operation, InstructionSet::scalar, sampleBytes)(
      out + 1, in[0] + 1, in[1] + 1, in[2] + 1, 1, rowAmountsAtDepth(bits, amounts[0], amounts[1]));
  const int result = sampleBytes == 1 ? out[1] : sample16(out + 1, 0);
  if (!outer) return result;
  return scalarCall(nullptr, outer, bits, &result, Integers{});
}

// The scalar forms against the conformance suite's worked values
// (conformance/case_list.h): at 8 bits, and at 10 and 16 bits with samples
// above the depth's largest among them.
TEST(ScalarForms, MatchWorkedValues) {
  auto describe = [](const char* outer, const char* name, int bits, const int* clips,
                     const Integers& integers) {
    std::string text = std::string(outer ? outer : "") + (outer ? " of " : "") + name + " at " +
                       std::to_string(bits) + " bits of";
    for (int i = 0; i < kMaxClips; ++i) text += " " + std::to_string(clips[i]);
    for (int value : integers.values) text += " / " + std::to_string(value);
    return text;
  };
  for (int i = 0; i < kWorkedValueCount; ++i) {
    const WorkedValue& w = kWorkedValues[i];
    const int clips[kMaxClips] = {w.clips[0], w.clips[1], w.clips[2]};
    EXPECT_EQ(scalarCall(w.outer, w.function, 8, clips, w.integers), int(w.output))
        << describe(w.outer, w.function, 8, clips, w.integers);
  }
  for (int i = 0; i < kDepthWorkedValueCount; ++i) {
    const DepthWorkedValue& w = kDepthWorkedValues[i];
    EXPECT_EQ(scalarCall(w.outer, w.function, w.bits, w.clips, w.integers), w.output)
        << describe(w.outer, w.function, w.bits, w.clips, w.integers);
  }
}

// A set without a form of an operation gives way to the next set down that
// the processor has: the MMX set has no 16-bit forms, so 16-bit samples run
// the scalar forms under it and on a processor without SSE2, while 8-bit
// samples there run the MMX forms.
TEST(InstructionSetChoice, ASetWithoutAFormGivesWayToTheNextSetDown) {
#if !(QUORVANT_HAS_MMX_KERNELS && QUORVANT_HAS_SSE2_KERNELS)
  GTEST_SKIP() << "the mmx and sse2 forms are not both built here";
#endif
  using S = InstructionSet;
  const ProcessorFeatures everything = {true, true, true, true, true, false};
  const ProcessorFeatures noSse2 = {true, true, false, false, false, false};  // Pentium III
  for (const ScriptFunction* row : operationRows()) {
    const Operation op = row->operation;
    const RowKernel scalar16 = rowKernel(op, S::scalar, 2);
    ASSERT_FALSE(hasOwnForm(op, S::mmx, 2)) << row->name;
    EXPECT_EQ(rowKernel(op, S::mmx, 2), scalar16) << row->name;
    EXPECT_EQ(rowKernelFor(op, everything, S::mmx, 2), scalar16) << row->name;
    EXPECT_EQ(rowKernelFor(op, noSse2, S::avx512, 2), scalar16) << row->name;
    EXPECT_EQ(rowKernelFor(op, noSse2, S::avx512, 1), rowKernel(op, S::mmx, 1)) << row->name;
    EXPECT_EQ(rowKernelFor(op, everything, S::sse2, 2), rowKernel(op, S::sse2, 2)) << row->name;
  }
}

// The version-2 entry's ceiling: without SSE2 in the host's flags nothing
// wider than the 64-bit multimedia forms, with it up to AVX2, whatever else
// the flags report (AviSynth+'s AVX flags included).
TEST(InstructionSetChoice, CeilingFollowsTheHostsSse2Flag) {
  constexpr int kIntegerSse = 0x08;
  constexpr int kSse3 = 0x100;
  const struct {
    int hostFlags;
    InstructionSet ceiling;
  } cases[] = {
      {0, InstructionSet::mmx},
      {kCpuFlagMmx, InstructionSet::mmx},
      {kCpuFlagMmx | kIntegerSse | kCpuFlagSse, InstructionSet::mmx},
      {kCpuFlagMmx | kIntegerSse | kCpuFlagSse | kSse3, InstructionSet::mmx},
      {~kCpuFlagSse2, InstructionSet::mmx},
      {kCpuFlagSse2, InstructionSet::avx2},
      {kCpuFlagMmx | kIntegerSse | kCpuFlagSse | kCpuFlagSse2, InstructionSet::avx2},
      {kCpuFlagMmx | kIntegerSse | kCpuFlagSse | kCpuFlagSse2 | kSse3, InstructionSet::avx2},
      {kCpuFlagSse2 | kCpuFlagAvx2 | kCpuFlagAvx512Fast, InstructionSet::avx2},
      {~0, InstructionSet::avx2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instructionSetCeiling(AvisynthEntry::version2, c.hostFlags), c.ceiling)
        << "host flags " << c.hostFlags;
  }
}

// The flags of AviSynth+ (the C entry's host), as it reports them on x86
// and as a script's SetMaxCPU leaves them.
constexpr int kBelowAvx2 = 0x1FFF;  // every flag below AVX2's, SSE2 among them
constexpr int kAvx512Features = 0x100000 | 0x2000000 | 0x4000000;  // F, BW, VL
constexpr int kAvx512BaseGroup = 0x20000000;
constexpr int kUpToAvx2 = kBelowAvx2 | kCpuFlagAvx2;
constexpr int kUpToAvx512Fast = kUpToAvx2 | kAvx512Features | kAvx512BaseGroup | kCpuFlagAvx512Fast;

// The C entry's ceiling: each wide set only under its own flag.
TEST(InstructionSetChoice, CInterfaceCeilingFollowsTheHostsWideFlags) {
  const struct {
    const char* host;
    int hostFlags;
    InstructionSet ceiling;
  } cases[] = {
      {"a processor with the fast AVX-512 group", kUpToAvx512Fast, InstructionSet::avx512},
      {"every flag", ~0, InstructionSet::avx512},
      {"SetMaxCPU(\"avx512base\")", kUpToAvx2 | kAvx512Features | kAvx512BaseGroup,
       InstructionSet::avx2},
      {"AVX-512 without the fast group (the first AVX-512 cores)", kUpToAvx2 | kAvx512Features,
       InstructionSet::avx2},
      {"SetMaxCPU(\"avx2\")", kUpToAvx2, InstructionSet::avx2},
      {"the fast group without AVX2 (SetMaxCPU(\"avx2-\"))", kUpToAvx512Fast & ~kCpuFlagAvx2,
       InstructionSet::avx512},
      {"SetMaxCPU(\"sse4.2\"), every flag below AVX2", kBelowAvx2, InstructionSet::sse2},
      {"SSE2 alone", kCpuFlagSse2, InstructionSet::sse2},
      {"AVX2 without SSE2", kUpToAvx2 & ~kCpuFlagSse2, InstructionSet::avx2},
      {"no SSE2", kBelowAvx2 & ~kCpuFlagSse2, InstructionSet::mmx},
      {"nothing", 0, InstructionSet::mmx},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instructionSetCeiling(AvisynthEntry::c, c.hostFlags, FlagFamily::x86), c.ceiling)
        << c.host;
  }
}

// AviSynth+ on ARM reports flags of its own: the C entry's ceiling and
// requirement follow its NEON flag alone, for every function; the
// version-2 entry reads the x86 flags there too.
TEST(InstructionSetChoice, CInterfaceOnArmFollowsTheNeonFlag) {
  const struct {
    int hostFlags;
    InstructionSet ceiling;
    bool reported;
  } cases[] = {
      {kCpuFlagNeon, kEveryInstructionSet, true},
      {~0, kEveryInstructionSet, true},
      {0, InstructionSet::scalar, false},
      {~kCpuFlagNeon, InstructionSet::scalar, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instructionSetCeiling(AvisynthEntry::c, c.hostFlags, FlagFamily::arm), c.ceiling)
        << "host flags " << c.hostFlags;
    for (const ScriptFunction& function : kScriptFunctions) {
      EXPECT_EQ(reportsRequiredCpu(AvisynthEntry::c, function, c.hostFlags, FlagFamily::arm),
                c.reported)
          << function.name << " under host flags " << c.hostFlags;
    }
  }
  EXPECT_FALSE(reportsRequiredCpu(AvisynthEntry::version2, kClamp, kCpuFlagNeon | kCpuFlagMmx,
                                  FlagFamily::arm));
  EXPECT_TRUE(reportsRequiredCpu(AvisynthEntry::version2, kClamp, kCpuFlagSse, FlagFamily::arm));
}

// The set a filter runs for the processor's features under a ceiling. In
// the tests every set is built, the MMX forms included (on x86-64 the
// library has none: there a choice of mmx is scalar).
TEST(InstructionSetChoice, FollowsTheFeaturesUnderTheCeiling) {
#if !(QUORVANT_HAS_MMX_KERNELS && QUORVANT_HAS_SSE2_KERNELS && QUORVANT_HAS_AVX2_KERNELS && \
      QUORVANT_HAS_AVX512_KERNELS)
  GTEST_SKIP() << "not every instruction set is built here";
#endif
  using S = InstructionSet;
  // Features: MMX, integer SSE, SSE2, AVX2 (with the registers saved),
  // AVX-512 (the fast group, with the registers saved), NEON.
  const ProcessorFeatures everything = {true, true, true, true, true, false};
  const ProcessorFeatures noAvx512 = {true, true, true, true, false, false};
  const ProcessorFeatures noAvx2 = {true, true, true, false, false, false};
  const ProcessorFeatures noSse2 = {true, true, false, false, false, false};     // Pentium III
  const ProcessorFeatures mmxAlone = {true, false, false, false, false, false};  // Pentium MMX
  const ProcessorFeatures nothing = {false, false, false, false, false, false};
  const ProcessorFeatures avx2Alone = {false, false, false, true, false, false};
  const ProcessorFeatures avx512Alone = {false, false, false, false, true, false};
  const ProcessorFeatures noMmx = {false, true, true, false, false, false};
  const struct {
    const char* features;
    ProcessorFeatures has;
    S ceiling;
    S expected;
  } cases[] = {
      {"everything", everything, S::avx512, S::avx512},
      {"everything", everything, S::avx2, S::avx2},
      {"everything", everything, S::sse2, S::sse2},
      {"everything", everything, S::mmx, S::mmx},
      {"everything", everything, S::scalar, S::scalar},
      {"no AVX-512", noAvx512, S::avx512, S::avx2},
      {"no AVX-512", noAvx512, S::avx2, S::avx2},
      {"no AVX2", noAvx2, S::avx512, S::sse2},
      {"no AVX2", noAvx2, S::mmx, S::mmx},
      {"no SSE2", noSse2, S::avx512, S::mmx},
      {"no SSE2", noSse2, S::scalar, S::scalar},
      {"MMX without integer SSE", mmxAlone, S::avx512, S::scalar},
      {"MMX without integer SSE", mmxAlone, S::mmx, S::scalar},
      {"nothing", nothing, S::avx512, S::scalar},
      {"AVX2 alone", avx2Alone, S::avx512, S::avx2},
      {"AVX2 alone", avx2Alone, S::sse2, S::scalar},
      {"AVX-512 alone", avx512Alone, S::avx512, S::avx512},
      {"AVX-512 alone", avx512Alone, S::avx2, S::scalar},
      {"SSE2 without MMX", noMmx, S::avx512, S::sse2},
      {"SSE2 without MMX", noMmx, S::mmx, S::scalar},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseInstructionSet(c.has, c.ceiling), c.expected)
        << c.features << " under " << instructionSetName(c.ceiling);
  }
}

// What cpuid and xgetbv report of an x86 processor and its operating
// system, built from the features' bits.
struct X86Processor {
  X86FeatureRegisters registers;

  // MMX, SSE, SSE2; the operating system's xgetbv and AVX; AVX2.
  static X86Processor withAvx2() {
    return X86Processor{{1u << 27 | 1u << 28, 1u << 23 | 1u << 25 | 1u << 26, 1u << 5, 0, 0x07}};
  }
  // The first AVX-512 cores: F, DQ, CD, BW, VL, and the registers saved.
  static X86Processor withAvx512Base() {
    X86Processor p = withAvx2();
    p.registers.leaf7Ebx |= 1u << 16 | 1u << 17 | 1u << 28 | 1u << 30 | 1u << 31;
    p.registers.xcr0 = 0xE7;
    return p;
  }
  // Ice Lake, Zen 4 and later: also VBMI, VBMI2, VNNI, BITALG, VPOPCNTDQ
  // and the vector crypto features, GFNI, VAES, VPCLMULQDQ.
  static X86Processor withAvx512Fast() {
    X86Processor p = withAvx512Base();
    p.registers.leaf7Ecx |=
        1u << 1 | 1u << 6 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 14;
    return p;
  }
  X86Processor xcr0(uint64_t value) const {
    X86Processor p = *this;
    p.registers.xcr0 = value;
    return p;
  }
  X86Processor withoutLeaf7Ebx(int bit) const {
    X86Processor p = *this;
    p.registers.leaf7Ebx &= ~(1u << bit);
    return p;
  }
  X86Processor withoutLeaf7Ecx(int bit) const {
    X86Processor p = *this;
    p.registers.leaf7Ecx &= ~(1u << bit);
    return p;
  }
};

// The C entry's choice from the processor's registers and the host's
// flags: AVX-512 only on a processor with the whole fast group whose
// operating system saves the 512-bit and mask registers, and only under
// the host's fast AVX-512 flag.
TEST(InstructionSetChoice, CEntryChoiceFollowsTheProcessorAndTheHostsFlags) {
#if !(QUORVANT_HAS_MMX_KERNELS && QUORVANT_HAS_SSE2_KERNELS && QUORVANT_HAS_AVX2_KERNELS && \
      QUORVANT_HAS_AVX512_KERNELS)
  GTEST_SKIP() << "not every x86 instruction set is built here";
#endif
  using S = InstructionSet;
  const X86Processor fast = X86Processor::withAvx512Fast();
  const X86Processor base = X86Processor::withAvx512Base();
  const X86Processor avx2 = X86Processor::withAvx2();
  X86Processor noOsxsave = fast;
  noOsxsave.registers.leaf1Ecx &= ~(1u << 27);
  X86Processor noAvx = fast;
  noAvx.registers.leaf1Ecx &= ~(1u << 28);
  const struct {
    const char* processor;
    X86Processor registers;
    const char* host;
    int hostFlags;
    S expected;
  } cases[] = {
      {"fast AVX-512", fast, "every flag", kUpToAvx512Fast, S::avx512},
      {"fast AVX-512", fast, "SetMaxCPU(\"avx512base\")",
       kUpToAvx2 | kAvx512Features | kAvx512BaseGroup, S::avx2},
      {"fast AVX-512", fast, "SetMaxCPU(\"avx2\")", kUpToAvx2, S::avx2},
      {"fast AVX-512", fast, "SetMaxCPU(\"sse4.2\")", kBelowAvx2, S::sse2},
      {"fast AVX-512", fast, "no SSE2", kBelowAvx2 & ~kCpuFlagSse2, S::mmx},
      {"fast AVX-512, the OS saving YMM alone", fast.xcr0(0x07), "every flag", kUpToAvx512Fast,
       S::avx2},
      {"fast AVX-512, the OS saving no mask registers", fast.xcr0(0xC7), "every flag",
       kUpToAvx512Fast, S::avx2},
      {"fast AVX-512, the OS saving no upper ZMM halves", fast.xcr0(0xA7), "every flag",
       kUpToAvx512Fast, S::avx2},
      {"fast AVX-512, the OS saving no ZMM16-31", fast.xcr0(0x67), "every flag", kUpToAvx512Fast,
       S::avx2},
      {"fast AVX-512, the OS saving no AVX state", fast.xcr0(0x03), "every flag", kUpToAvx512Fast,
       S::sse2},
      {"fast AVX-512, xgetbv not enabled", noOsxsave, "every flag", kUpToAvx512Fast, S::sse2},
      {"fast AVX-512 without AVX", noAvx, "every flag", kUpToAvx512Fast, S::sse2},
      {"AVX-512 without the fast group", base, "every flag", kUpToAvx512Fast, S::avx2},
      {"AVX-512 without the fast group", base, "SetMaxCPU(\"avx2\")", kUpToAvx2, S::avx2},
      {"AVX2", avx2, "every flag", kUpToAvx512Fast, S::avx2},
      {"AVX2", avx2, "SetMaxCPU(\"sse4.2\")", kBelowAvx2, S::sse2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        chooseInstructionSet(x86FeaturesOf(c.registers.registers),
                             instructionSetCeiling(AvisynthEntry::c, c.hostFlags, FlagFamily::x86)),
        c.expected)
        << c.processor << ", host flags: " << c.host;
  }
  // Each feature of the fast group is needed: F, DQ, CD, BW, VL (leaf 7
  // ebx), VBMI, VBMI2, GFNI, VAES, VPCLMULQDQ, VNNI, BITALG, VPOPCNTDQ (ecx).
  for (int bit : {16, 17, 28, 30, 31}) {
    EXPECT_FALSE(x86FeaturesOf(fast.withoutLeaf7Ebx(bit).registers).avx512)
        << "without leaf 7 ebx bit " << bit;
  }
  for (int bit : {1, 6, 8, 9, 10, 11, 12, 14}) {
    EXPECT_FALSE(x86FeaturesOf(fast.withoutLeaf7Ecx(bit).registers).avx512)
        << "without leaf 7 ecx bit " << bit;
  }
  EXPECT_FALSE(x86FeaturesOf(fast.withoutLeaf7Ebx(5).registers).avx2) << "without AVX2's bit";
}

// On aarch64 the built sets are the scalar forms and NEON, which every
// aarch64 processor has.
TEST(InstructionSetChoice, NeonUnderTheCeilingOnArm) {
#if !QUORVANT_HAS_NEON_KERNELS
  GTEST_SKIP() << "neon forms are not built here";
#endif
  using S = InstructionSet;
  const ProcessorFeatures arm = {false, false, false, false, false, true};
  const ProcessorFeatures nothing = {false, false, false, false, false, false};
  const struct {
    ProcessorFeatures has;
    S ceiling;
    S expected;
  } cases[] = {
      {arm, kEveryInstructionSet, S::neon},
      {arm, S::scalar, S::scalar},
      {nothing, kEveryInstructionSet, S::scalar},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseInstructionSet(c.has, c.ceiling), c.expected)
        << "under " << instructionSetName(c.ceiling);
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvant
