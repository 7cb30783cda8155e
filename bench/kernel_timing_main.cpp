// Times each operation's row kernel over whole planes, as the filter's walk
// applies it, in every form this processor runs, against a copy of as many
// bytes: an operation reading k planes and writing one moves k + 1 plane
// sizes, as does memcpy of (k + 1) / 2 plane sizes, row by row. Built in each
// Windows sub-build, so what is timed is the DLL's own code generation of
// the kernels and the walk. A benchmark, not a test: it checks nothing.
//
// Each figure is the best time per frame over many short rounds; within a
// round every form and the copy are timed one after the other, so that a
// busy machine slows them alike and the ratios of one run stay comparable.
// The clock is the wall clock, the only fine one under Wine: short rounds
// give the best of them a fair chance to be one that nothing interrupted.
#include <stdint.h>

#include "base/c_runtime.h"
#include "base/program_main.h"
#include "filters/function_table.h"
#include "filters/plane_walk.h"
#include "kernels/instruction_set.h"
#include "kernels/row_kernels.h"

extern "C" {
__declspec(dllimport) int __stdcall QueryPerformanceCounter(int64_t* count);
__declspec(dllimport) int __stdcall QueryPerformanceFrequency(int64_t* frequency);

// The compiler marks code that computes in floating point with a reference
// to this symbol, which the C runtime's start-up code would define; this
// program has none.
int _fltused = 0;
}

namespace quorvant::bench {
namespace {

struct FrameSize {
  int width;
  int height;
};

// The sizes of the Linux benchmark: planes of 0.3 and 0.5 MB (in a core's
// L2), 0.9 and 2 MB (calls in a large last-level cache) and 8 MB.
constexpr FrameSize kFrameSizes[] = {
    {640, 480}, {960, 540}, {1280, 720}, {1920, 1080}, {3840, 2160}};
constexpr int kRounds = 21;
// Each timing runs whole frames for at least this long.
constexpr int64_t kMinimumMicroseconds = 2000;
// ShiftedMinimum's shift, Clamp's margins: the kernels take as long for any.
constexpr RowAmounts kAmounts = rowAmountsAtDepth(8, 20, 5);

// A plane of the host's layout: pitch rounded up to 16, start aligned to 64,
// pseudo-random bytes.
class Plane {
 public:
  Plane(int width, int rows) : pitch((width + 15) & ~15), width(width), rows(rows) {
    const size_t size = size_t(pitch) * size_t(rows);
    storage = static_cast<uint8_t*>(malloc(size + 64));
    if (!storage) {
      printf("out of memory\n");
      exit(1);
    }
    data = reinterpret_cast<uint8_t*>((uintptr_t(storage) + 63) & ~uintptr_t(63));
    uint32_t state = uint32_t(width * 31 + rows) | 1;
    for (size_t i = 0; i < size; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      data[i] = uint8_t(state);
    }
  }
  ~Plane() { free(storage); }
  Plane(const Plane&) = delete;
  Plane& operator=(const Plane&) = delete;

  PlaneView view() const { return PlaneView{data, pitch, width, rows}; }
  MutablePlaneView mutableView() { return MutablePlaneView{data, pitch, width, rows}; }

 private:
  uint8_t* storage;
  uint8_t* data;
  const int pitch;
  const int width;
  const int rows;
};

int64_t now() {
  int64_t count = 0;
  QueryPerformanceCounter(&count);
  return count;
}

// One thing timed: a kernel form over the operation's planes, or the copy.
struct Timed {
  InstructionSet set;  // unused for the copy
  bool copy;
  int64_t framesPerTiming;
  double bestMicroseconds;
};

class OperationTiming {
 public:
  OperationTiming(const ScriptFunction& function, FrameSize size)
      : function(function),
        inputCount(1 + function.extraClipCount),
        copyRows((inputCount + 1) * size.height / 2),
        first(size.width, size.height),
        second(size.width, size.height),
        third(size.width, size.height),
        output(size.width, size.height),
        copyFrom(size.width, copyRows),
        copyTo(size.width, copyRows) {
    inputs[0] = first.view();
    inputs[1] = second.view();
    inputs[2] = third.view();
  }

  void runFrames(const Timed& timed, int64_t frames) {
    if (timed.copy) {
      const PlaneView from = copyFrom.view();
      const MutablePlaneView to = copyTo.mutableView();
      for (int64_t i = 0; i < frames; ++i) {
        for (int y = 0; y < copyRows; ++y) memcpy(to.row(y), from.row(y), size_t(from.rowWidth));
      }
      return;
    }
    const PlaneKernel kernel{rowKernel(function.operation, timed.set, 1), 1, kAmounts};
    for (int64_t i = 0; i < frames; ++i) {
      walkPlanes(kernel, output.mutableView(), inputs, inputCount, rowCoverOf(function.output));
    }
  }

 private:
  const ScriptFunction& function;
  const int inputCount;
  const int copyRows;
  Plane first, second, third, output;
  Plane copyFrom, copyTo;
  PlaneView inputs[3];
};

// A value with the given decimals, right-aligned in `columns`, with integer
// formatting only.
void printFixed(double value, int decimals, int columns) {
  int scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const int scaled = int(value * scale + 0.5);
  printf("%*d.%0*d", columns - decimals - 1, scaled / scale, decimals, scaled % scale);
}

// The kernel forms that this build has and this processor runs, from the
// least capable; the scalar form first.
struct Forms {
  InstructionSet sets[int(InstructionSet::avx512) + 1];
  int count;
};

Forms runnableForms(const ProcessorFeatures& features) {
  Forms forms = {{}, 0};
  const InstructionSet sets[] = {InstructionSet::scalar, InstructionSet::mmx, InstructionSet::sse2,
                                 InstructionSet::avx2, InstructionSet::avx512};
  for (InstructionSet set : sets) {
    if (isBuilt(set) && processorHas(features, set)) forms.sets[forms.count++] = set;
  }
  return forms;
}

void printHeader(const Forms& forms) {
  printf("%-16s %-9s %8s", "operation", "size", "copy");
  for (int i = 0; i < forms.count; ++i) printf(" %8s", instructionSetName(forms.sets[i]));
  printf(" %7s %9s\n", "k/copy", "scalar/k");
}

// Times the copy and every form of one operation at one size and prints
// their row: microseconds per frame, then the dispatched form over the copy
// and the scalar form over the dispatched one.
void timeOperation(const ScriptFunction& function, FrameSize size, const Forms& forms,
                   InstructionSet dispatched, double ticksPerMicrosecond) {
  OperationTiming planes(function, size);
  Timed timed[1 + int(InstructionSet::avx512) + 1];
  const int count = 1 + forms.count;
  timed[0] = {InstructionSet::scalar, true, 1, 0.0};
  for (int i = 0; i < forms.count; ++i) timed[1 + i] = {forms.sets[i], false, 1, 0.0};
  // How many frames make one timing long enough to read the clock by.
  for (int i = 0; i < count; ++i) {
    Timed& t = timed[i];
    for (;;) {
      const int64_t start = now();
      planes.runFrames(t, t.framesPerTiming);
      const double took = double(now() - start) / ticksPerMicrosecond;
      if (took >= double(kMinimumMicroseconds)) break;
      t.framesPerTiming *= 2;
    }
  }
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < count; ++i) {
      Timed& t = timed[i];
      const int64_t start = now();
      planes.runFrames(t, t.framesPerTiming);
      const double perFrame =
          double(now() - start) / ticksPerMicrosecond / double(t.framesPerTiming);
      if (round == 0 || perFrame < t.bestMicroseconds) t.bestMicroseconds = perFrame;
    }
  }

  const double copy = timed[0].bestMicroseconds;
  const double scalar = timed[1].bestMicroseconds;
  double chosen = scalar;
  printf("%-16s %4dx%-4d", function.name, size.width, size.height);
  printFixed(copy, 1, 9);
  for (int i = 1; i < count; ++i) {
    printFixed(timed[i].bestMicroseconds, 1, 9);
    if (timed[i].set == dispatched) chosen = timed[i].bestMicroseconds;
  }
  printFixed(chosen / copy, 2, 8);
  printFixed(scalar / chosen, 2, 10);
  printf("\n");
  flushOutput();
}

}  // namespace
}  // namespace quorvant::bench

int programMain(int, char**) {
  using namespace quorvant;
  using namespace quorvant::bench;
  int64_t frequency = 0;
  QueryPerformanceFrequency(&frequency);
  const ProcessorFeatures features = detectProcessorFeatures();
  const Forms forms = runnableForms(features);
  // What a filter of the C entry chooses under an AviSynth+ that reports
  // every set.
  const InstructionSet dispatched = chooseInstructionSet(features, InstructionSet::avx512);
  printf("Row kernels over whole planes (%s build), best of %d rounds, microseconds per frame;\n",
         sizeof(void*) == 8 ? "x64" : "x86", kRounds);
  printf("k/copy: the dispatched form (%s) over a copy of as many bytes (msvcrt memcpy).\n",
         instructionSetName(dispatched));
  printHeader(forms);
  flushOutput();
  for (const FrameSize& size : kFrameSizes) {
    for (int operation = 0; operation < kOperationCount; ++operation) {
      timeOperation(functionOf(Operation(operation)), size, forms, dispatched,
                    double(frequency) / 1e6);
    }
  }
  return 0;
}
