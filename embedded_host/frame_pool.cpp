/*
 * Hands out frames and buffers under one mutex, reusing any whose reference count has fallen to
 * zero before allocating more; the pool owns every object it ever made, so its vectors only grow.
 * newFrame gives a frame its own buffer, copyOf does the same and then copies the source's bytes,
 * and sharing lays a new frame over the source's buffer and adds a reference to it.
 */
#include "embedded_host/frame_pool.h"

#include <cstdlib>
#include <cstring>

#include "embedded_host/script_error.h"

namespace quorvant::embedded {

namespace {

constexpr int kPageBytes = 4096;

}  // namespace

struct FramePool::Buffer : VideoFrameBuffer {
  struct Free {
    void operator()(BYTE* p) const { std::free(p); }
  };
  std::unique_ptr<BYTE, Free> storage;
  int capacity = 0;
};

FramePool::FramePool() = default;
FramePool::~FramePool() = default;

VideoFrameBuffer* FramePool::takeBuffer(int size) {
  for (auto& buffer : buffers) {
    // First fit: a free buffer at least as large as asked is reused whole, e.g. one made for 8000
    // bytes serves a request for 6000, with data_size set to the smaller size.
    if (avs_atomic_load(&buffer->refcount) == 0 && buffer->capacity >= size) {
      buffer->data_size = size;
      buffer->refcount = 1;
      return buffer.get();
    }
  }
  auto buffer = std::make_unique<Buffer>();
  // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
  // whole pages: 1000 becomes 4096, 5000 becomes 8192, and 0 is taken as 1, giving one page.
  const size_t bytes = (size_t(size > 0 ? size : 1) + kPageBytes - 1) / kPageBytes * kPageBytes;
  buffer->storage.reset(static_cast<BYTE*>(std::aligned_alloc(kPageBytes, bytes)));
  if (!buffer->storage) throw ScriptError("NewVideoFrame: out of memory");
  std::memset(buffer->storage.get(), 0, bytes);
  buffer->data = buffer->storage.get();
  buffer->capacity = size;
  buffer->data_size = size;
  buffer->sequence_number = 0;
  buffer->refcount = 1;
  buffers.push_back(std::move(buffer));
  return buffers.back().get();
}

Frame* FramePool::takeFrame() {
  for (auto& frame : frames) {
    if (avs_atomic_load(&frame->refcount) == 0) return frame.get();
  }
  frames.push_back(std::make_unique<Frame>());
  return frames.back().get();
}

PVideoFrame FramePool::newFrame(const FrameLayout& layout, int bytes) {
  const std::lock_guard<std::mutex> lock(mutex);
  VideoFrameBuffer* buffer = takeBuffer(bytes);
  Frame* frame = takeFrame();
  frame->layOut(buffer, layout, nullptr);
  return frame;
}

PVideoFrame FramePool::copyOf(const Frame& source) {
  PVideoFrame copy;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    VideoFrameBuffer* buffer = takeBuffer(source.vfb->data_size);
    Frame* frame = takeFrame();
    frame->layOut(buffer, source.layout(), source.properties());
    copy = frame;
  }
  // The copy runs after the lock is released; the new buffer's count is held by this call's handle
  // alone, so takeBuffer passes it over meanwhile.
  std::memcpy(copy->vfb->data, source.vfb->data, size_t(source.vfb->data_size));
  return copy;
}

PVideoFrame FramePool::sharing(const Frame& source, const FrameLayout& layout) {
  const std::lock_guard<std::mutex> lock(mutex);
  avs_atomic_increment(&source.vfb->refcount);
  Frame* frame = takeFrame();
  frame->layOut(source.vfb, layout, source.properties());
  return frame;
}

FramePoolStats FramePool::stats() const {
  const std::lock_guard<std::mutex> lock(mutex);
  FramePoolStats stats;
  stats.frames = frames.size();
  stats.buffers = buffers.size();
  for (const auto& frame : frames) stats.framesInUse += avs_atomic_load(&frame->refcount) != 0;
  for (const auto& buffer : buffers) {
    stats.buffersInUse += avs_atomic_load(&buffer->refcount) != 0;
  }
  return stats;
}

}  // namespace quorvant::embedded
