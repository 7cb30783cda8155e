/*
 * SourceClip fills a new frame for each request and, under the shared policy, first looks among
 * its last four frames; HostSource supplies silent audio.
 */
#include "embedded_host/source_clip.h"

#include <algorithm>
#include <cstring>

namespace quorvant::embedded {

SourceClip::SourceClip(Environment& environment, const VideoInfo& info, FillFrame fillFrame,
                       FrameSharing framePolicy)
    : HostSource(info), env(environment), fill(std::move(fillFrame)), policy(framePolicy) {}

PVideoFrame SourceClip::GetFrame(int n, IScriptEnvironment*) {
  env.hostCall("GetFrame");
  // An empty clip clamps every n to 0; with 10 frames, n = -3 gives 0 and n = 12 gives 9.
  n = std::clamp(n, 0, std::max(vi.num_frames - 1, 0));
  if (policy == FrameSharing::shared) {
    if (PVideoFrame frame = kept.find(n)) return frame;
  }
  PVideoFrame frame = env.NewVideoFrame(vi, FRAME_ALIGN);
  fill(n, frame);
  // keep may answer a frame another thread filled meanwhile, dropping this one, so both requests
  // get the same frame.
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
  // Two bytes for each sample of each channel; a null buffer or a count of zero or less writes
  // nothing.
  const int64 bytes = count * vi.nchannels * 2;
  if (buf && bytes > 0) std::memset(buf, 0, size_t(bytes));
}

VideoInfo videoInfo(int width, int height, int frames, int pixelType) {
  // Value-initialised, so every field not set here, the audio ones among them, stays zero.
  VideoInfo vi{};
  vi.width = width;
  vi.height = height;
  vi.fps_numerator = 25;
  vi.fps_denominator = 1;
  vi.num_frames = frames;
  vi.pixel_type = pixelType;
  return vi;
}

}  // namespace quorvant::embedded
