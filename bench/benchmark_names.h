// Frame sizes and the names under which every benchmark is registered, so
// that the ratio summary finds the runs it compares:
//   kernel/<operation>/<size>/<instruction set>   the walk with one form of the kernel
//   copy/<operation>/<size>                       memcpy of as many bytes
//   kernel16/..., copy16/...                      the same with 16-bit samples
//   getframe/<operation>/<size>/<walk>            whole filter through the host
//   fetch/<operation>/<size>/<walk>               the same call's source fetches alone
//   getframe16/..., fetch16/...                   the same with 16-bit samples
//   hostcopy16/<operation>/<size>/<walk>          the host's copy of as many bytes
#ifndef QUORVANT_BENCH_BENCHMARK_NAMES_H
#define QUORVANT_BENCH_BENCHMARK_NAMES_H

#include <array>
#include <string>

namespace quorvant::bench {

struct FrameSize {
  int width;
  int height;
  std::string label() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// Planes of 0.3, 0.5, 0.9, 2 and 8 MB: from a plane well inside a core's
// second-level cache, through calls whose planes fit in a large last-level
// cache, to calls that only the memory holds.
constexpr std::array<FrameSize, 5> kFrameSizes = {
    {{640, 480}, {960, 540}, {1280, 720}, {1920, 1080}, {3840, 2160}}};
// For 16-bit samples (planes of 4 and 16 MB).
constexpr std::array<FrameSize, 2> kFrameSizes16 = {{{1920, 1080}, {3840, 2160}}};

constexpr const char* kKernel = "kernel";
constexpr const char* kCopy = "copy";
constexpr const char* kKernel16 = "kernel16";
constexpr const char* kCopy16 = "copy16";
constexpr const char* kGetFrame = "getframe";
constexpr const char* kFetch = "fetch";
constexpr const char* kGetFrame16 = "getframe16";
constexpr const char* kFetch16 = "fetch16";
constexpr const char* kHostCopy16 = "hostcopy16";

constexpr const char* kInPlace = "in_place";
constexpr const char* kNewFrame = "new_frame";

inline std::string benchmarkName(const std::string& kind, const std::string& operation,
                                 const FrameSize& size, const std::string& variant = "") {
  std::string name = kind + "/" + operation + "/" + size.label();
  return variant.empty() ? name : name + "/" + variant;
}

void registerKernelBenchmarks();
// pluginPath: the built plugin, loaded by the embedded host.
void registerGetFrameBenchmarks(const std::string& pluginPath);

}  // namespace quorvant::bench

#endif  // QUORVANT_BENCH_BENCHMARK_NAMES_H
