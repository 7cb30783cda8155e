// Whole-filter GetFrame through the embedded host, the plugin loaded as a
// host loads it, for both walks:
//  - in_place: the first clip's source hands out a new frame held only by
//    the caller (FrameSharing::writable), which the in-place walk writes into and
//    returns;
//  - new_frame: the first clip's source keeps the frame it hands out
//    (FrameSharing::shared), so it is never writable and the filter takes a
//    new frame from the host.
// Extra clips come from shared sources. The host does not fill new frames
// (a real host does not) and the fresh source writes nothing into its
// frames, so a fetch costs only taking a frame from the pool. What the
// filter adds to its kernel is getframe minus fetch: fetch/... makes the
// same fetches in the same order, holding the frames as long, without the
// filter.
// The same for 16-bit samples (YUV420P16 at the larger sizes, the plugin
// entered through its C interface as AviSynth+ enters it): getframe16/...
// and fetch16/..., against hostcopy16/..., the host's own copy (its BitBlt,
// into frames from its pool) of as many bytes as the filter moves: (k + 1) / 2
// luma planes for a filter reading k, and for a new frame also the U and V
// planes, which the filter copies from the first clip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "bench/benchmark_names.h"
#include "bench/luma_operations.h"
#include "bench/plane_buffer.h"
#include "embedded_host/environment.h"
#include "embedded_host/pixel_type.h"
#include "embedded_host/source_clip.h"

namespace quorvant::bench {

namespace {

struct FilterSetup {
  std::vector<PClip> clips;  // first clip, then the extra clips
  PClip filter;
};

// 4:2:0 frames of `bits` bits a sample (8 or 16).
VideoInfo benchVideoInfo(FrameSize size, int bits) {
  return embedded::videoInfo(
      size.width, size.height, 1,
      *embedded::pixelTypeOf(embedded::PixelFormat{embedded::Subsampling::yuv420, bits}));
}

// Fills a frame's planes with random bytes (any byte is a sample at 8 and
// 16 bits).
void fillPlanes(const PVideoFrame& frame, uint64_t seed) {
  for (int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
    fillRandom(frame->GetWritePtr(plane),
               size_t(frame->GetPitch(plane)) * size_t(frame->GetHeight(plane)),
               seed + uint64_t(plane));
  }
}

FilterSetup buildFilter(embedded::Environment& env, const ScriptFunction& operation, FrameSize size,
                        int bits, bool writableSource) {
  const VideoInfo vi = benchVideoInfo(size, bits);
  FilterSetup setup;
  for (int i = 0; i < inputCount(operation); ++i) {
    const bool fresh = i == 0 && writableSource;
    embedded::FillFrame fill = [i, fresh](int, const PVideoFrame& frame) {
      if (!fresh) fillPlanes(frame, uint64_t(i + 1) * 8);
    };
    setup.clips.push_back(new embedded::SourceClip(
        env, vi, fill, fresh ? embedded::FrameSharing::writable : embedded::FrameSharing::shared));
  }
  setup.filter = env.call(operation.name,
                          test::scriptArguments<AVSValue>(operation, setup.clips, kBenchAmounts))
                     .AsClip();
  return setup;
}

// Runs `call` once untimed, as a running host has done before: the sources
// make and fill their frames and the pool allocates its buffers and touches
// their pages. Timed, the first call paid for all of that (milliseconds at
// 3840x2160), and a run of few iterations showed it as a filter 9 times
// slower than its kernel.
template <class Call>
void timeAfterOneCall(benchmark::State& state, Call call) {
  call();
  for (auto _ : state) call();
}

void runGetFrame(benchmark::State& state, const std::string& pluginPath,
                 const ScriptFunction& operation, FrameSize size, int bits, bool writableSource,
                 bool fetchOnly) {
  embedded::Environment env;
  // The version-2 interface knows 8-bit clips only.
  env.loadPlugin(pluginPath, bits > 8 ? embedded::PluginEntry::cInterfaceFirst
                                      : embedded::PluginEntry::avisynth2);
  const FilterSetup setup = buildFilter(env, operation, size, bits, writableSource);
  // The filter's fetches, in its order.
  std::vector<PClip> fetchOrder;
  for (int i = 0; i < inputCount(operation); ++i) {
    fetchOrder.push_back(setup.clips[size_t(fetchedClip(operation, i))]);
  }
  std::vector<PVideoFrame> fetched(fetchOrder.size());
  auto call = [&] {
    if (fetchOnly) {
      for (size_t i = 0; i < fetchOrder.size(); ++i) fetched[i] = fetchOrder[i]->GetFrame(0, &env);
      for (PVideoFrame& frame : fetched) frame = PVideoFrame();
    } else {
      PVideoFrame output = setup.filter->GetFrame(0, &env);
      benchmark::DoNotOptimize(output);
    }
    benchmark::ClobberMemory();
  };
  timeAfterOneCall(state, call);
  if (!fetchOnly) {
    state.SetBytesProcessed(int64_t(double(state.iterations()) *
                                    bytesMoved(operation, size.width * bits / 8, size.height)));
  }
}

// The host's copy of as many bytes as the filter moves, into new frames of
// its pool: (k + 1) / 2 luma planes (half of one when k is even; frame
// heights are even), and the chroma planes for a new frame.
void runHostCopy(benchmark::State& state, const ScriptFunction& operation, FrameSize size, int bits,
                 bool newFrame) {
  embedded::Environment env;
  const VideoInfo vi = benchVideoInfo(size, bits);
  const int lumaRows = (inputCount(operation) + 1) * size.height / 2;
  const int frames = (lumaRows + size.height - 1) / size.height;
  std::vector<PVideoFrame> sources;
  for (int i = 0; i < frames; ++i) {
    sources.push_back(env.NewVideoFrame(vi));
    fillPlanes(sources.back(), uint64_t(i + 1) * 8);
  }
  std::vector<PVideoFrame> copies(static_cast<size_t>(frames));
  auto call = [&] {
    for (int i = 0; i < frames; ++i) {
      copies[size_t(i)] = env.NewVideoFrame(vi);
      const PVideoFrame& from = sources[size_t(i)];
      const PVideoFrame& to = copies[size_t(i)];
      const int rows = std::min(size.height, lumaRows - i * size.height);
      env.BitBlt(to->GetWritePtr(PLANAR_Y), to->GetPitch(PLANAR_Y), from->GetReadPtr(PLANAR_Y),
                 from->GetPitch(PLANAR_Y), from->GetRowSize(PLANAR_Y), rows);
      if (newFrame && i == 0) {
        for (int plane : {PLANAR_U, PLANAR_V}) {
          env.BitBlt(to->GetWritePtr(plane), to->GetPitch(plane), from->GetReadPtr(plane),
                     from->GetPitch(plane), from->GetRowSize(plane), from->GetHeight(plane));
        }
      }
    }
    for (PVideoFrame& copy : copies) copy = PVideoFrame();
    benchmark::ClobberMemory();
  };
  timeAfterOneCall(state, call);
}

// Every operation at every size of `sizes` and `bits` bits, through both
// walks; at 16 bits also the host's copy of as many bytes.
template <size_t kSizes>
void registerSizes(const std::string& pluginPath, const std::array<FrameSize, kSizes>& sizes,
                   int bits) {
  const bool deep = bits > 8;
  for (const FrameSize& size : sizes) {
    for (const ScriptFunction* row : test::operationRows()) {
      const ScriptFunction& operation = *row;
      for (bool writableSource : {true, false}) {
        // The new-frame walk takes a new frame whatever its source.
        if (writableSource && operation.output != OutputFrame::inPlace) continue;
        const char* walk = writableSource ? kInPlace : kNewFrame;
        for (bool fetchOnly : {false, true}) {
          const char* kind =
              fetchOnly ? (deep ? kFetch16 : kFetch) : (deep ? kGetFrame16 : kGetFrame);
          benchmark::RegisterBenchmark(benchmarkName(kind, operation.name, size, walk).c_str(),
                                       [pluginPath, &operation, size, bits, writableSource,
                                        fetchOnly](benchmark::State& state) {
                                         runGetFrame(state, pluginPath, operation, size, bits,
                                                     writableSource, fetchOnly);
                                       })
              ->Unit(benchmark::kMicrosecond);
        }
        if (!deep) continue;
        benchmark::RegisterBenchmark(
            benchmarkName(kHostCopy16, operation.name, size, walk).c_str(),
            [&operation, size, bits, writableSource](benchmark::State& state) {
              runHostCopy(state, operation, size, bits, !writableSource);
            })
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
}

}  // namespace

void registerGetFrameBenchmarks(const std::string& pluginPath) {
  registerSizes(pluginPath, kFrameSizes, 8);
  registerSizes(pluginPath, kFrameSizes16, 16);
}

}  // namespace quorvant::bench
