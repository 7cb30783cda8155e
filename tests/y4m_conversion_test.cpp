// What a Y4M header says about the picture, as the embedded host's frame
// properties: read from a stream header, and back as the header's words
// when the runner writes them.
#include "embedded_host/y4m_conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "y4m/format.h"

namespace quorvant::test {
namespace {

using embedded::StatedFormat;
using embedded::Subsampling;

y4m::Format headerOf(const std::string& tags) {
  return y4m::parseStreamHeader("YUV4MPEG2 W16 H16 F25:1 " + tags);
}

// Every tag the reader keeps comes back as it came: C and X tags in their
// spelling (the sitings of 8-bit 4:2:0 among them), X tags in their order,
// whatever is left out still left out.
TEST(Y4MConversion, EveryDescriptionComesBackAsItCame) {
  for (const char* tags :
       {"", "Ip", "I? A0:0", "Im A128:117", "C420", "C420jpeg", "C420mpeg2",
        "Ib C420paldv XYSCSS=420PALDV XCOLORRANGE=LIMITED", "C420 XCOLORRANGE=FULL XYSCSS=420",
        "C420jpeg XYSCSS=420MPEG2", "XYSCSS=420JPEG", "C422 XYSCSS=422",
        "C411 XYSCSS=411 XCOLORRANGE=FULL", "Cmono XCOLORRANGE=LIMITED", "Cmono16",
        "C420p10 XYSCSS=420P10", "C444p16 XCOLORRANGE=FULL XYSCSS=444P16", "It A8:9 C422p12"}) {
    SCOPED_TRACE(tags);
    const y4m::Format format = headerOf(tags);
    EXPECT_EQ(embedded::y4mDescription(embedded::hostProperties(format)), format.description);
    EXPECT_EQ(embedded::y4mSampling(embedded::hostFormat(format.sampling)), format.sampling);
  }
}

// The words as the host reads them.
TEST(Y4MConversion, TagsSayWhatTheyMean) {
  const embedded::FrameProperties properties =
      embedded::hostProperties(headerOf("It A8:9 C420mpeg2 XCOLORRANGE=FULL XYSCSS=420MPEG2"));
  const StatedFormat stated{{Subsampling::yuv420, 8}, embedded::ChromaSiting::left};
  EXPECT_EQ(properties.fieldOrder, embedded::FieldOrder::topFieldFirst);
  EXPECT_EQ(properties.sampleAspect, (embedded::SampleAspect{8, 9}));
  EXPECT_EQ(properties.format, stated);
  EXPECT_EQ(properties.alsoStated,
            (std::vector<embedded::FurtherStatement>{embedded::ColourRange::full, stated}));
  EXPECT_EQ(embedded::hostFormat(headerOf("Cmono12").sampling),
            (embedded::PixelFormat{Subsampling::grey, 12}));
}

}  // namespace
}  // namespace quorvant::test
