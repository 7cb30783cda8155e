// Pixel types as AviSynth+ numbers them (the version-2 interface's YV12
// and I420 keep their numbers), which describe clips, and the pixel
// formats (embedded_host/pixel_format.h) the embedded host lays frames out
// for: of 8, 10, 12, 14 or 16 bits, 4:1:1 of 8 bits only.
#ifndef QUORVANT_EMBEDDED_HOST_PIXEL_TYPE_H
#define QUORVANT_EMBEDDED_HOST_PIXEL_TYPE_H

#include <optional>
#include <string>

#include "embedded_host/pixel_format.h"

namespace quorvant::embedded {

// Some of them; pixelTypeOf makes every other.
constexpr int kPixelTypeYV12 = int(0xA0000008u);
constexpr int kPixelTypeI420 = int(0xA0000010u);
constexpr int kPixelTypeYV16 = int(0xA0000308u);
constexpr int kPixelTypeYV24 = int(0xA000030Bu);
constexpr int kPixelTypeYV411 = int(0xA0000309u);
constexpr int kPixelTypeY8 = int(0xE0000000u);

// The format of a planar integer pixel type the host lays out; nothing for
// any other (interleaved, RGB, YUVA, float, 4:1:0, 4:4:0).
std::optional<PixelFormat> formatOf(int pixelType);

// The pixel type of a format; nothing for those without one (9 bits, 4:1:1
// above 8 bits).
std::optional<int> pixelTypeOf(const PixelFormat& format);

// "YV12", "I420", "YV16", "YV24", "YV411", "Y8", "Y10", "YUV420P10",
// "YUV444P16", "YUY2", "RGB24", "RGB32"; others as their number in hex.
std::string pixelTypeName(int pixelType);

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_PIXEL_TYPE_H
