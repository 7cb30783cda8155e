// A clip read once, in order, from a Y4M stream (a pipe, a FIFO). Frames
// are read when they are first asked for and kept until they are taken:
// as embedded_host/y4m_source.h says, a clip asked once for each frame
// hands it over once, to be written into; a clip asked several times gives
// its last few frames to every request. Frames computed in flight ask a little out
// of order, which the kept frames absorb; a request behind them is
// refused, never answered with another frame. Memory stays flat however
// long the stream.
//
// How many frames the stream holds is known only at its end. The clip
// declares what it can give without waiting when it is made: the frames
// it keeps (none has arrived yet); it answers any frame that arrives, and
// end() says where the stream ended once that is seen. A request past the
// end raises a ScriptError, as an input failing does.
#ifndef QUORVANT_EMBEDDED_HOST_STREAM_CLIP_H
#define QUORVANT_EMBEDDED_HOST_STREAM_CLIP_H

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "embedded_host/environment.h"
#include "embedded_host/script_error.h"
#include "embedded_host/y4m_source.h"
#include "interfaces/avisynth.h"
#include "y4m/stream_reader.h"

namespace quorvant::embedded {

class StreamClip : public Y4MClip {
 public:
  // Messages start with `prefix` ("Y4MSource: -: "); at most `keptFrames`
  // (at least 1) frames are kept.
  StreamClip(Environment& env, std::unique_ptr<y4m::StreamReader> reader, std::string prefix,
             int keptFrames);

  PVideoFrame AVS_STDCALL GetFrame(int n, IScriptEnvironment* env) override;

  // How many frames the stream had, once its end has been read.
  std::optional<int> end();

 private:
  // With keptMutex held: frame n, taken from the kept frames when the clip
  // hands frames over; empty when it has not been read yet; raises when it
  // never will be given.
  PVideoFrame takeKept(int n);
  // With keptMutex held by `lock` (released while the stream is read): reads
  // the next frame of the stream and wakes the requests waiting for it.
  void readNext(std::unique_lock<std::mutex>& lock);

  Environment& env;
  const std::string prefix;
  const size_t keptFrames;

  std::unique_ptr<y4m::StreamReader> reader;  // used by the request that set `reading`

  std::mutex keptMutex;               // guards what follows
  std::condition_variable frameRead;  // a read has ended
  bool reading = false;
  std::deque<std::pair<int, PVideoFrame>> kept;
  int framesRead = 0;
  bool ended = false;
  std::optional<std::string> failure;  // a read that failed fails every later request
};

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_STREAM_CLIP_H
