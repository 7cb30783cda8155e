// A YV12 clip read once, in order, from a Y4M stream (a pipe, a FIFO).
// Frames are read when they are first asked for, and the last few are kept,
// so that requests a little out of order (frames computed in flight) are
// served; each request gets a frame of its own, writable, as from a file.
// A request behind the kept frames is refused, never answered with another
// frame. Memory stays flat however long the stream.
//
// How many frames the stream holds is known only at its end: the clip
// reports kStreamFrameCount, and a request past the last frame raises
// EndOfStream.
#ifndef QUORVANT_EMBEDDED_HOST_STREAM_CLIP_H
#define QUORVANT_EMBEDDED_HOST_STREAM_CLIP_H

#include <climits>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "embedded_host/environment.h"
#include "embedded_host/script_error.h"
#include "embedded_host/source_clip.h"
#include "host/avisynth.h"
#include "y4m/stream_reader.h"

namespace quorvant::host {

// The frame count of a stream's clip: until the stream ends.
constexpr int kStreamFrameCount = INT_MAX;

// A frame past the end of a stream was asked for; `frames` is the length
// the stream turned out to have.
class EndOfStream : public ScriptError {
 public:
  EndOfStream(const std::string& message, int frames) : ScriptError(message), frames(frames) {}
  int frames;
};

class StreamClip : public HostSource {
 public:
  // Messages start with `prefix` ("Y4MSource: -: "); `keptFrames` >= 1.
  StreamClip(Environment& env, std::unique_ptr<y4m::StreamReader> reader, std::string prefix,
             int keptFrames);

  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment* env) override;

 private:
  // The kept frame n, reading up to it when it has not come yet.
  PVideoFrame keptFrame(int n);
  // With keptMutex held: frame n when kept; raises when it never will be.
  PVideoFrame findKept(int n) const;
  // With readMutex held: reads the next frame of the stream.
  void readNext();

  Environment& env;
  const std::string prefix;
  const size_t keptFrames;

  std::mutex readMutex;  // one reader at a time, in order
  std::unique_ptr<y4m::StreamReader> reader;

  mutable std::mutex keptMutex;  // guards what follows
  std::deque<std::pair<int, PVideoFrame>> kept;
  int framesRead = 0;
  bool ended = false;
  std::optional<std::string> failure;  // a read that failed fails every later request
};

}  // namespace quorvant::host

#endif  // QUORVANT_EMBEDDED_HOST_STREAM_CLIP_H
