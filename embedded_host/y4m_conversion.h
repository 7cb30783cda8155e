// Between Y4M's terms (y4m/format.h) and the embedded host's, at the edge
// where Y4M video enters and leaves the host: a stream's sample layout is
// a pixel format of the host, and what its header says about the picture
// is the properties of its frames. Back in Y4M terms, properties give the
// header's words as they came (C and X tags in their spelling, X tags in
// their order).
#ifndef QUORVANT_EMBEDDED_HOST_Y4M_CONVERSION_H
#define QUORVANT_EMBEDDED_HOST_Y4M_CONVERSION_H

#include "embedded_host/frame_properties.h"
#include "embedded_host/pixel_format.h"
#include "y4m/format.h"

namespace quorvant::embedded {

PixelFormat hostFormat(const y4m::Sampling& sampling);
y4m::Sampling y4mSampling(const PixelFormat& format);

// What a stream's header says about its picture, as its frames' properties.
FrameProperties hostProperties(const y4m::Format& format);
// Properties as a header's description of the picture.
y4m::Description y4mDescription(const FrameProperties& properties);

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_Y4M_CONVERSION_H
