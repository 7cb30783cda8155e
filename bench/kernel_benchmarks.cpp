// Each operation's walk with every form of its row kernel, and a
// copy that moves as many bytes: an operation reading k planes and writing
// one moves k + 1 plane sizes, and memcpy of (k + 1) / 2 plane sizes, row by
// row between two buffers of plane layout, moves as many over the same
// working set.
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

#include <cstring>
#include <vector>

#include "bench/benchmark_names.h"
#include "bench/luma_operations.h"
#include "bench/plane_buffer.h"
#include "kernels/instruction_set.h"

namespace quorvant::bench {

namespace {

constexpr int kCopyDestinationOffset = 2048;

void runKernel(benchmark::State& state, const ScriptFunction& operation, FrameSize size,
               InstructionSet set) {
  const PlaneKernel kernel{rowKernel(operation.operation, set, 1), 1, benchRowAmounts(operation)};
  std::vector<PlaneBuffer> inputs;
  std::vector<PlaneView> views;
  inputs.reserve(size_t(inputCount(operation)));
  for (int i = 0; i < inputCount(operation); ++i) {
    inputs.emplace_back(size.width, size.height, uint64_t(i + 1), 0);
    views.push_back(inputs.back().view());
  }
  PlaneBuffer output(size.width, size.height, 99, 0);
  const MutablePlaneView out = output.mutableView();
  for (auto _ : state) {
    walkPlanes(kernel, out, views.data(), inputCount(operation), rowCoverOf(operation.output));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(
      int64_t(double(state.iterations()) * bytesMoved(operation, size.width, size.height)));
}

void runCopy(benchmark::State& state, const ScriptFunction& operation, FrameSize size) {
  // Frame heights are even, so (k + 1) / 2 plane sizes are whole rows.
  const int rows = (inputCount(operation) + 1) * size.height / 2;
  PlaneBuffer from(size.width, rows, 1, 0);
  PlaneBuffer to(size.width, rows, 99, kCopyDestinationOffset);
  const PlaneView src = from.view();
  const MutablePlaneView dst = to.mutableView();
  for (auto _ : state) {
    for (int y = 0; y < rows; ++y) std::memcpy(dst.row(y), src.row(y), size_t(size.width));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(
      int64_t(double(state.iterations()) * bytesMoved(operation, size.width, size.height)));
}

}  // namespace

void registerKernelBenchmarks() {
  const ProcessorFeatures features = detectProcessorFeatures();
  const InstructionSet sets[] = {InstructionSet::avx2, InstructionSet::sse2, InstructionSet::mmx,
                                 InstructionSet::scalar};
  for (const FrameSize& size : kFrameSizes) {
    for (const ScriptFunction* row : test::operationRows()) {
      const ScriptFunction& operation = *row;
      for (InstructionSet set : sets) {
        if (!isBuilt(set) || !processorHas(features, set)) continue;
        benchmark::RegisterBenchmark(
            benchmarkName("kernel", operation.name, size, instructionSetName(set)).c_str(),
            [&operation, size, set](benchmark::State& state) {
              runKernel(state, operation, size, set);
            })
            ->Unit(benchmark::kMicrosecond);
      }
      benchmark::RegisterBenchmark(
          benchmarkName("copy", operation.name, size).c_str(),
          [&operation, size](benchmark::State& state) { runCopy(state, operation, size); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

}  // namespace quorvant::bench
