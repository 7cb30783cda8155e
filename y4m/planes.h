// Where the planes of one 4:2:0 frame lie in memory: row 0 of each and the
// step between rows. Host-free.
#ifndef QUORVANT_Y4M_PLANES_H
#define QUORVANT_Y4M_PLANES_H

#include <cstddef>
#include <cstdint>

#include "y4m/format.h"

namespace quorvant::y4m {

struct Plane {
  uint8_t* data;
  ptrdiff_t pitch;
};
struct ConstPlane {
  const uint8_t* data;
  ptrdiff_t pitch;
};
struct Planes {
  Plane y, u, v;
};
struct ConstPlanes {
  ConstPlane y, u, v;
};

// The planes of a frame packed one after another (Y, U, V, rows without
// gaps) in a buffer of format.frameBytes() bytes, as in the stream itself.
inline Planes packedPlanes(const Format& format, uint8_t* buffer) {
  uint8_t* u = buffer + format.lumaBytes();
  uint8_t* v = u + format.chromaBytes();
  return Planes{{buffer, format.width}, {u, format.width / 2}, {v, format.width / 2}};
}

inline ConstPlanes readOnly(const Planes& planes) {
  return ConstPlanes{{planes.y.data, planes.y.pitch},
                     {planes.u.data, planes.u.pitch},
                     {planes.v.data, planes.v.pitch}};
}

}  // namespace quorvant::y4m

#endif  // QUORVANT_Y4M_PLANES_H
