#include "embedded_host/source_clip.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "embedded_host/frame.h"

namespace quorvant::embedded {

SourceClip::SourceClip(Environment& environment, const VideoInfo& info, FillFrame fillFrame,
                       FrameSharing framePolicy)
    : HostSource(info), env(environment), fill(std::move(fillFrame)), policy(framePolicy) {}

PVideoFrame SourceClip::GetFrame(int n, IScriptEnvironment*) {
  env.hostCall("GetFrame");
  n = std::clamp(n, 0, std::max(vi.num_frames - 1, 0));
  if (policy == FrameSharing::shared) {
    if (PVideoFrame frame = kept.find(n)) return frame;
  }
  PVideoFrame frame = env.NewVideoFrame(vi, FRAME_ALIGN);
  fill(n, frame);
  return policy == FrameSharing::shared ? kept.keep(n, frame) : frame;
}

PVideoFrame KeptFrames::find(int n) {
  const std::lock_guard<std::mutex> lock(mutex);
  return findLocked(n);
}

PVideoFrame KeptFrames::keep(int n, const PVideoFrame& frame) {
  const std::lock_guard<std::mutex> lock(mutex);
  if (PVideoFrame quicker = findLocked(n)) return quicker;
  frames.emplace_back(n, frame);
  if (frames.size() > capacity) frames.pop_front();
  return frame;
}

PVideoFrame KeptFrames::findLocked(int n) const {
  for (const auto& entry : frames) {
    if (entry.first == n) return entry.second;
  }
  return PVideoFrame();
}

void HostSource::GetAudio(void* buf, int64, int64 count, IScriptEnvironment*) {
  const int64 bytes = count * vi.nchannels * 2;
  if (buf && bytes > 0) std::memset(buf, 0, size_t(bytes));
}

VideoInfo videoInfo(int width, int height, int frames, int pixelType) {
  VideoInfo vi{};
  vi.width = width;
  vi.height = height;
  vi.fps_numerator = 25;
  vi.fps_denominator = 1;
  vi.num_frames = frames;
  vi.pixel_type = pixelType;
  return vi;
}

std::vector<uint8_t> planeBytes(const PVideoFrame& frame, int plane) {
  const Frame& source = frameOf(frame);
  const int index = planeIndex(plane);
  const PlaneLayout& layout = source.plane(index);
  const size_t rowBytes = size_t(std::max(layout.rowBytes, 0));
  std::vector<uint8_t> bytes(rowBytes * size_t(std::max(layout.height, 0)));
  const BYTE* rows = source.data(index);
  for (int y = 0; y < layout.height; ++y) {
    std::memcpy(bytes.data() + size_t(y) * rowBytes, rows + ptrdiff_t(y) * layout.pitch, rowBytes);
  }
  return bytes;
}

void writePlane(const PVideoFrame& frame, int plane, const std::vector<uint8_t>& bytes) {
  const Frame& target = frameOf(frame);
  const int index = planeIndex(plane);
  const PlaneLayout& layout = target.plane(index);
  if (layout.rowBytes <= 0 || layout.height <= 0) return;
  const size_t rowBytes = size_t(layout.rowBytes);
  BYTE* rows = target.data(index);
  for (int y = 0; y < layout.height && size_t(y + 1) * rowBytes <= bytes.size(); ++y) {
    std::memcpy(rows + ptrdiff_t(y) * layout.pitch, bytes.data() + size_t(y) * rowBytes, rowBytes);
  }
}

PClip memoryClip(Environment& env, const VideoInfo& vi, std::vector<PlanarImage> images,
                 FrameSharing policy) {
  auto shared = std::make_shared<std::vector<PlanarImage>>(std::move(images));
  FillFrame fill = [shared](int n, const PVideoFrame& frame) {
    if (shared->empty()) return;
    const PlanarImage& image = (*shared)[size_t(n) % shared->size()];
    writePlane(frame, PLANAR_Y, image.y);
    writePlane(frame, PLANAR_U, image.u);
    writePlane(frame, PLANAR_V, image.v);
  };
  return new SourceClip(env, vi, std::move(fill), policy);
}

}  // namespace quorvant::embedded
