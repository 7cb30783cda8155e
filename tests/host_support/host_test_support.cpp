/*
 * Gives the host tests fault injection, clips built from byte images, and plane read-back. A mutex
 * guards the call counter and the failure target, because frames may be requested from several
 * threads. memoryClip's fill callback writes packed image rows into each new pitched frame, and
 * planeBytes packs a frame's rows back out the same way.
 */
#include "tests/host_support/host_test_support.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "embedded_host/frame.h"

namespace quorvant::test {
namespace {

// Writes a plane from packed rows, as far as `bytes` holds whole rows.
void writePlane(const PVideoFrame& frame, int plane, const std::vector<uint8_t>& bytes) {
  const embedded::Frame& target = embedded::frameOf(frame);
  const int index = embedded::planeIndex(plane);
  const embedded::PlaneLayout& layout = target.plane(index);
  if (layout.rowBytes <= 0 || layout.height <= 0) return;
  const size_t rowBytes = size_t(layout.rowBytes);
  BYTE* rows = target.data(index);
  // Stops at the first row that `bytes` does not fully hold. With rowBytes 100 and 250 bytes, rows
  // 0 and 1 are written and later rows stay untouched.
  for (int y = 0; y < layout.height && size_t(y + 1) * rowBytes <= bytes.size(); ++y) {
    std::memcpy(rows + ptrdiff_t(y) * layout.pitch, bytes.data() + size_t(y) * rowBytes, rowBytes);
  }
}

}  // namespace

TestEnvironment::TestEnvironment() { setFrameFill(embedded::FrameFill{16, 128}); }

void TestEnvironment::failHostCall(long number) {
  const std::lock_guard<std::mutex> lock(faultMutex);
  failAt = number;
  callCount = 0;
}

long TestEnvironment::hostCalls() const {
  const std::lock_guard<std::mutex> lock(faultMutex);
  return callCount;
}

void TestEnvironment::hostCall(const char* what) {
  bool fail;
  {
    const std::lock_guard<std::mutex> lock(faultMutex);
    // The count is incremented before the comparison, so failAt 1 fails the first call after
    // setting it, and failAt 0 never matches.
    fail = ++callCount == failAt;
  }
  // Throws after the lock is released.
  if (fail) ThrowError("%s: injected failure", what);
}

PClip memoryClip(embedded::Environment& env, const VideoInfo& vi, std::vector<PlanarImage> images,
                 embedded::FrameSharing policy) {
  // The lambda shares ownership of the images, so they live as long as the clip keeps its fill
  // function.
  auto shared = std::make_shared<std::vector<PlanarImage>>(std::move(images));
  embedded::FillFrame fill = [shared](int n, const PVideoFrame& frame) {
    if (shared->empty()) return;
    // Frames cycle through the images; with 3 images, frame 7 shows image 1.
    const PlanarImage& image = (*shared)[size_t(n) % shared->size()];
    writePlane(frame, PLANAR_Y, image.y);
    writePlane(frame, PLANAR_U, image.u);
    writePlane(frame, PLANAR_V, image.v);
  };
  return new embedded::SourceClip(env, vi, std::move(fill), policy);
}

std::vector<uint8_t> planeBytes(const PVideoFrame& frame, int plane) {
  const embedded::Frame& source = embedded::frameOf(frame);
  const int index = embedded::planeIndex(plane);
  const embedded::PlaneLayout& layout = source.plane(index);
  // Negative sizes clamp to zero, which gives an empty vector and no copies.
  const size_t rowBytes = size_t(std::max(layout.rowBytes, 0));
  std::vector<uint8_t> bytes(rowBytes * size_t(std::max(layout.height, 0)));
  const BYTE* rows = source.data(index);
  for (int y = 0; y < layout.height; ++y) {
    std::memcpy(bytes.data() + size_t(y) * rowBytes, rows + ptrdiff_t(y) * layout.pitch, rowBytes);
  }
  return bytes;
}

}  // namespace quorvant::test
