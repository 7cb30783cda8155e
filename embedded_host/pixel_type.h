// Pixel types as AviSynth+ numbers them (the version-2 interface's YV12
// and I420 keep their numbers), and the planar integer layouts the
// embedded host lays frames out for: planar YUV 4:2:0, 4:2:2, 4:4:4 and
// 4:1:1, and greyscale Y, of 8, 10, 12, 14 or 16 bits. Samples above 8
// bits take two bytes, little-endian.
#ifndef QUORVANT_EMBEDDED_HOST_PIXEL_TYPE_H
#define QUORVANT_EMBEDDED_HOST_PIXEL_TYPE_H

#include <optional>
#include <string>

#include "y4m/format.h"

namespace quorvant::embedded {

// Some of them; pixelTypeOf makes every other.
constexpr int kPixelTypeYV12 = int(0xA0000008u);
constexpr int kPixelTypeI420 = int(0xA0000010u);
constexpr int kPixelTypeYV16 = int(0xA0000308u);
constexpr int kPixelTypeYV24 = int(0xA000030Bu);
constexpr int kPixelTypeYV411 = int(0xA0000309u);
constexpr int kPixelTypeY8 = int(0xE0000000u);

// The layout of a planar integer pixel type the host lays out; nothing for
// any other (interleaved, RGB, YUVA, float, 4:1:0, 4:4:0).
std::optional<y4m::Sampling> samplingOf(int pixelType);

// The pixel type of a layout; nothing for those without one (9 bits, 4:1:1
// above 8 bits).
std::optional<int> pixelTypeOf(const y4m::Sampling& sampling);

// "YV12", "I420", "YV16", "YV24", "YV411", "Y8", "Y10", "YUV420P10",
// "YUV444P16", "YUY2", "RGB24", "RGB32"; others as their number in hex.
std::string pixelTypeName(int pixelType);

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_PIXEL_TYPE_H
