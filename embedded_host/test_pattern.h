// A built-in 4:2:0 source of deterministic moving patterns, so that scripts
// can run with no input file: diagonal stripes that scroll, a checkered box
// that bounces, a static grey ramp along the bottom and colour gradients
// that drift. Frame n is always the same picture: progressive, square
// pixels, chroma centred between luma samples, limited range (at 8 bits
// luma 16 to 235, chroma 64 to 192), 25 frames a second. At 10 to 16 bits
// every sample is the 8-bit one shifted up (times 4 at 10 bits), so the
// pattern is the same picture at every depth. Its frames carry that
// description as their properties.
#ifndef QUORVANT_EMBEDDED_HOST_TEST_PATTERN_H
#define QUORVANT_EMBEDDED_HOST_TEST_PATTERN_H

#include "embedded_host/environment.h"
#include "interfaces/avisynth.h"

namespace quorvant::embedded {

// Sizes must be even, 2 to 16384 a side and at most 8192 x 8192 pixels in
// all; at least one frame; 8, 10, 12, 14 or 16 bits. Otherwise raises
// ScriptError "TestPattern: ...".
PClip testPatternClip(Environment& env, int width, int height, int frames, int bits = 8);

}  // namespace quorvant::embedded

#endif  // QUORVANT_EMBEDDED_HOST_TEST_PATTERN_H
