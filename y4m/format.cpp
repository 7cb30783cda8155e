#include "y4m/format.h"

#include "y4m/header_lines.h"

namespace quorvant::y4m {
namespace {

// A decimal number of at most 10 digits, no sign; false if it is anything else.
bool parseNumber(std::string_view text, uint64_t& value) {
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
  }
  return true;
}

// "N:D", two numbers that fit 32 bits.
bool parseRatio(std::string_view text, uint64_t& numerator, uint64_t& denominator) {
  const size_t colon = text.find(':');
  return colon != std::string_view::npos && parseNumber(text.substr(0, colon), numerator) &&
         parseNumber(text.substr(colon + 1), denominator) && numerator <= UINT32_MAX &&
         denominator <= UINT32_MAX;
}

bool isSupportedChroma(std::string_view tag) {
  return tag == "420" || tag == "420jpeg" || tag == "420mpeg2" || tag == "420paldv";
}

// The X tags passed on: the colour range, and the chroma subsampling when it
// is 4:2:0 (what the C tag already says). Others are passed over.
bool isUnderstoodExtension(std::string_view tag) {
  return tag == "XCOLORRANGE=FULL" || tag == "XCOLORRANGE=LIMITED" ||
         tag.substr(0, 10) == "XYSCSS=420";
}

void keepExtension(std::vector<std::string>& extensions, std::string_view tag) {
  const std::string_view key = tag.substr(0, tag.find('=') + 1);
  for (std::string& kept : extensions) {
    if (std::string_view(kept).substr(0, key.size()) == key) {
      kept = std::string(tag);  // the last of a repeated tag wins, as for the others
      return;
    }
  }
  extensions.emplace_back(tag);
}

}  // namespace

Format parseStreamHeader(std::string_view line) {
  Format format;
  bool haveWidth = false;
  bool haveHeight = false;
  uint64_t width = 0;
  uint64_t height = 0;
  size_t at = std::string_view("YUV4MPEG2").size();  // checked by the caller
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view item = line.substr(at, end - at);
    at = end + 1;
    if (item.empty()) continue;
    const std::string_view value = item.substr(1);
    const auto malformed = [&](const char* what) {
      return FormatError(std::string("malformed header: bad ") + what + " \"" + printable(item) +
                         "\"");
    };
    switch (item[0]) {
      case 'W':
        if (!parseNumber(value, width)) throw malformed("width");
        haveWidth = true;
        break;
      case 'H':
        if (!parseNumber(value, height)) throw malformed("height");
        haveHeight = true;
        break;
      case 'F': {
        uint64_t numerator = 0;
        uint64_t denominator = 0;
        if (!parseRatio(value, numerator, denominator) || numerator == 0 || denominator == 0) {
          throw malformed("frame rate");
        }
        format.fpsNumerator = uint32_t(numerator);
        format.fpsDenominator = uint32_t(denominator);
        break;
      }
      case 'I':
        if (value != "p" && value != "t" && value != "b" && value != "m" && value != "?") {
          throw malformed("interlacing");
        }
        format.interlacing = std::string(value);
        break;
      case 'A': {
        uint64_t numerator = 0;
        uint64_t denominator = 0;
        if (!parseRatio(value, numerator, denominator)) throw malformed("aspect ratio");
        format.aspect = std::to_string(numerator) + ":" + std::to_string(denominator);
        break;
      }
      case 'C':
        if (!isSupportedChroma(value)) {
          throw FormatError("unsupported chroma format \"" + printable(item) +
                            "\": only 8-bit 4:2:0 (C420, C420jpeg, C420mpeg2, C420paldv) is read");
        }
        format.chroma = std::string(value);
        break;
      case 'X':
        if (isUnderstoodExtension(item)) keepExtension(format.extensions, item);
        break;
      default:  // comments and unknown tags play no part
        break;
    }
  }
  if (!haveWidth || !haveHeight) {
    throw FormatError(std::string("malformed header: no ") +
                      (haveWidth ? "height (H)" : "width (W)"));
  }
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width == 0 || height == 0) throw FormatError("frame size " + size + " is empty");
  if (width > uint64_t(kMaxSide) || height > uint64_t(kMaxSide) ||
      int64_t(width * height) > kMaxArea) {
    throw FormatError("frame size " + size + " is too large (at most " + std::to_string(kMaxSide) +
                      " a side and " + std::to_string(kMaxArea) + " pixels)");
  }
  if (width % 2 != 0 || height % 2 != 0) {
    throw FormatError("frame size " + size + " is odd: 4:2:0 frames need even sizes");
  }
  format.width = int(width);
  format.height = int(height);
  return format;
}

std::string streamHeader(const Format& format) {
  std::string header = "YUV4MPEG2 W" + std::to_string(format.width) + " H" +
                       std::to_string(format.height) + " F" + std::to_string(format.fpsNumerator) +
                       ":" + std::to_string(format.fpsDenominator);
  if (!format.interlacing.empty()) header += " I" + format.interlacing;
  if (!format.aspect.empty()) header += " A" + format.aspect;
  if (!format.chroma.empty()) header += " C" + format.chroma;
  for (const std::string& extension : format.extensions) header += " " + extension;
  return header + "\n";
}

}  // namespace quorvant::y4m
