// What a YUV4MPEG2 (Y4M) stream header says: the frame size and rate and
// the sample layout (chroma subsampling and bit depth), which the readers
// need, and the picture's description (interlacing, aspect, chroma tag,
// colour range), which a stage in a pipe must pass on as it came.
// Host-free.
//
// The layouts are the integer planar ones ffmpeg's Y4M muxer writes:
//
//   C tag                                      layout           samples
//   420 420jpeg 420mpeg2 420paldv (or none)    4:2:0            8 bits
//   422 444 411 mono                           4:2:2 ... mono   8 bits
//   420p9 ... 420p16, 422pB, 444pB             4:2:0 ... 4:4:4  B = 9, 10, 12, 14, 16
//   mono9 mono10 mono12 mono16                 Y alone          9 to 16 bits
//
// Samples of more than 8 bits take two bytes, little-endian.
#ifndef QUORVANT_Y4M_FORMAT_H
#define QUORVANT_Y4M_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <optional>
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

// How the chroma planes are subsampled; mono has none.
enum class Subsampling { s420, s422, s444, s411, mono };

// The sample layout of a frame.
struct Sampling {
  Subsampling subsampling = Subsampling::s420;
  int bits = 8;  // 8, or 9 to 16 (two bytes a sample)

  bool operator==(const Sampling& other) const {
    return subsampling == other.subsampling && bits == other.bits;
  }
  bool operator!=(const Sampling& other) const { return !(*this == other); }
  int bytesPerSample() const { return bits > 8 ? 2 : 1; }
  bool hasChroma() const { return subsampling != Subsampling::mono; }
  // Chroma samples per luma sample across and down, as shifts.
  int chromaShiftX() const;
  int chromaShiftY() const;
};

// What the header says about the picture, each as its tag states it
// without its letter, empty when the header leaves it out.
struct Description {
  std::string interlacing;              // "p", "t", "b", "m" or "?"
  std::string aspect;                   // "1:1", "128:117"; "0:0" is unknown
  std::string chroma;                   // the C tag: "420jpeg", "422", "444p16", "mono"...
  std::vector<std::string> extensions;  // understood X tags: "XCOLORRANGE=FULL", "XYSCSS=420JPEG"

  bool operator==(const Description& other) const {
    return interlacing == other.interlacing && aspect == other.aspect && chroma == other.chroma &&
           extensions == other.extensions;
  }
};

struct Format {
  int width = 0;
  int height = 0;
  uint32_t fpsNumerator = 25;
  uint32_t fpsDenominator = 1;
  Sampling sampling;
  Description description;

  // Bytes of a row of each plane, and the chroma planes' rows.
  size_t lumaRowBytes() const;
  size_t chromaRowBytes() const;
  int chromaHeight() const;
  size_t lumaBytes() const { return lumaRowBytes() * size_t(height); }
  size_t chromaBytes() const { return chromaRowBytes() * size_t(chromaHeight()); }
  size_t frameBytes() const { return lumaBytes() + 2 * chromaBytes(); }
};

// Parses a stream header line (without its '\n'), "YUV4MPEG2" included.
// Refuses malformed or unsupported tags and absurd sizes, or sizes the
// layout cannot divide, with FormatError; tags it does not know, X tags
// other than XCOLORRANGE, and an XYSCSS that does not name the layout of
// the C tag are passed over.
Format parseStreamHeader(std::string_view line);

// The header line (with its '\n') for a format: W, H and F, then I, A, C
// and the X tags that the format's description has. A C tag (or XYSCSS)
// that does not name the format's sampling is replaced by (or drops for)
// the sampling's own.
std::string streamHeader(const Format& format);

// The sampling a C tag names (without its letter), when it is one read.
std::optional<Sampling> samplingOfChromaTag(std::string_view tag);

// The C tag of a sampling as ffmpeg writes it ("420jpeg" for 8-bit 4:2:0),
// and its XYSCSS tag ("XYSCSS=420P10"; empty for mono).
std::string chromaTag(const Sampling& sampling);
std::string subsamplingTag(const Sampling& sampling);

}  // namespace quorvant::y4m

#endif  // QUORVANT_Y4M_FORMAT_H
