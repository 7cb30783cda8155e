// What a frame says about its picture, as its source stated it (a Y4M
// header, the test pattern): sources set it on their frames, filters pass
// it on, and the runner states it again in its output. An item the source
// said nothing of is absent.
#ifndef QUORVANT_EMBEDDED_HOST_FRAME_PROPERTIES_H
#define QUORVANT_EMBEDDED_HOST_FRAME_PROPERTIES_H

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "embedded_host/pixel_format.h"

namespace quorvant::embedded {

// How the picture was scanned: whole frames, or fields in this order.
enum class FieldOrder { progressive, topFieldFirst, bottomFieldFirst, mixed, unknown };

// The shape of a sample, width to height; 0:0 where it is not known.
struct SampleAspect {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const SampleAspect& other) const {
    return width == other.width && height == other.height;
  }
};

// Where 4:2:0 chroma samples sit in their 2x2 block of luma samples: in its
// centre (JPEG, MPEG-1), on its left edge (MPEG-2), on its top-left sample
// (PAL DV), or not said.
enum class ChromaSiting { unstated, centre, left, topLeft };

// A source's statement of its pixel format, with the siting of its chroma.
struct StatedFormat {
  PixelFormat format;
  ChromaSiting siting = ChromaSiting::unstated;
  bool operator==(const StatedFormat& other) const {
    return format == other.format && siting == other.siting;
  }
};

enum class ColourRange { limited, full };

// A statement that a source may make besides the others.
using FurtherStatement = std::variant<ColourRange, StatedFormat>;

struct FrameProperties {
  std::optional<FieldOrder> fieldOrder;
  std::optional<SampleAspect> sampleAspect;
  std::optional<StatedFormat> format;
  // What else the source stated, each once, in its order: its colour range,
  // and its format a second time (as ffmpeg's Y4M headers do).
  std::vector<FurtherStatement> alsoStated;

  bool operator==(const FrameProperties& other) const {
    return fieldOrder == other.fieldOrder && sampleAspect == other.sampleAspect &&
           format == other.format && alsoStated == other.alsoStated;
  }
};

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_FRAME_PROPERTIES_H
