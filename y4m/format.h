// What a YUV4MPEG2 (Y4M) stream header says, for 8-bit 4:2:0 video: the
// frame size and rate, which the reader needs, and the picture's
// description (interlacing, aspect, chroma siting, colour range), which a
// stage in a pipe must pass on as it came. Host-free.
#ifndef QUORVANT_Y4M_FORMAT_H
#define QUORVANT_Y4M_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant::y4m {

// A stream that cannot be read; the text says what is wrong with it.
class FormatError : public std::runtime_error {
 public:
  explicit FormatError(const std::string& what) : std::runtime_error(what) {}
};

// Largest side, and largest luma area, of a frame the readers accept.
constexpr int kMaxSide = 16384;
constexpr int64_t kMaxArea = int64_t(8192) * 8192;

// Chroma planes are (width / 2) x (height / 2): only even sizes are accepted.
struct Format {
  int width = 0;
  int height = 0;
  uint32_t fpsNumerator = 25;
  uint32_t fpsDenominator = 1;
  // The description, each as the header's tag states it without its letter,
  // empty when the header leaves it out:
  std::string interlacing;              // "p", "t", "b", "m" or "?"
  std::string aspect;                   // "1:1", "128:117"; "0:0" is unknown
  std::string chroma;                   // "420jpeg", "420mpeg2", "420paldv" or "420"
  std::vector<std::string> extensions;  // understood X tags: "XCOLORRANGE=FULL", "XYSCSS=420JPEG"

  size_t lumaBytes() const { return size_t(width) * size_t(height); }
  size_t chromaBytes() const { return size_t(width / 2) * size_t(height / 2); }
  size_t frameBytes() const { return lumaBytes() + 2 * chromaBytes(); }
};

// Parses a stream header line (without its '\n'), "YUV4MPEG2" included.
// Refuses malformed or unsupported tags and absurd sizes with FormatError;
// tags it does not know, and X tags other than XCOLORRANGE and XYSCSS, are
// passed over.
Format parseStreamHeader(std::string_view line);

// The header line (with its '\n') for a format: W, H and F, then I, A, C
// and the X tags that the format has.
std::string streamHeader(const Format& format);

}  // namespace quorvant::y4m

#endif  // QUORVANT_Y4M_FORMAT_H
