// The embedded host's frames: each knows its planes (how many, where each
// starts in the frame's buffer, its pitch, rows and row size) and the size
// of its samples, and carries its properties. The plugin interfaces are
// views onto it:
//  - the version-2 interface's frame (interfaces/avisynth.h) is its base,
//    the fields a version-2 plugin reads set from the planes when the
//    frame is laid out, its reference count the frame's;
//  - a C interface frame handle is the frame itself, and the host's C
//    functions answer from the planes (embedded_host/c_exports.cpp).
// Frames come from the host's pool (embedded_host/frame_pool.h).
#ifndef QUORVANT_EMBEDDED_HOST_FRAME_H
#define QUORVANT_EMBEDDED_HOST_FRAME_H

#include <memory>
#include <utility>

#include "embedded_host/frame_properties.h"
#include "interfaces/avisynth.h"

namespace quorvant::embedded {

// One plane: row 0 at `offset` bytes into the buffer, rows `pitch` bytes
// apart, `height` rows of `rowBytes` bytes.
struct PlaneLayout {
  int offset = 0;
  int pitch = 0;
  int rowBytes = 0;
  int height = 0;
};

// A frame's planes, before it has a buffer: Y alone, or Y, U and V.
struct FrameLayout {
  static constexpr int kMaxPlanes = 3;
  int planeCount = 1;
  PlaneLayout planes[kMaxPlanes] = {};
  int sampleBytes = 1;
};

class Frame : public VideoFrame {
 public:
  // Lays the frame out over `buffer`, which this frame's handles hold.
  void layOut(VideoFrameBuffer* buffer, const FrameLayout& layout,
              std::shared_ptr<const FrameProperties> properties);

  const FrameLayout& layout() const { return planes; }
  int planeCount() const { return planes.planeCount; }
  int sampleBytes() const { return planes.sampleBytes; }
  // Plane 0 (Y), 1 (U) or 2 (V); a plane the frame does not have is empty.
  const PlaneLayout& plane(int index) const;
  // Samples across a plane.
  int width(int index) const { return plane(index).rowBytes / sampleBytes(); }
  // Row 0 of a plane, whoever holds the frame.
  BYTE* data(int index) const { return vfb->data + plane(index).offset; }

  // Empty when the frame's source said nothing of its picture.
  const std::shared_ptr<const FrameProperties>& properties() const { return description; }
  // For a frame that only its maker holds yet.
  void setProperties(std::shared_ptr<const FrameProperties> properties) {
    description = std::move(properties);
  }

 private:
  FrameLayout planes;
  std::shared_ptr<const FrameProperties> description;
};

// The plane a plane id of the interfaces names: 0 for Y (also id 0), 1 for
// U, 2 for V; -1 for any other.
int planeIndex(int planeId);

// Every frame a handle of the embedded host holds is one of its frames.
inline Frame& frameOf(const PVideoFrame& frame) { return static_cast<Frame&>(*frame.operator->()); }

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_FRAME_H
