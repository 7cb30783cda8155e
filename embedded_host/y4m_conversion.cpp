/*
 * Translates between Y4M's header terms and the host's. Sample layouts map both ways through one
 * table, and each direction falls back to 4:2:0 for a layout missing from it. hostProperties reads
 * the interlacing, aspect and C tags and the XCOLORRANGE and XYSCSS extensions into frame
 * properties, and ignores any other extension. y4mDescription writes properties back out, keeping
 * the order of alsoStated. C tags get lower-case siting names and XYSCSS values upper-case ones.
 */
#include "embedded_host/y4m_conversion.h"

#include <cctype>
#include <string>

namespace quorvant::embedded {
namespace {

// Both hostFormat and y4mSampling start from 4:2:0 and overwrite it only on a match in this table.
constexpr struct {
  y4m::Subsampling y4m;
  Subsampling host;
} kSubsamplings[] = {{y4m::Subsampling::s420, Subsampling::yuv420},
                     {y4m::Subsampling::s422, Subsampling::yuv422},
                     {y4m::Subsampling::s444, Subsampling::yuv444},
                     {y4m::Subsampling::s411, Subsampling::yuv411},
                     {y4m::Subsampling::mono, Subsampling::grey}};

// The one-letter interlacing tags; an interlacing value missing from the table leaves the default
// field order.
constexpr struct {
  char tag;
  FieldOrder order;
} kFieldOrders[] = {{'p', FieldOrder::progressive},
                    {'t', FieldOrder::topFieldFirst},
                    {'b', FieldOrder::bottomFieldFirst},
                    {'m', FieldOrder::mixed},
                    {'?', FieldOrder::unknown}};

// The sitings 8-bit 4:2:0 names after its "420": C420jpeg, XYSCSS=420JPEG.
constexpr struct {
  // Lower-case. sitingOf also accepts the all-upper-case form, and plain420Tag writes this
  // spelling.
  const char* name;
  ChromaSiting siting;
} kSitings[] = {{"jpeg", ChromaSiting::centre},
                {"mpeg2", ChromaSiting::left},
                {"paldv", ChromaSiting::topLeft}};

// Matched as a prefix. Any value other than exactly "FULL" is read as limited.
constexpr const char* kColourRangeTag = "XCOLORRANGE=";
constexpr const char* kSubsamplingTag = "XYSCSS=";

bool isPlain420(const PixelFormat& format) { return format == PixelFormat{}; }

std::string upper(std::string text) {
  // The cast to unsigned char keeps toupper defined for bytes above 127.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The siting in a C tag or XYSCSS value of 8-bit 4:2:0 ("420jpeg",
// "420JPEG"); unstated for any other.
ChromaSiting sitingOf(const std::string& value) {
  // For example, "420mpeg2" and "420MPEG2" both give left, while "420Mpeg2" and "444" give
  // unstated.
  for (const auto& known : kSitings) {
    const std::string name = "420" + std::string(known.name);
    if (value == name || value == upper(name)) return known.siting;
  }
  return ChromaSiting::unstated;
}

// "420" and the siting's name, as a C tag spells it ("420" alone when unstated).
std::string plain420Tag(ChromaSiting siting) {
  for (const auto& known : kSitings) {
    // For example, topLeft gives "420paldv".
    if (known.siting == siting) return std::string("420") + known.name;
  }
  return "420";
}

std::string chromaTag(const StatedFormat& stated) {
  if (isPlain420(stated.format)) return plain420Tag(stated.siting);
  return y4m::chromaTag(y4mSampling(stated.format));
}

// The XYSCSS tag; empty for grey, which has none.
std::string subsamplingTag(const StatedFormat& stated) {
  // For example, centre gives "XYSCSS=420JPEG". Other layouts take the y4m library's spelling,
  // which is empty for grey.
  if (isPlain420(stated.format)) return kSubsamplingTag + upper(plain420Tag(stated.siting));
  return y4m::subsamplingTag(y4mSampling(stated.format));
}

}  // namespace

PixelFormat hostFormat(const y4m::Sampling& sampling) {
  // Bits carry over unchanged, so the result may have no pixel type; openY4MSource checks for
  // that.
  PixelFormat format{Subsampling::yuv420, sampling.bits};
  for (const auto& pair : kSubsamplings) {
    if (pair.y4m == sampling.subsampling) format.subsampling = pair.host;
  }
  return format;
}

y4m::Sampling y4mSampling(const PixelFormat& format) {
  y4m::Sampling sampling{y4m::Subsampling::s420, format.bits};
  for (const auto& pair : kSubsamplings) {
    if (pair.host == format.subsampling) sampling.subsampling = pair.y4m;
  }
  return sampling;
}

// The reader has checked every tag: a known field order, an aspect of two
// 32-bit numbers, a C tag of the stream's layout, X tags it understands
// and an XYSCSS only where it names the stream's layout.
FrameProperties hostProperties(const y4m::Format& format) {
  const y4m::Description& description = format.description;
  FrameProperties properties;
  for (const auto& known : kFieldOrders) {
    // The whole interlacing value is compared with one letter, so a longer value matches nothing.
    if (description.interlacing == std::string(1, known.tag)) properties.fieldOrder = known.order;
  }
  if (!description.aspect.empty()) {
    // "128:117" gives {128, 117}. stoul relies on the reader having checked that both parts are
    // numbers.
    const size_t colon = description.aspect.find(':');
    properties.sampleAspect =
        SampleAspect{uint32_t(std::stoul(description.aspect.substr(0, colon))),
                     uint32_t(std::stoul(description.aspect.substr(colon + 1)))};
  }
  if (!description.chroma.empty()) {
    // The layout comes from the stream's sampling; only the siting is read from the tag.
    properties.format = StatedFormat{hostFormat(format.sampling), sitingOf(description.chroma)};
  }
  const std::string colourRange = kColourRangeTag;
  const std::string subsampling = kSubsamplingTag;
  for (const std::string& tag : description.extensions) {
    if (tag.compare(0, colourRange.size(), colourRange) == 0) {
      properties.alsoStated.emplace_back(
          tag.substr(colourRange.size()) == "FULL" ? ColourRange::full : ColourRange::limited);
    } else if (tag.compare(0, subsampling.size(), subsampling) == 0) {
      // XYSCSS too takes its layout from the sampling, not from the tag's text.
      properties.alsoStated.emplace_back(
          StatedFormat{hostFormat(format.sampling), sitingOf(tag.substr(subsampling.size()))});
    }
  }
  return properties;
}

y4m::Description y4mDescription(const FrameProperties& properties) {
  y4m::Description description;
  for (const auto& known : kFieldOrders) {
    if (properties.fieldOrder == known.order) description.interlacing = std::string(1, known.tag);
  }
  if (properties.sampleAspect) {
    description.aspect = std::to_string(properties.sampleAspect->width) + ":" +
                         std::to_string(properties.sampleAspect->height);
  }
  if (properties.format) description.chroma = chromaTag(*properties.format);
  // Extensions are written in alsoStated's order, which hostProperties filled in header order.
  for (const auto& statement : properties.alsoStated) {
    if (const auto* range = std::get_if<ColourRange>(&statement)) {
      description.extensions.push_back(
          kColourRangeTag + std::string(*range == ColourRange::full ? "FULL" : "LIMITED"));
    } else {
      const std::string tag = subsamplingTag(std::get<StatedFormat>(statement));
      // An empty tag, which grey gives, is skipped rather than written as a bare extension.
      if (!tag.empty()) description.extensions.push_back(tag);
    }
  }
  return description;
}

}  // namespace quorvant::embedded
