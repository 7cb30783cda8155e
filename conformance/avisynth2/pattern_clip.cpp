/*
 * Implements the source clips. GetFrame counts one fallible host call, so an injected failure can
 * strike here, and logs the fetch by clip id. It then either hands back the kept frame or fills a
 * new host frame with the luma pattern over the whole pitch and with both chroma planes. The
 * addresses of the frames handed out are kept so that cases can tell whether a filter wrote into a
 * source's frame.
 */
#include "conformance/avisynth2/pattern_clip.h"

namespace quorvant::test {

PatternClip::PatternClip(TestEnvironment& environment, const VideoInfo& info, int lumaPitch,
                         int clipNumber, LumaPattern lumaPattern, FrameSharing policy,
                         ClipLog* clipLog, uint8_t constant)
    : host(environment),
      vi(info),
      pitch(lumaPitch),
      id(clipNumber),
      pattern(lumaPattern),
      sharing(policy),
      log(clipLog),
      constantLuma(constant) {}

PatternClip::~PatternClip() {
  if (log) log->recordDestruction(id);
}

uint8_t PatternClip::lumaByte(int n, int x, int y) const {
  switch (pattern) {
    case LumaPattern::column:
      return uint8_t(x);
    case LumaPattern::row:
      return uint8_t(y);
    case LumaPattern::constant:
      return constantLuma;
    case LumaPattern::hashed:
      break;
  }
  // The hashed pattern mixes clip id, column, row and frame number, so each clip, position and
  // frame gives its own bytes.
  uint32_t v = uint32_t(id) * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u ^
               uint32_t(n) * 0x27D4EB2Fu;
  v ^= v >> 15;
  v *= 0x2C1B3C6Du;
  v ^= v >> 12;
  v *= 0x297A2D39u;
  v ^= v >> 15;
  return uint8_t(v);
}

bool PatternClip::handedOut(const VideoFrame* frame) const {
  // Only the first kRememberedFrames frames are listed; madeCount keeps counting past that, so
  // later frames are never found.
  for (int i = 0; i < madeCount && i < kRememberedFrames; ++i) {
    if (made[i] == frame) return true;
  }
  return false;
}

PVideoFrame PatternClip::GetFrame(int n, IScriptEnvironment*) {
  host.hostCall();
  if (log) log->recordFetch(id);
  // A writable clip never reuses a frame; the others reuse only the frame kept for the same n.
  if (kept && keptNumber == n && sharing != FrameSharing::writable) {
    last = kept.operator->();
    if (sharing == FrameSharing::shared) return kept;
    const PVideoFrame frame = kept;  // twice: handed out a second time, kept no longer
    kept = PVideoFrame();
    return frame;
  }
  PVideoFrame frame = host.makeFrame(layout());
  uint8_t* luma = frame->GetWritePtr(PLANAR_Y);
  for (int y = 0; y < vi.height; ++y) {
    for (int x = 0; x < pitch; ++x) luma[y * pitch + x] = lumaByte(n, x, y);
  }
  const PlaneGeometry g = planeGeometry(layout());
  uint8_t* chroma = frame->GetWritePtr(PLANAR_U);
  // U and V lie back to back after luma (offsetV is offsetU plus one chroma plane), so one run
  // from U's start fills both planes.
  for (int i = 0; i < 2 * g.chromaSize; ++i) chroma[i] = chromaByte(n, i);
  // The clip's own handle makes it a second holder, so the frame it hands out is not writable to a
  // filter.
  if (sharing != FrameSharing::writable) {
    kept = frame;
    keptNumber = n;
  }
  last = frame.operator->();
  if (madeCount < kRememberedFrames) made[madeCount] = last;
  ++madeCount;
  return frame;
}

void PatternClip::GetAudio(void* buf, int64 start, int64 count, IScriptEnvironment*) {
  audioStart = start;
  audioCount = count;
  if (buf) *static_cast<uint8_t*>(buf) = uint8_t(id);
}

}  // namespace quorvant::test
