// What the tests (and the script fuzzer) add to the embedded host: a host
// whose CPU flags and failing calls a test chooses, clips of plain bytes,
// and copies of a frame's planes.
#ifndef QUORVANT_TESTS_HOST_SUPPORT_HOST_TEST_SUPPORT_H
#define QUORVANT_TESTS_HOST_SUPPORT_HOST_TEST_SUPPORT_H

#include <cstdint>
#include <mutex>
#include <vector>

#include "embedded_host/environment.h"
#include "embedded_host/source_clip.h"
#include "interfaces/avisynth.h"

namespace quorvant::test {

// The embedded host as the tests use it. New frames hold black luma and
// grey chroma (16 and 128) until written, unless a test fills them with
// other values to see which bytes a filter wrote.
class TestEnvironment : public embedded::Environment {
 public:
  TestEnvironment();

  // The flags the host reports; the embedded host's own until set.
  int AVS_STDCALL GetCPUFlags() override { return cpuFlags; }
  void setCpuFlags(int flags) { cpuFlags = flags; }

  // Fault injection: the `number`-th host call that can fail from now on
  // (a source's GetFrame, NewVideoFrame) raises ScriptError "<call>:
  // injected failure"; 0 turns it off. hostCalls() counts those calls
  // since the last setting.
  void failHostCall(long number);
  long hostCalls() const;
  void hostCall(const char* what) override;

 private:
  int cpuFlags = Environment::GetCPUFlags();
  mutable std::mutex faultMutex;  // guards what follows
  long failAt = 0;
  long callCount = 0;
};

// One frame's planes as plain bytes, rows packed (each row its row size
// in bytes); u and v as large as the pixel type's chroma planes, or empty.
struct PlanarImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;
};

// A clip whose frame n shows images[n % images.size()] (planes that the
// pixel type does not have are left out).
PClip memoryClip(embedded::Environment& env, const VideoInfo& vi, std::vector<PlanarImage> images,
                 embedded::FrameSharing policy);

// Copies of a frame's plane (PLANAR_Y, PLANAR_U or PLANAR_V), row by row
// over its row size; empty for a plane it does not have.
std::vector<uint8_t> planeBytes(const PVideoFrame& frame, int plane);

}  // namespace quorvant::test

#endif  // QUORVANT_TESTS_HOST_SUPPORT_HOST_TEST_SUPPORT_H
