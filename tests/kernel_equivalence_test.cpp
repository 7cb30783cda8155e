// Every vector form of every row kernel against the scalar form, byte for
// byte, on each instruction set that was built and that this processor has
// (the others are skipped, saying why): rows of every width up to 300 and
// some large ones at unaligned starts with guard bytes around them, in place,
// against inaccessible pages on both sides, every operand combination, and
// whole planes through the walk at several pitches and heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define QUORVANT_HAS_PAGE_FENCES 1
#else
#define QUORVANT_HAS_PAGE_FENCES 0
#endif

#include "filters/cpu_flags.h"
#include "filters/function_table.h"
#include "filters/plane_walk.h"
#include "kernels/instruction_set.h"
#include "kernels/row_kernels.h"
#include "tests/function_rows.h"

namespace quorvant {

// Names the instruction set in test output (found by argument-dependent lookup).
void PrintTo(InstructionSet set, std::ostream* out) { *out << instructionSetName(set); }

namespace test {
namespace {

// --- operations under test ---------------------------------------------------

// The amounts each operation is tried with: the corners 0 and 255 and a few
// between.
std::vector<RowAmounts> amountCasesFor(int amountCount) {
  const std::vector<std::pair<int, int>> pairs =
      amountCount == 0   ? std::vector<std::pair<int, int>>{{0, 0}}
      : amountCount == 1 ? std::vector<std::pair<int, int>>{{0, 0},   {1, 0},   {20, 0}, {127, 0},
                                                            {128, 0}, {254, 0}, {255, 0}}
                         : std::vector<std::pair<int, int>>{{0, 0}, {0, 255}, {255, 0},  {255, 255},
                                                            {5, 5}, {1, 254}, {128, 127}};
  std::vector<RowAmounts> cases;
  for (const auto& pair : pairs) cases.push_back(rowAmountsAtDepth(8, pair.first, pair.second));
  return cases;
}

// Runs the operation's form for `set` over [0, width) of in[0 .. inputCount(op)).
void applyRow(const ScriptFunction& op, InstructionSet set, uint8_t* dst, const uint8_t* const* in,
              int width, RowAmounts amounts) {
  rowKernel(op.operation, set, 1)(dst, in[0], in[1], in[2], width, amounts);
}

std::string describe(const ScriptFunction& op, RowAmounts amounts) {
  return std::string(op.name) + " amounts " + std::to_string(amounts.first) + "/" +
         std::to_string(amounts.second);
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

  InstructionSet vector = InstructionSet::scalar;
  const InstructionSet scalar = InstructionSet::scalar;
};

TEST_P(KernelEquivalence, RowsEqualScalarAtEveryWidthAndOffset) {
  // Start offsets from a 64-byte boundary: destination and up to three inputs.
  const int offsets[][4] = {{0, 0, 0, 0}, {1, 3, 5, 7}, {15, 0, 9, 33}};
  for (const ScriptFunction* row : operationRows()) {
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
  for (const ScriptFunction* row : operationRows()) {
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
  for (const ScriptFunction* row : operationRows()) {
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
  for (const ScriptFunction* row : operationRows()) {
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
  for (const ScriptFunction* row : operationRows()) {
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

// Whole planes through the walk: with a vector form it writes the same bytes
// as with the scalar form, in place and out of place, and nothing before the
// plane's first row or after its last row's end.
TEST_P(KernelEquivalence, PlanesEqualScalarForEveryPitchAndHeight) {
  struct PlaneShape {
    int width;
    int pitch;
  };
  // Pitches equal to the width, rounded up to 16, with room to spare, and
  // below the width rounded up to 16 (the aligned width is then the width).
  const PlaneShape shapes[] = {{128, 128}, {130, 144}, {130, 136}, {200, 256},  {333, 336},
                               {333, 340}, {640, 640}, {720, 768}, {1920, 1920}};
  const int heights[] = {1, 2, 3, 17};
  for (const ScriptFunction* row : operationRows()) {
    const ScriptFunction& op = *row;
    const RowAmounts amounts = amountCasesFor(op.amountCount).back();
    for (const PlaneShape shape : shapes) {
      for (int height : heights) {
        for (bool inPlace : {false, true}) {
          if (inPlace && op.output != OutputFrame::inPlace) continue;
          const size_t planeBytes = size_t(shape.pitch) * size_t(height);
          // Plane buffers: kGuard bytes, the plane, kGuard bytes.
          std::vector<std::vector<uint8_t>> inputs(size_t(inputCount(op)));
          for (int i = 0; i < inputCount(op); ++i) {
            inputs[size_t(i)].resize(planeBytes + 2 * kGuard);
            fillRandom(inputs[size_t(i)].data(), inputs[size_t(i)].size(), uint64_t(i + height));
          }
          std::vector<uint8_t> initialOutput(planeBytes + 2 * kGuard);
          if (inPlace) {
            initialOutput = inputs[0];
          } else {
            fillRandom(initialOutput.data(), initialOutput.size(), 77);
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
            walkPlanes(PlaneKernel{rowKernel(op.operation, set, 1), 1, amounts}, dst, views,
                       inputCount(op), rowCoverOf(op.output));
            return target;
          };
          const std::vector<uint8_t> expected = run(scalar);
          const std::vector<uint8_t> actual = run(vector);
          const std::string where = describe(op, amounts) + " width " +
                                    std::to_string(shape.width) + " pitch " +
                                    std::to_string(shape.pitch) + " height " +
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
}

INSTANTIATE_TEST_SUITE_P(EveryInstructionSet, KernelEquivalence,
                         ::testing::Values(InstructionSet::mmx, InstructionSet::sse2,
                                           InstructionSet::avx2),
                         [](const ::testing::TestParamInfo<InstructionSet>& info) {
                           return std::string(instructionSetName(info.param));
                         });

// --- the reference itself and the choice of forms -----------------------------

// The scalar forms against worked values of each operation.
TEST(ScalarForms, MatchWorkedValues) {
  auto k = [](Operation operation) { return rowKernel(operation, InstructionSet::scalar, 1); };
  const RowAmounts none = rowAmountsAtDepth(8, 0, 0);
  struct Case {
    uint8_t a, b, c, amount1, amount2, expected;
  };
  auto check = [](const char* what, const std::vector<Case>& cases, auto apply) {
    for (const Case& c : cases) {
      uint8_t out = 0;
      apply(c, &out);
      EXPECT_EQ(int(out), int(c.expected))
          << what << " of " << int(c.a) << ", " << int(c.b) << ", " << int(c.c) << " amounts "
          << int(c.amount1) << "/" << int(c.amount2);
    }
  };
  check("Sign", {{0, 0, 0, 0, 0, 128}, {128, 0, 0, 0, 0, 0}, {255, 0, 0, 0, 0, 127}},
        [&](const Case& c, uint8_t* out) {
          k(Operation::sign)(out, &c.a, nullptr, nullptr, 1, none);
        });
  check("SubtractAndSign",
        {{228, 100, 0, 0, 0, 0x7F},
         {100, 228, 0, 0, 0, 0x80},
         {50, 50, 0, 0, 0, 0},
         {10, 20, 0, 0, 0, 0xF6}},
        [&](const Case& c, uint8_t* out) {
          k(Operation::subtractAndSign)(out, &c.a, &c.b, nullptr, 1, none);
        });
  check("ShiftedMinimum",
        {{100, 200, 0, 20, 0, 120},
         {100, 110, 0, 20, 0, 110},
         {250, 255, 0, 10, 0, 255},
         {250, 3, 0, 10, 0, 3}},
        [&](const Case& c, uint8_t* out) {
          k(Operation::shiftedMinimum)(out, &c.a, &c.b, nullptr, 1,
                                       rowAmountsAtDepth(8, c.amount1, 0));
        });
  check("Clamp",
        {{100, 90, 60, 5, 5, 95},
         {70, 90, 60, 5, 5, 70},
         {40, 90, 60, 5, 5, 55},
         {100, 50, 80, 0, 0, 80},
         {10, 50, 80, 0, 0, 80},
         {255, 250, 3, 10, 10, 255},
         {0, 250, 3, 10, 10, 0}},
        [&](const Case& c, uint8_t* out) {
          k(Operation::clamp)(out, &c.a, &c.b, &c.c, 1, rowAmountsAtDepth(8, c.amount1, c.amount2));
        });
  check("SimpleAverage",
        {{0, 0, 0, 0, 0, 0},
         {0, 1, 0, 0, 0, 1},
         {1, 2, 0, 0, 0, 2},
         {10, 13, 0, 0, 0, 12},
         {0, 255, 0, 0, 0, 128},
         {254, 255, 0, 0, 0, 255}},
        [&](const Case& c, uint8_t* out) {
          k(Operation::simpleAverage)(out, &c.a, &c.b, nullptr, 1, none);
        });
}

// The host's flags cap the forms: without SSE2 in them nothing wider than
// the 64-bit multimedia forms, whatever else they report.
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
      {~0, InstructionSet::avx2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instructionSetCeiling(c.hostFlags), c.ceiling) << "host flags " << c.hostFlags;
  }
}

TEST(InstructionSetChoice, NeverAboveTheCeilingNorWhatIsMissing) {
  const ProcessorFeatures everything = {true, true, true, true};
  const ProcessorFeatures nothing = {false, false, false, false};
  const ProcessorFeatures noAvx2 = {true, true, true, false};
  const InstructionSet all[] = {InstructionSet::scalar, InstructionSet::mmx, InstructionSet::sse2,
                                InstructionSet::avx2};
  for (const ProcessorFeatures& features : {everything, nothing, noAvx2}) {
    for (InstructionSet ceiling : all) {
      const InstructionSet chosen = chooseInstructionSet(features, ceiling);
      EXPECT_LE(chosen, ceiling);
      EXPECT_TRUE(isBuilt(chosen));
      EXPECT_TRUE(processorHas(features, chosen));
      // Nothing better that was built and present is passed over.
      for (InstructionSet better : all) {
        if (better > chosen && better <= ceiling) {
          EXPECT_FALSE(isBuilt(better) && processorHas(features, better))
              << instructionSetName(better) << " passed over for " << instructionSetName(chosen);
        }
      }
    }
  }
  EXPECT_EQ(chooseInstructionSet(nothing, InstructionSet::avx2), InstructionSet::scalar);
}

}  // namespace
}  // namespace test
}  // namespace quorvant
