// A view of one plane of a frame: start of row 0, pitch and row width in
// bytes, height. The walks see frames only through views, so that they need no
// host type; each host entry makes views of its own frames.
#ifndef QUORVANT_FILTERS_PLANE_VIEW_H
#define QUORVANT_FILTERS_PLANE_VIEW_H

#include <stddef.h>
#include <stdint.h>

namespace quorvant {

struct PlaneView {
  const uint8_t* data;
  int pitch;
  int rowWidth;
  int height;

  const uint8_t* row(int y) const { return data + ptrdiff_t(y) * pitch; }
};

struct MutablePlaneView {
  uint8_t* data;
  int pitch;
  int rowWidth;
  int height;

  uint8_t* row(int y) const { return data + ptrdiff_t(y) * pitch; }
};

}  // namespace quorvant

#endif  // QUORVANT_FILTERS_PLANE_VIEW_H
