// The embedded host's frames and their buffers, each reused once no handle
// holds it, from any number of threads at once. A buffer's data starts at
// a page (4096-byte) boundary, so that where its planes sit within their
// pages does not hang on the state of the allocator: from one run to the
// next, the same frames have their planes at the same offsets modulo 4096,
// and kernels run at the same speed. A new buffer's bytes are zero; a
// reused one keeps what it held.
#ifndef QUORVANT_EMBEDDED_HOST_FRAME_POOL_H
#define QUORVANT_EMBEDDED_HOST_FRAME_POOL_H

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "embedded_host/frame.h"
#include "interfaces/avisynth.h"

namespace quorvant::embedded {

struct FramePoolStats {
  size_t frames = 0;        // frame objects the pool owns
  size_t framesInUse = 0;   // of them, held by some handle
  size_t buffers = 0;       // buffers the pool owns
  size_t buffersInUse = 0;  // of them, used by some frame
};

class FramePool {
 public:
  FramePool();
  ~FramePool();
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;

  // A frame laid out as `layout` says over a buffer of `bytes` bytes of its
  // own. Raises ScriptError "NewVideoFrame: out of memory".
  PVideoFrame newFrame(const FrameLayout& layout, int bytes);
  // A frame of its own with `source`'s bytes, layout and properties.
  PVideoFrame copyOf(const Frame& source);
  // A frame laid out as `layout` says over `source`'s buffer, which it then
  // holds too, with `source`'s properties.
  PVideoFrame sharing(const Frame& source, const FrameLayout& layout);

  FramePoolStats stats() const;

 private:
  struct Buffer;
  // With `mutex` held.
  VideoFrameBuffer* takeBuffer(int size);
  Frame* takeFrame();

  mutable std::mutex mutex;  // guards what follows
  std::vector<std::unique_ptr<Frame>> frames;
  std::vector<std::unique_ptr<Buffer>> buffers;
};

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_FRAME_POOL_H
