// A host's frame as one call holds it (the adapter's Frame of
// filters/luma_call.h), written once for every host whose interface hands
// out bare frame pointers: the frame is given back through `GiveBack` when
// the handle goes, unless it was handed on with release(). `GiveBack` is the
// host's way of giving a frame back: a small copyable object holding the
// host's functions, called with the frame. Freestanding: no host type, no
// standard library.
#ifndef QUORVANT_FILTERS_FRAME_HANDLE_H
#define QUORVANT_FILTERS_FRAME_HANDLE_H

namespace quorvant {

template <class Frame, class GiveBack>
class FrameHandle {
 public:
  FrameHandle() = default;
  FrameHandle(Frame* frame, GiveBack giveBack) : frame(frame), giveBack(giveBack) {}
  FrameHandle(FrameHandle&& other) : frame(other.release()), giveBack(other.giveBack) {}
  FrameHandle& operator=(FrameHandle&& other) {
    if (this != &other) {
      reset();
      giveBack = other.giveBack;
      frame = other.release();
    }
    return *this;
  }
  ~FrameHandle() { reset(); }

  bool operator!() const { return !frame; }
  Frame* get() const { return frame; }
  // Hands the frame on: the handle no longer gives it back.
  Frame* release() {
    Frame* held = frame;
    frame = nullptr;
    return held;
  }

 private:
  void reset() {
    if (frame) giveBack(frame);
    frame = nullptr;
  }
  Frame* frame = nullptr;
  GiveBack giveBack{};
};

}  // namespace quorvant

#endif  // QUORVANT_FILTERS_FRAME_HANDLE_H
