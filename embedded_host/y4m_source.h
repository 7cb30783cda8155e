// Clips of Y4M video, in the formats of embedded_host/pixel_type.h (9-bit
// video, which has no pixel type, is refused), frame rate kept; every
// frame carries the stream's description as its properties
// (embedded_host/y4m_conversion.h). A regular file is indexed when opened
// and its frames are read on request; anything else (a pipe) is read once,
// in order, as a StreamClip (embedded_host/stream_clip.h).
//
// How a Y4M clip answers requests is decided by its uses (CountedSource):
//  - asked once for each frame, each request gets a frame of its own that
//    it may write into (a stream hands each frame over once);
//  - asked several times (used several times, or through a clip used
//    several times), the requests for a frame share one frame that none
//    may write into (the clip keeps its last few), so that every use sees
//    the picture as it came.
// Either way a file and a pipe of the same video give the same frames.
#ifndef QUORVANT_EMBEDDED_HOST_Y4M_SOURCE_H
#define QUORVANT_EMBEDDED_HOST_Y4M_SOURCE_H

#include <memory>
#include <string>

#include "embedded_host/environment.h"
#include "embedded_host/frame_properties.h"
#include "embedded_host/source_clip.h"
#include "interfaces/avisynth.h"
#include "y4m/format.h"
#include "y4m/planes.h"

namespace quorvant::embedded {

// Where a Y4M reader puts a frame's planes: a new frame held by the caller alone.
y4m::Planes planesToRead(const PVideoFrame& frame);

// What Y4M clips share: their description of `frames` frames, and the
// properties their frames carry.
class Y4MClip : public CountedSource {
 public:
  Y4MClip(const y4m::Format& format, int frames);

 protected:
  // A new frame to read into, held by the caller alone, with the clip's properties.
  PVideoFrame newFrame(Environment& env) const;

 private:
  const std::shared_ptr<const FrameProperties> properties;
};

// How many frames a Y4M clip keeps when nothing else is said.
constexpr int kDefaultKeptFrames = 16;

// Opens `path` ("-" for standard input). Raises ScriptError
// "Y4MSource: <path>: <what is wrong>" when it cannot be used.
PClip openY4MSource(Environment& env, const std::string& path, int keptFrames = kDefaultKeptFrames);

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_Y4M_SOURCE_H
