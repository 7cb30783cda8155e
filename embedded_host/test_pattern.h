// A built-in YV12 source of deterministic moving patterns, so that scripts
// can run with no input file: diagonal stripes that scroll, a checkered box
// that bounces, a static grey ramp along the bottom and colour gradients
// that drift. Frame n is always the same picture: progressive, square
// pixels, chroma centred between luma samples, limited range (luma 16 to
// 235, chroma 64 to 192), 25 frames a second.
#ifndef QUORVANT_EMBEDDED_HOST_TEST_PATTERN_H
#define QUORVANT_EMBEDDED_HOST_TEST_PATTERN_H

#include "embedded_host/environment.h"
#include "interfaces/avisynth.h"
#include "y4m/format.h"

namespace quorvant::embedded {

// Sizes must be even, 2 to 16384 a side and at most 8192 x 8192 pixels in
// all; at least one frame. Otherwise raises ScriptError "TestPattern: ...".
PClip testPatternClip(Environment& env, int width, int height, int frames);

// What the pattern is, in a Y4M header's terms.
y4m::Format testPatternFormat(int width, int height);

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_TEST_PATTERN_H
