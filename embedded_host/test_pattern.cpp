#include "embedded_host/test_pattern.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "embedded_host/frame.h"
#include "embedded_host/frame_properties.h"
#include "embedded_host/pixel_type.h"
#include "embedded_host/source_clip.h"
#include "y4m/format.h"  // its largest sizes

namespace quorvant::embedded {
namespace {

// Where a plane's rows lie: row 0 and the step from one row to the next.
struct Rows {
  uint8_t* data;
  ptrdiff_t pitch;
};

// The Y, U and V planes drawn into.
struct PlaneRows {
  Rows y, u, v;
};

// 0, 1, ..., range, range - 1, ..., 1, 0, 1, ...: a position that bounces.
int bounce(int64_t t, int range) {
  if (range <= 0) return 0;
  const int64_t phase = t % (2 * int64_t(range));
  return int(phase <= range ? phase : 2 * int64_t(range) - phase);
}

struct Box {
  int left, top, side;
  bool contains(int x, int y) const {
    return x >= left && x < left + side && y >= top && y < top + side;
  }
};

// The bouncing box of frame n, in luma coordinates (even, so that it covers
// whole chroma samples).
Box boxOf(int n, int width, int height) {
  const int side = std::max(2, std::min(width, height) / 4) & ~1;
  return Box{bounce(int64_t(n) * 6, width - side) & ~1, bounce(int64_t(n) * 4, height - side) & ~1,
             side};
}

// Draws frame n at 8 bits into the planes.
void drawFrame(int n, int width, int height, const PlaneRows& planes) {
  const Box box = boxOf(n, width, height);
  const int rampTop = height - (std::max(2, height / 8) & ~1);
  // Diagonal stripes: a triangle wave of period 256 moving 3 pixels a frame.
  BYTE stripes[256];
  for (int phase = 0; phase < 256; ++phase) {
    stripes[phase] = BYTE(16 + (phase < 128 ? phase : 255 - phase) * 219 / 127);
  }
  // Grey ramp from black at the left edge to white at the right.
  std::vector<BYTE> ramp(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x)
    ramp[size_t(x)] = BYTE(16 + int64_t(x) * 219 / std::max(1, width - 1));

  BYTE* luma = planes.y.data;
  const ptrdiff_t lumaPitch = planes.y.pitch;
  for (int y = 0; y < height; ++y) {
    BYTE* row = luma + ptrdiff_t(y) * lumaPitch;
    if (y >= rampTop) {
      std::copy(ramp.begin(), ramp.end(), row);
    } else {
      const int shift = int((int64_t(y) + 3 * int64_t(n)) & 255);
      for (int x = 0; x < width; ++x) row[x] = stripes[(x + shift) & 255];
    }
    // 8-pixel checkers of near black and near white over both.
    if (y >= box.top && y < box.top + box.side) {
      for (int x = box.left; x < box.left + box.side; ++x) {
        row[x] = (((x - box.left) >> 3) ^ ((y - box.top) >> 3)) & 1 ? 235 : 16;
      }
    }
  }
  // Chroma: yellow to blue across; down, green to red and back, drifting
  // with time; grey under the checkers and the ramp.
  const int chromaWidth = width / 2;
  const int chromaHeight = height / 2;
  std::vector<BYTE> across(static_cast<size_t>(chromaWidth));
  for (int x = 0; x < chromaWidth; ++x)
    across[size_t(x)] = BYTE(64 + int64_t(x) * 128 / chromaWidth);
  BYTE* u = planes.u.data;
  BYTE* v = planes.v.data;
  const ptrdiff_t chromaPitch = planes.u.pitch;
  for (int y = 0; y < chromaHeight; ++y) {
    BYTE* uRow = u + ptrdiff_t(y) * chromaPitch;
    BYTE* vRow = v + ptrdiff_t(y) * chromaPitch;
    if (2 * y >= rampTop) {
      std::fill(uRow, uRow + chromaWidth, BYTE(128));
      std::fill(vRow, vRow + chromaWidth, BYTE(128));
      continue;
    }
    const int phase = int((int64_t(y) * 256 / chromaHeight + 2 * int64_t(n)) & 255);
    std::copy(across.begin(), across.end(), uRow);
    std::fill(vRow, vRow + chromaWidth, BYTE(64 + (phase < 128 ? phase : 255 - phase)));
    if (2 * y >= box.top && 2 * y < box.top + box.side) {
      std::fill(uRow + box.left / 2, uRow + (box.left + box.side) / 2, BYTE(128));
      std::fill(vRow + box.left / 2, vRow + (box.left + box.side) / 2, BYTE(128));
    }
  }
}

// Each 8-bit sample of a plane of `packed` (rows of `width` bytes) as a
// sample of `bits` bits, two bytes little-endian, in the plane's rows.
void widen(const uint8_t* packed, int width, int height, int bits, const Rows& plane) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = packed + size_t(y) * size_t(width);
    uint8_t* to = plane.data + ptrdiff_t(y) * plane.pitch;
    for (int x = 0; x < width; ++x) {
      const unsigned sample = unsigned(from[x]) << (bits - 8);
      to[2 * x] = uint8_t(sample & 0xFF);
      to[2 * x + 1] = uint8_t(sample >> 8);
    }
  }
}

// The pattern's description: progressive, square samples, chroma centred,
// limited range; above 8 bits the format stated twice, as ffmpeg's Y4M
// headers state it.
FrameProperties patternProperties(const PixelFormat& format) {
  FrameProperties properties;
  properties.fieldOrder = FieldOrder::progressive;
  properties.sampleAspect = SampleAspect{1, 1};
  properties.format = StatedFormat{format, ChromaSiting::centre};
  if (format.bits > 8) properties.alsoStated.emplace_back(*properties.format);
  properties.alsoStated.emplace_back(ColourRange::limited);
  return properties;
}

}  // namespace

PClip testPatternClip(Environment& env, int width, int height, int frames, int bits) {
  // The sizes that Y4M input may have.
  const bool sidesFit = width >= 2 && height >= 2 && width <= y4m::kMaxSide &&
                        height <= y4m::kMaxSide && int64_t(width) * height <= y4m::kMaxArea;
  if (!sidesFit || width % 2 != 0 || height % 2 != 0) {
    throw ScriptError("TestPattern: the size must be even, 2 to " + std::to_string(y4m::kMaxSide) +
                      " a side and at most " + std::to_string(y4m::kMaxArea) + " pixels (got " +
                      std::to_string(width) + "x" + std::to_string(height) + ")");
  }
  if (frames < 1) {
    throw ScriptError("TestPattern: the frame count must be at least 1 (got " +
                      std::to_string(frames) + ")");
  }
  const PixelFormat format{Subsampling::yuv420, bits};
  const std::optional<int> pixelType = pixelTypeOf(format);
  if (!pixelType) {
    throw ScriptError("TestPattern: the bit depth must be 8, 10, 12, 14 or 16 (got " +
                      std::to_string(bits) + ")");
  }
  const auto properties = std::make_shared<const FrameProperties>(patternProperties(format));
  FillFrame fill = [width, height, bits, properties](int n, const PVideoFrame& frame) {
    Frame& target = frameOf(frame);
    const auto plane = [&](int index) {
      return Rows{target.data(index), target.plane(index).pitch};
    };
    const PlaneRows planes{plane(0), plane(1), plane(2)};
    if (bits == 8) {
      drawFrame(n, width, height, planes);
    } else {
      // At 8 bits first, then each sample shifted up into the frame.
      std::vector<uint8_t> packed(size_t(width) * size_t(height) * 3 / 2);
      uint8_t* u = packed.data() + size_t(width) * size_t(height);
      uint8_t* v = u + size_t(width / 2) * size_t(height / 2);
      drawFrame(n, width, height,
                PlaneRows{{packed.data(), width}, {u, width / 2}, {v, width / 2}});
      widen(packed.data(), width, height, bits, planes.y);
      widen(u, width / 2, height / 2, bits, planes.u);
      widen(v, width / 2, height / 2, bits, planes.v);
    }
    target.setProperties(properties);
  };
  return new SourceClip(env, videoInfo(width, height, frames, *pixelType), std::move(fill),
                        FrameSharing::writable);
}

}  // namespace quorvant::embedded
