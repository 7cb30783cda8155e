/*
 * Reads a YUV4MPEG2 stream header into a Format and writes one back from it. parseStreamHeader
 * walks the space-separated items: size, frame rate, interlacing, aspect, chroma tag and the
 * understood X tags. It then checks the size against the limits and the chroma steps; unknown
 * items are ignored. The I, A, C and X words are kept in the description so streamHeader can
 * repeat them. Where the sampling has changed, the C tag is rebuilt from the Sampling and any
 * XYSCSS tag that no longer names it is dropped.
 */
#include "y4m/format.h"

#include <optional>

#include "y4m/header_lines.h"

namespace quorvant::y4m {
namespace {

// A decimal number of at most 10 digits, no sign; false if it is anything else.
bool parseNumber(std::string_view text, uint64_t& value) {
  // Ten digits keep the value below 10^10, so it cannot overflow 64 bits; an empty value such as a
  // bare "W" fails.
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
  // Splits at the first colon: "25:1" gives 25 and 1, while "25" and "25:" fail. Zero passes here.
  return colon != std::string_view::npos && parseNumber(text.substr(0, colon), numerator) &&
         parseNumber(text.substr(colon + 1), denominator) && numerator <= UINT32_MAX &&
         denominator <= UINT32_MAX;
}

// The depth at the end of "420p10" or "mono16", among those ffmpeg writes.
std::optional<int> deepBits(std::string_view digits, bool mono) {
  for (const int bits : {9, 10, 12, 14, 16}) {
    // Only mono refuses 14, so "mono14" fails while "420p14" reads; "010" matches nothing.
    if (digits == std::to_string(bits) && !(mono && bits == 14)) return bits;
  }
  return std::nullopt;
}

// Whether an XYSCSS value names the sampling (8-bit 4:2:0 under any of its
// sitings).
bool namesSampling(std::string_view value, const Sampling& sampling) {
  if (sampling == Sampling{Subsampling::s420, 8}) {
    return value == "420" || value == "420JPEG" || value == "420MPEG2" || value == "420PALDV";
  }
  const std::string own = subsamplingTag(sampling);
  // Otherwise the value must equal subsamplingTag's text after "XYSCSS=", such as "422P10". Mono's
  // tag is empty, so no XYSCSS value names it.
  return !own.empty() && value == std::string_view(own).substr(7);
}

bool isXyscss(std::string_view tag) { return tag.substr(0, 7) == "XYSCSS="; }

// The X tags passed on: the colour range, and the chroma subsampling (kept
// only when it names the layout of the C tag, see parseStreamHeader).
bool isUnderstoodExtension(std::string_view tag) {
  return tag == "XCOLORRANGE=FULL" || tag == "XCOLORRANGE=LIMITED" || isXyscss(tag);
}

void keepExtension(std::vector<std::string>& extensions, std::string_view tag) {
  // The key keeps the '=', so "XCOLORRANGE=FULL" replaces an earlier "XCOLORRANGE=LIMITED" in its
  // first position.
  const std::string_view key = tag.substr(0, tag.find('=') + 1);
  for (std::string& kept : extensions) {
    if (std::string_view(kept).substr(0, key.size()) == key) {
      kept = std::string(tag);  // the last of a repeated tag wins, as for the others
      return;
    }
  }
  extensions.emplace_back(tag);
}

// Drops an XYSCSS tag that does not name the sampling.
void dropOtherSubsampling(std::vector<std::string>& extensions, const Sampling& sampling) {
  for (auto it = extensions.begin(); it != extensions.end();) {
    if (isXyscss(*it) && !namesSampling(std::string_view(*it).substr(7), sampling)) {
      it = extensions.erase(it);
    } else {
      ++it;
    }
  }
}

const char* subsamplingName(Subsampling subsampling) {
  switch (subsampling) {
    case Subsampling::s420:
      return "4:2:0";
    case Subsampling::s422:
      return "4:2:2";
    case Subsampling::s444:
      return "4:4:4";
    case Subsampling::s411:
      return "4:1:1";
    case Subsampling::mono:
      return "mono";
  }
  return "?";
}

// Refuses a size that the chroma planes cannot divide.
void checkDivisible(uint64_t width, uint64_t height, const Sampling& sampling,
                    const std::string& size) {
  // Steps of 2 or 4: 4:1:1 at width 18 fails since 18 % 4 = 2.
  const uint64_t across = uint64_t(1) << sampling.chromaShiftX();
  const uint64_t down = uint64_t(1) << sampling.chromaShiftY();
  if (width % across == 0 && height % down == 0) return;
  const std::string layout = subsamplingName(sampling.subsampling);
  // Only 4:2:0 halves both ways, 4:2:2 halves only across, and 4:1:1 falls to the last message.
  if (across == 2 && down == 2) {
    throw FormatError("frame size " + size + " is odd: " + layout + " frames need even sizes");
  }
  if (across == 2) {
    throw FormatError("frame size " + size + " is odd: " + layout + " frames need an even width");
  }
  throw FormatError("frame size " + size + " does not divide: " + layout +
                    " frames need a width that is a multiple of " + std::to_string(across));
}

}  // namespace

std::optional<Sampling> samplingOfChromaTag(std::string_view tag) {
  // The four 8-bit 4:2:0 sitings read as one sampling; the siting survives only in the kept word.
  if (tag == "420" || tag == "420jpeg" || tag == "420mpeg2" || tag == "420paldv") {
    return Sampling{Subsampling::s420, 8};
  }
  const struct {
    std::string_view name;
    Subsampling subsampling;
  } layouts[] = {{"420", Subsampling::s420},
                 {"422", Subsampling::s422},
                 {"444", Subsampling::s444},
                 {"411", Subsampling::s411},
                 {"mono", Subsampling::mono}};
  for (const auto& layout : layouts) {
    // A prefix match: "420p10" matches "420" and leaves "p10". A bad suffix returns at once, not
    // trying later entries.
    if (tag.substr(0, layout.name.size()) != layout.name) continue;
    const std::string_view rest = tag.substr(layout.name.size());
    if (rest.empty()) return Sampling{layout.subsampling, 8};
    std::optional<int> bits;
    if (layout.subsampling == Subsampling::mono) {
      bits = deepBits(rest, true);  // "mono16"
    } else if (layout.subsampling != Subsampling::s411 && rest[0] == 'p') {
      bits = deepBits(rest.substr(1), false);  // "420p10"
    }
    if (bits) return Sampling{layout.subsampling, *bits};
    return std::nullopt;
  }
  return std::nullopt;
}

int Sampling::chromaShiftX() const {
  switch (subsampling) {
    case Subsampling::s420:
    case Subsampling::s422:
      return 1;
    case Subsampling::s411:
      return 2;
    case Subsampling::s444:
    case Subsampling::mono:
      return 0;
  }
  return 0;
}

int Sampling::chromaShiftY() const { return subsampling == Subsampling::s420 ? 1 : 0; }

size_t Format::lumaRowBytes() const { return size_t(width) * size_t(sampling.bytesPerSample()); }

size_t Format::chromaRowBytes() const {
  if (!sampling.hasChroma()) return 0;
  // Width is shifted down: 4:1:1 at width 16 gives 4 samples a row, exact because parsing checked
  // divisibility.
  return size_t(width >> sampling.chromaShiftX()) * size_t(sampling.bytesPerSample());
}

int Format::chromaHeight() const {
  return sampling.hasChroma() ? height >> sampling.chromaShiftY() : 0;
}

std::string chromaTag(const Sampling& sampling) {
  if (sampling.bits == 8) {
    switch (sampling.subsampling) {
      case Subsampling::s420:
        // 8-bit 4:2:0 is written with the jpeg siting, matching subsamplingTag's "420JPEG".
        return "420jpeg";
      case Subsampling::s422:
        return "422";
      case Subsampling::s444:
        return "444";
      case Subsampling::s411:
        return "411";
      case Subsampling::mono:
        return "mono";
    }
  }
  if (sampling.subsampling == Subsampling::mono) return "mono" + std::to_string(sampling.bits);
  // Takes the three layout characters of subsamplingTag: 10-bit 4:2:2 gives "XYSCSS=422P10", hence
  // "422p10".
  return subsamplingTag(sampling).substr(7, 3) + "p" + std::to_string(sampling.bits);
}

std::string subsamplingTag(const Sampling& sampling) {
  const char* names[] = {"420", "422", "444", "411"};
  if (!sampling.hasChroma()) return "";
  // names is indexed by the Subsampling value, so its first four values must run in this order.
  std::string tag = std::string("XYSCSS=") + names[int(sampling.subsampling)];
  if (sampling.subsampling == Subsampling::s420 && sampling.bits == 8) tag += "JPEG";
  // 16-bit 4:4:4 gives "XYSCSS=444P16".
  if (sampling.bits > 8) tag += "P" + std::to_string(sampling.bits);
  return tag;
}

Format parseStreamHeader(std::string_view line) {
  Format format;
  bool haveWidth = false;
  bool haveHeight = false;
  uint64_t width = 0;
  uint64_t height = 0;
  // at starts on the space after the magic word, which yields an empty first item that is skipped.
  size_t at = std::string_view("YUV4MPEG2").size();  // checked by the caller
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view item = line.substr(at, end - at);
    at = end + 1;
    // Repeated spaces give empty items.
    if (item.empty()) continue;
    const std::string_view value = item.substr(1);
    const auto malformed = [&](const char* what) {
      return FormatError(std::string("malformed header: bad ") + what + " \"" + printable(item) +
                         "\"");
    };
    // A repeated tag overwrites the earlier one, so the last wins.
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
        // parseRatio already bounds both parts to 32 bits, so the casts below keep their values.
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
        format.description.interlacing = std::string(value);
        break;
      case 'A': {
        uint64_t numerator = 0;
        uint64_t denominator = 0;
        if (!parseRatio(value, numerator, denominator)) throw malformed("aspect ratio");
        // Rebuilt from the numbers, so "A08:09" is kept as "8:9".
        format.description.aspect = std::to_string(numerator) + ":" + std::to_string(denominator);
        break;
      }
      case 'C': {
        const std::optional<Sampling> sampling = samplingOfChromaTag(value);
        if (!sampling) {
          throw FormatError(
              "unsupported chroma format \"" + printable(item) +
              "\": read are C420 (also jpeg, mpeg2, paldv), C422, C444, C411, Cmono, "
              "C420p/C422p/C444p with 9, 10, 12, 14 or 16 and Cmono with 9, 10, 12 or 16");
        }
        format.sampling = *sampling;
        // The raw word is kept so streamHeader can repeat a siting such as "420paldv".
        format.description.chroma = std::string(value);
        break;
      }
      case 'X':
        // X tags that are not understood are not kept, so they never reach the written header.
        if (isUnderstoodExtension(item)) keepExtension(format.description.extensions, item);
        break;
      default:  // comments and unknown tags play no part
        break;
    }
  }
  // Run after every item, so XYSCSS is judged against the final C tag, or the default sampling
  // when there is none.
  dropOtherSubsampling(format.description.extensions, format.sampling);
  if (!haveWidth || !haveHeight) {
    // With both sides missing, the width is the one named.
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
  // Comes last, so an empty or oversized frame reports that first.
  checkDivisible(width, height, format.sampling, size);
  format.width = int(width);
  format.height = int(height);
  return format;
}

std::string streamHeader(const Format& format) {
  const Description& description = format.description;
  std::string header = "YUV4MPEG2 W" + std::to_string(format.width) + " H" +
                       std::to_string(format.height) + " F" + std::to_string(format.fpsNumerator) +
                       ":" + std::to_string(format.fpsDenominator);
  if (!description.interlacing.empty()) header += " I" + description.interlacing;
  if (!description.aspect.empty()) header += " A" + description.aspect;
  // Without a stored word the comparison is against Sampling{}, so a format still at that sampling
  // writes no C tag.
  const std::optional<Sampling> tagged = description.chroma.empty()
                                             ? std::optional<Sampling>(Sampling{})
                                             : samplingOfChromaTag(description.chroma);
  // A changed sampling, or a stored word that no longer reads, gets a fresh tag; otherwise the
  // stored word, siting included, is repeated.
  if (tagged != format.sampling) {
    header += " C" + chromaTag(format.sampling);
  } else if (!description.chroma.empty()) {
    header += " C" + description.chroma;
  }
  std::vector<std::string> extensions = description.extensions;
  // Filters a copy, so the description keeps its tags while any XYSCSS not naming the current
  // sampling is left out.
  dropOtherSubsampling(extensions, format.sampling);
  for (const std::string& extension : extensions) header += " " + extension;
  return header + "\n";
}

}  // namespace quorvant::y4m
