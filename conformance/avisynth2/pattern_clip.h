// Source clips of the conformance host. Frame n of a clip holds a luma
// pattern that the cases can recompute byte by byte (over the whole pitch,
// so that bytes past the row width are known too) and a chroma pattern of its
// own. Three ways of sharing frames:
//  - writable: every request gets a new frame that only the caller holds;
//  - shared: the clip keeps the last frame it handed out, so that frame is
//    never writable, and asking again for the same n gives the same frame;
//  - twice: the frame made for one request goes to the next request too,
//    and the clip keeps it only in between, so that after both requests the
//    caller's two handles are all that hold it.
#ifndef QUORVANT_CONFORMANCE_AVISYNTH2_PATTERN_CLIP_H
#define QUORVANT_CONFORMANCE_AVISYNTH2_PATTERN_CLIP_H

#include <stdint.h>

#include "conformance/avisynth2/test_environment.h"
#include "conformance/case_list.h"
#include "interfaces/avisynth.h"

namespace quorvant::test {

enum class FrameSharing { writable, shared, twice };

// What the clips of a case did, by clip id: the frames they handed out, in
// the order of the requests, and their destruction.
struct ClipLog {
  static constexpr int kCapacity = 16;
  int fetchCount = 0;
  int fetched[kCapacity];
  int destroyedCount = 0;
  int destroyed[kCapacity];
  void recordFetch(int id) {
    if (fetchCount < kCapacity) fetched[fetchCount] = id;
    ++fetchCount;
  }
  void recordDestruction(int id) {
    if (destroyedCount < kCapacity) destroyed[destroyedCount] = id;
    ++destroyedCount;
  }
};

class PatternClip : public IClip {
 public:
  // `constantLuma` is the value of the constant pattern.
  PatternClip(TestEnvironment& host, const VideoInfo& vi, int pitch, int id, LumaPattern pattern,
              FrameSharing sharing, ClipLog* log, uint8_t constantLuma = 0);
  ~PatternClip() override;

  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment* env) override;
  bool AVS_STDCALL GetParity(int n) override { return ((n + id) & 1) != 0; }
  // Marks the buffer's first byte with the clip's id and notes the range.
  void AVS_STDCALL GetAudio(void* buf, int64 start, int64 count, IScriptEnvironment* env) override;
  void AVS_STDCALL SetCacheHints(int, int) override {}
  const VideoInfo& AVS_STDCALL GetVideoInfo() override { return vi; }

  FrameLayout layout() const { return FrameLayout{vi.width, vi.height, pitch}; }
  // Luma byte (x, y) of frame n, for any x below the pitch.
  uint8_t lumaByte(int n, int x, int y) const;
  // Byte i of frame n's chroma planes, U then V.
  uint8_t chromaByte(int n, int i) const { return uint8_t(n * 13 + id * 41 + i * 3); }
  // The frames handed out, to tell whether a filter wrote into one of them.
  const VideoFrame* lastFrame() const { return last; }
  bool handedOut(const VideoFrame* frame) const;
  int64 lastAudioStart() const { return audioStart; }
  int64 lastAudioCount() const { return audioCount; }

 private:
  static constexpr int kRememberedFrames = 8;
  TestEnvironment& host;
  VideoInfo vi;
  int pitch;
  int id;
  LumaPattern pattern;
  FrameSharing sharing;
  ClipLog* log;
  uint8_t constantLuma;
  PVideoFrame kept;
  int keptNumber = -1;
  const VideoFrame* last = nullptr;
  const VideoFrame* made[kRememberedFrames];
  int madeCount = 0;
  int64 audioStart = -1;
  int64 audioCount = -1;
};

}  // namespace quorvant::test

#endif  // QUORVANT_CONFORMANCE_AVISYNTH2_PATTERN_CLIP_H
