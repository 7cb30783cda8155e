// YV12 clips of Y4M video (8-bit 4:2:0), frame rate kept. A regular file is
// indexed when opened and its frames are read on request, each into a new
// frame held only by the caller (so filters that work in place can write
// into it), and never kept. Anything else (a pipe) is read once, in order,
// as a StreamClip (embedded_host/stream_clip.h).
#ifndef QUORVANT_EMBEDDED_HOST_Y4M_SOURCE_H
#define QUORVANT_EMBEDDED_HOST_Y4M_SOURCE_H

#include <string>

#include "embedded_host/environment.h"
#include "host/avisynth.h"
#include "y4m/format.h"

namespace quorvant::host {

struct Y4MSourceClip {
  PClip clip;
  y4m::Format format;     // as the stream header states it
  bool streamed = false;  // read in order (see StreamClip), not at random
};

// A YV12 clip description of the format's size and rate.
VideoInfo y4mVideoInfo(const y4m::Format& format, int frames);

// How many frames a stream's clip keeps when nothing else is said.
constexpr int kDefaultKeptFrames = 16;

// Opens `path` ("-" for standard input). Raises ScriptError
// "Y4MSource: <path>: <what is wrong>" when it cannot be used.
Y4MSourceClip openY4MSource(Environment& env, const std::string& path,
                            int keptFrames = kDefaultKeptFrames);

}  // namespace quorvant::host

#endif  // QUORVANT_EMBEDDED_HOST_Y4M_SOURCE_H
