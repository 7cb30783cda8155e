// Source clips of the embedded host. Each says how it shares its frames:
//  - shared: the clip keeps the frames it handed out (its last few), so a
//    frame it hands out is also held by the clip, hence never writable, and
//    asking twice for n gives the same frame;
//  - writable: every request gets a new frame held only by the caller.
// Some share them one way whatever they are used for (SourceClip, whose
// frames come from a fill function); others learn their uses from the
// script's calls (CountedSource, embedded_host/filter_graph.h).
#ifndef QUORVANT_EMBEDDED_HOST_SOURCE_CLIP_H
#define QUORVANT_EMBEDDED_HOST_SOURCE_CLIP_H

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "embedded_host/environment.h"
#include "interfaces/avisynth.h"

namespace quorvant::embedded {

enum class FrameSharing { writable, shared };

// What every source of the embedded host shares: a description, silence
// for audio, parity by frame number, no use for cache hints, and how it
// shares its frames.
class HostSource : public IClip {
 public:
  explicit HostSource(const VideoInfo& vi) : vi(vi) {}
  bool AVS_STDCALL GetParity(int n) override { return (n & 1) != 0; }
  void AVS_STDCALL GetAudio(void* buf, int64 start, int64 count, IScriptEnvironment* env) override;
  void AVS_STDCALL SetCacheHints(int, int) override {}
  const VideoInfo& AVS_STDCALL GetVideoInfo() override { return vi; }

  // How the source shares the frames it hands out from now on.
  virtual FrameSharing sharing() const = 0;
  // Noted before each call on a clip made from the source: how often one
  // frame of the clip that call makes may ask the source for a frame.
  // Passed over by a source that shares its frames one way.
  virtual void noteRequestsPerFrame(int) {}

 protected:
  VideoInfo vi;
};

// A source whose frames are handed over to the one request that asks for
// them when a frame of any clip made from it asks for its frame at most
// once, and shared among the requests (kept, never writable) otherwise.
// Before each of a script's calls, the filter graph notes how often one
// frame of the clip it makes may ask the source for one (a clip used twice
// by a call, or two clips each made from it); the source reads the most
// noted when a frame is asked for, by then final.
class CountedSource : public HostSource {
 public:
  using HostSource::HostSource;
  FrameSharing sharing() const override {
    return mostRequests.load(std::memory_order_relaxed) > 1 ? FrameSharing::shared
                                                            : FrameSharing::writable;
  }
  void noteRequestsPerFrame(int requests) override {
    int most = mostRequests.load(std::memory_order_relaxed);
    while (requests > most &&
           !mostRequests.compare_exchange_weak(most, requests, std::memory_order_relaxed)) {
    }
  }

 private:
  std::atomic<int> mostRequests{0};
};

// The last few frames a source handed out under the shared policy, by
// number; used from several threads at once.
class KeptFrames {
 public:
  explicit KeptFrames(size_t capacity) : capacity(capacity) {}

  // Frame n when it is kept, else an empty handle.
  PVideoFrame find(int n);
  // Keeps `frame` as frame n, letting go of the oldest beyond the capacity,
  // and answers it; when another thread kept frame n meanwhile, answers that
  // one instead, so that every request for n gets the same frame.
  PVideoFrame keep(int n, const PVideoFrame& frame);

 private:
  // With `mutex` held.
  PVideoFrame findLocked(int n) const;

  const size_t capacity;
  std::mutex mutex;
  std::deque<std::pair<int, PVideoFrame>> frames;
};

// Writes the content of frame n into a writable frame of the clip's format.
using FillFrame = std::function<void(int n, const PVideoFrame& frame)>;

class SourceClip : public HostSource {
 public:
  SourceClip(Environment& env, const VideoInfo& vi, FillFrame fill, FrameSharing policy);

  // Frame numbers outside the clip are clamped to its first or last frame.
  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment* env) override;
  FrameSharing sharing() const override { return policy; }

 private:
  static constexpr size_t kKeptFrames = 4;
  Environment& env;
  FillFrame fill;
  FrameSharing policy;
  KeptFrames kept{kKeptFrames};
};

// A description of a clip: YV12 unless told otherwise, 25 fps.
VideoInfo videoInfo(int width, int height, int frames, int pixelType = VideoInfo::CS_YV12);

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_SOURCE_CLIP_H
