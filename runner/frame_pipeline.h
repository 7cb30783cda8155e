// Frames of a clip computed on several threads at once and handed over in
// order, so that the video written is byte for byte what one thread would
// write. The filters may be called from several threads (the host's frames
// and reference counts are thread-safe); each thread has a stack large
// enough for a chain of script::kMaxChainDepth filters.
#ifndef QUORVANT_RUNNER_FRAME_PIPELINE_H
#define QUORVANT_RUNNER_FRAME_PIPELINE_H

#include <cstddef>
#include <functional>
#include <optional>

#include "interfaces/avisynth.h"

namespace quorvant::runner {

// Stack of each thread that computes frames.
constexpr size_t kFrameThreadStack = size_t(64) << 20;

// Most frames in flight (asked for but not yet handed over) with `threads`
// threads; a stream must keep at least as many.
constexpr int framesInFlight(int threads) { return 2 * threads; }

// Called with each frame in order; answers false to stop.
using DeliverFrame = std::function<bool(int n, const PVideoFrame& frame)>;

// Answers whether frame n lies past the end of the clip as far as it is
// known so far (the end of a stream, once it has been read).
using PastTheEnd = std::function<bool(int n)>;

// Computes frames first, first + 1, ... up to `last` (when given) on
// `threads` threads and calls deliver(n, frame) for each, in order, on the
// calling thread, until deliver answers false, the next frame is past the
// end (when `pastTheEnd` is given, a frame it answers true for is never
// asked for) or a frame fails: then the failure (the exception GetFrame
// raised) is thrown here, after every frame before it has been delivered.
// Answers the frame after the last one delivered. Every thread has ended
// when this returns.
int computeInOrder(const PClip& clip, IScriptEnvironment* env, int first, std::optional<int> last,
                   int threads, const DeliverFrame& deliver, const PastTheEnd& pastTheEnd = {});

// The number of processors this process may run on (at least 1).
int availableProcessors();

}  // namespace quorvant::runner

#endif  // QUORVANT_RUNNER_FRAME_PIPELINE_H
