// Where the planes of one frame lie in memory: row 0 of each and the step
// between rows; and the walk over their bytes in stream order that the
// readers and the writer share. Host-free.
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
// u and v are not used for mono.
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
  const ptrdiff_t chromaPitch = ptrdiff_t(format.chromaRowBytes());
  return Planes{{buffer, ptrdiff_t(format.lumaRowBytes())}, {u, chromaPitch}, {v, chromaPitch}};
}

inline ConstPlanes readOnly(const Planes& planes) {
  return ConstPlanes{{planes.y.data, planes.y.pitch},
                     {planes.u.data, planes.u.pitch},
                     {planes.v.data, planes.v.pitch}};
}

// Calls run(bytes, count) for each stretch of a frame's bytes that lies
// without a gap in memory, in stream order: the Y, U and V planes (Y alone
// for mono) over the format's row sizes, each as a whole when its rows
// fill their pitch, else row by row. Stops at the first call that answers
// false; answers whether none did. `FramePlanes` is Planes or ConstPlanes.
template <typename FramePlanes, typename Run>
bool forEachRun(const Format& format, const FramePlanes& planes, Run&& run) {
  const auto plane = [&](const auto& p, size_t rowBytes, int height) {
    if (p.pitch == ptrdiff_t(rowBytes)) return run(p.data, rowBytes * size_t(height));
    for (int y = 0; y < height; ++y) {
      if (!run(p.data + ptrdiff_t(y) * p.pitch, rowBytes)) return false;
    }
    return true;
  };
  if (!plane(planes.y, format.lumaRowBytes(), format.height)) return false;
  if (!format.sampling.hasChroma()) return true;
  return plane(planes.u, format.chromaRowBytes(), format.chromaHeight()) &&
         plane(planes.v, format.chromaRowBytes(), format.chromaHeight());
}

}  // namespace quorvant::y4m

#endif  // QUORVANT_Y4M_PLANES_H
