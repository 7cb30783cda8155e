#include "embedded_host/frame.h"

namespace quorvant::embedded {

void Frame::layOut(VideoFrameBuffer* buffer, const FrameLayout& layout,
                   std::shared_ptr<const FrameProperties> properties) {
  refcount = 0;  // the handle that receives it counts the first reference
  vfb = buffer;
  planes = layout;
  description = std::move(properties);
  // The version-2 view: Y, and U and V at one pitch (0 without them).
  const PlaneLayout& y = layout.planes[0];
  offset = y.offset;
  pitch = y.pitch;
  row_size = y.rowBytes;
  height = y.height;
  const bool chroma = layout.planeCount > 1;
  offsetU = chroma ? layout.planes[1].offset : 0;
  offsetV = chroma ? layout.planes[2].offset : 0;
  pitchUV = chroma ? layout.planes[1].pitch : 0;
}

const PlaneLayout& Frame::plane(int index) const {
  static const PlaneLayout kAbsent{};
  return index >= 0 && index < planes.planeCount ? planes.planes[index] : kAbsent;
}

int planeIndex(int planeId) {
  switch (planeId) {
    case 0:
    case PLANAR_Y:
      return 0;
    case PLANAR_U:
      return 1;
    case PLANAR_V:
      return 2;
    default:
      return -1;
  }
}

}  // namespace quorvant::embedded
