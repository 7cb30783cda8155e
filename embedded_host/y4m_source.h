// YV12 clips of Y4M video (8-bit 4:2:0), frame rate kept. A regular file is
// indexed when opened and its frames are read on request; anything else (a
// pipe) is read once, in order, as a StreamClip (embedded_host/stream_clip.h).
//
// How a Y4M clip answers requests is its FrameSharing, set once the script
// that uses it has been evaluated and before the first request:
//  - writable: each request gets a frame of its own that it may write into (a
//    stream hands each frame over once): for a clip used once;
//  - shared: the requests for a frame share one frame that none may write
//    into (the clip keeps its last few): for a clip used several times,
//    whose uses must all see the picture as it came.
// Either way a file and a pipe of the same video give the same frames.
#ifndef QUORVANT_EMBEDDED_HOST_Y4M_SOURCE_H
#define QUORVANT_EMBEDDED_HOST_Y4M_SOURCE_H

#include <string>

#include "embedded_host/environment.h"
#include "embedded_host/source_clip.h"
#include "interfaces/avisynth.h"
#include "y4m/format.h"
#include "y4m/planes.h"

namespace quorvant::embedded {

// A YV12 clip description of the format's size and rate.
VideoInfo y4mVideoInfo(const y4m::Format& format, int frames);

// Where a Y4M reader puts a frame's planes: a new frame held by the caller alone.
y4m::Planes planesToRead(const PVideoFrame& frame);

class Y4MClip : public HostSource {
 public:
  Y4MClip(const y4m::Format& format, int frames)
      : HostSource(y4mVideoInfo(format, frames)), streamFormat(format) {}

  // As the stream header states it.
  const y4m::Format& format() const { return streamFormat; }
  // Whether it is read in order (a StreamClip), not at random.
  virtual bool streamed() const = 0;
  // Before the first request; `shared` until then.
  void setPolicy(FrameSharing framePolicy) { policy = framePolicy; }

 protected:
  FrameSharing policy = FrameSharing::shared;

 private:
  y4m::Format streamFormat;
};

struct Y4MSourceClip {
  PClip clip;
  Y4MClip* source = nullptr;  // the same clip
};

// How many frames a Y4M clip keeps when nothing else is said.
constexpr int kDefaultKeptFrames = 16;

// Opens `path` ("-" for standard input). Raises ScriptError
// "Y4MSource: <path>: <what is wrong>" when it cannot be used.
Y4MSourceClip openY4MSource(Environment& env, const std::string& path,
                            int keptFrames = kDefaultKeptFrames);

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_Y4M_SOURCE_H
