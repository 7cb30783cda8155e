// Each operation's walk with every form of its row kernel, and a
// copy that moves as many bytes: an operation reading k planes and writing
// one moves k + 1 plane sizes, and memcpy of (k + 1) / 2 plane sizes, row by
// row between two buffers of plane layout, moves as many over the same
// working set. The same for 16-bit samples (rows of two bytes a sample) at
// the larger frame sizes.
//
// Where the planes sit relative to each other modulo 4096 is chosen, not
// left to the allocator. The kernel's planes all start at a page boundary,
// as frames of one size from a host's pool do (the embedded host's pool
// included). The copy's destination starts half a page after a boundary:
// glibc's memcpy copies each row backwards when the destination lies less
// than 256 bytes after the source modulo 4096, which on an AMD EPYC made
// the copy of 1920-byte rows three times slower; the baseline is the copy
// at its fast placement.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "bench/benchmark_names.h"
#include "bench/luma_operations.h"
#include "bench/plane_buffer.h"
#include "kernels/instruction_set.h"

namespace quorvant::bench {

namespace {

constexpr int kCopyDestinationOffset = 2048;

// The depth of the 16-bit benchmarks; the kernels take as long at any.
constexpr int kDeepBits = 10;

// Samples of `sampleBytes` bytes, rows of size.width samples.
void runKernel(benchmark::State& state, const ScriptFunction& operation, FrameSize size,
               InstructionSet set, int sampleBytes) {
  const RowAmounts eightBit = benchRowAmounts(operation);
  const RowAmounts amounts =
      sampleBytes == 1 ? eightBit : rowAmountsAtDepth(kDeepBits, eightBit.first, eightBit.second);
  const PlaneKernel kernel{rowKernel(operation.operation, set, sampleBytes), sampleBytes, amounts};
  const int rowBytes = size.width * sampleBytes;
  std::vector<PlaneBuffer> inputs;
  std::vector<PlaneView> views;
  inputs.reserve(size_t(inputCount(operation)));
  for (int i = 0; i < inputCount(operation); ++i) {
    inputs.emplace_back(rowBytes, size.height, uint64_t(i + 1), 0);
    views.push_back(inputs.back().view());
  }
  PlaneBuffer output(rowBytes, size.height, 99, 0);
  const MutablePlaneView out = output.mutableView();
  for (auto _ : state) {
    walkPlanes(kernel, out, views.data(), inputCount(operation), rowCoverOf(operation.output));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(
      int64_t(double(state.iterations()) * bytesMoved(operation, rowBytes, size.height)));
}

void runCopy(benchmark::State& state, const ScriptFunction& operation, FrameSize size,
             int sampleBytes) {
  // Frame heights are even, so (k + 1) / 2 plane sizes are whole rows.
  const int rows = (inputCount(operation) + 1) * size.height / 2;
  const int rowBytes = size.width * sampleBytes;
  PlaneBuffer from(rowBytes, rows, 1, 0);
  PlaneBuffer to(rowBytes, rows, 99, kCopyDestinationOffset);
  const PlaneView src = from.view();
  const MutablePlaneView dst = to.mutableView();
  for (auto _ : state) {
    for (int y = 0; y < rows; ++y) std::memcpy(dst.row(y), src.row(y), size_t(rowBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(
      int64_t(double(state.iterations()) * bytesMoved(operation, rowBytes, size.height)));
}

// Every operation at every size of `sizes`, with each form of its own that
// this processor runs and the copy, under the names `kernelKind` and
// `copyKind`.
template <size_t kSizes>
void registerSizes(const std::array<FrameSize, kSizes>& sizes, int sampleBytes,
                   const char* kernelKind, const char* copyKind) {
  const ProcessorFeatures features = detectProcessorFeatures();
  const InstructionSet sets[] = {InstructionSet::neon, InstructionSet::avx512,
                                 InstructionSet::avx2, InstructionSet::sse2,
                                 InstructionSet::mmx,  InstructionSet::scalar};
  for (const FrameSize& size : sizes) {
    for (const ScriptFunction* row : test::operationRows()) {
      const ScriptFunction& operation = *row;
      for (InstructionSet set : sets) {
        if (!isBuilt(set) || !processorHas(features, set)) continue;
        if (!hasOwnForm(operation.operation, set, sampleBytes)) continue;
        benchmark::RegisterBenchmark(
            benchmarkName(kernelKind, operation.name, size, instructionSetName(set)).c_str(),
            [&operation, size, set, sampleBytes](benchmark::State& state) {
              runKernel(state, operation, size, set, sampleBytes);
            })
            ->Unit(benchmark::kMicrosecond);
      }
      benchmark::RegisterBenchmark(benchmarkName(copyKind, operation.name, size).c_str(),
                                   [&operation, size, sampleBytes](benchmark::State& state) {
                                     runCopy(state, operation, size, sampleBytes);
                                   })
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

}  // namespace

void registerKernelBenchmarks() {
  registerSizes(kFrameSizes, 1, kKernel, kCopy);
  registerSizes(kFrameSizes16, 2, kKernel16, kCopy16);
}

}  // namespace quorvant::bench
