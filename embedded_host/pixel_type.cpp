/*
 * Translates between AviSynth+ pixel-type numbers and the host's PixelFormat: formatOf reads the
 * bit fields of a number and accepts only planar YUV or greyscale types of a listed depth,
 * pixelTypeOf builds the one number the host uses for a format, and pixelTypeName names a type,
 * falling back to hex.
 */
#include "embedded_host/pixel_type.h"

#include <cstdint>
#include <cstdio>

#include "interfaces/avisynth.h"

namespace quorvant::embedded {
namespace {

// The fields of a pixel type.
constexpr uint32_t kPlanar = 1u << 31;
constexpr uint32_t kInterleaved = 1u << 30;
constexpr uint32_t kYuv = 1u << 29;
constexpr uint32_t kBgr = 1u << 28;
constexpr uint32_t kYuva = 1u << 27;
constexpr uint32_t kGreyscale = kPlanar | kInterleaved | kYuv;
constexpr int kBitsShift = 16;
constexpr uint32_t kBitsMask = 7u << kBitsShift;
constexpr uint32_t kSubsamplingMask = 0x707u;  // across in bits 0-2, down in bits 8-10

// The sample-bits field's values, by depth.
struct Depth {
  int bits;
  uint32_t field;
};
// A bits field not listed here makes bitsOf answer nothing, so formatOf rejects the type.
constexpr Depth kDepths[] = {{8, 0}, {10, 5}, {12, 6}, {14, 7}, {16, 1}};

// The subsampling fields, by layout: 3 none, 0 by two, 1 by four.
struct Layout {
  Subsampling subsampling;
  uint32_t fields;
  const char* name;  // in the YUV types' names
};
constexpr Layout kLayouts[] = {{Subsampling::yuv420, 0x000, "420"},
                               {Subsampling::yuv422, 0x300, "422"},
                               {Subsampling::yuv444, 0x303, "444"},
                               {Subsampling::yuv411, 0x301, "411"}};

std::optional<int> bitsOf(uint32_t type) {
  for (const Depth& depth : kDepths) {
    if ((type & kBitsMask) >> kBitsShift == depth.field) return depth.bits;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PixelFormat> formatOf(int pixelType) {
  const uint32_t type = uint32_t(pixelType);
  const std::optional<int> bits = bitsOf(type);
  if (!bits) return std::nullopt;
  // Greyscale must match exactly: its three flag bits set, and nothing beside them but the bits
  // field.
  if ((type & ~kBitsMask) == kGreyscale) return PixelFormat{Subsampling::grey, *bits};
  // Of the five flags only planar and YUV may be set, which turns away interleaved, BGR and YUVA
  // types.
  if ((type & (kPlanar | kInterleaved | kYuv | kBgr | kYuva)) != (kPlanar | kYuv)) {
    return std::nullopt;
  }
  for (const Layout& layout : kLayouts) {
    if ((type & kSubsamplingMask) != layout.fields) continue;
    // A 4:1:1 type exists only at 8 bits, so a deeper one is refused rather than read.
    if (layout.subsampling == Subsampling::yuv411 && *bits != 8) return std::nullopt;
    return PixelFormat{layout.subsampling, *bits};
  }
  return std::nullopt;
}

std::optional<int> pixelTypeOf(const PixelFormat& format) {
  for (const Depth& depth : kDepths) {
    if (depth.bits != format.bits) continue;
    const uint32_t bits = depth.field << kBitsShift;
    if (format.subsampling == Subsampling::grey) return int(kGreyscale | bits);
    for (const Layout& layout : kLayouts) {
      if (layout.subsampling != format.subsampling) continue;
      if (layout.subsampling == Subsampling::yuv411 && format.bits != 8) return std::nullopt;
      // 1 << 3: the V plane first, as in YV12 and every type after it.
      return int(kPlanar | kYuv | bits | layout.fields | 1u << 3);
    }
  }
  return std::nullopt;
}

std::string pixelTypeName(int pixelType) {
  switch (pixelType) {
    case kPixelTypeYV12:
      return "YV12";
    case kPixelTypeI420:
      return "I420";
    case kPixelTypeYV16:
      return "YV16";
    case kPixelTypeYV24:
      return "YV24";
    case kPixelTypeYV411:
      return "YV411";
    case kPixelTypeY8:
      return "Y8";
    case VideoInfo::CS_YUY2:
      return "YUY2";
    case VideoInfo::CS_BGR24:
      return "RGB24";
    case VideoInfo::CS_BGR32:
      return "RGB32";
    default:
      break;
  }
  const std::optional<PixelFormat> format = formatOf(pixelType);
  // Only a type that pixelTypeOf would build again, bit for bit, gets a format name; one with
  // further bits set, which formatOf ignores, prints as hex instead.
  if (format && pixelTypeOf(*format) == pixelType) {
    const std::string bits = std::to_string(format->bits);
    if (format->subsampling == Subsampling::grey) return "Y" + bits;
    for (const Layout& layout : kLayouts) {
      if (layout.subsampling == format->subsampling) {
        // For example 4:2:0 at 10 bits gives "YUV420P10", and greyscale at 16 bits gives "Y16".
        return std::string("YUV") + layout.name + "P" + bits;
      }
    }
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", unsigned(pixelType));
  return hex;
}

}  // namespace quorvant::embedded
