#include "hosts/vapoursynth/filter.h"

#include <stddef.h>
#include <stdio.h>

namespace quorvant {
namespace {

bool sameFormat(const VSVideoFormat& a, const VSVideoFormat& b) {
  return a.colorFamily == b.colorFamily && a.sampleType == b.sampleType &&
         a.bitsPerSample == b.bitsPerSample && a.subSamplingW == b.subSamplingW &&
         a.subSamplingH == b.subSamplingH;
}

// Sets "<function>: <what>" as the frame's error; the host keeps its own copy.
void frameError(const VapourSynthFilter& filter, const char* what, VSFrameContext* frameCtx,
                const VSAPI* vsapi) {
  char message[160];
  snprintf(message, sizeof message, "%s: %s", filter.name, what);
  vsapi->setFilterError(message, frameCtx);
}

// The input frames of one output frame, each distinct node's fetched once
// and released on every way out.
class InputFrames {
 public:
  InputFrames(const VapourSynthFilter& filter, const VSAPI* vsapi)
      : filter(filter), vsapi(vsapi), frames{} {}
  ~InputFrames() {
    for (int i = 0; i < filter.inputCount; ++i) {
      if (filter.firstUse[i] == i) vsapi->freeFrame(frames[i]);
    }
  }
  InputFrames(const InputFrames&) = delete;
  InputFrames& operator=(const InputFrames&) = delete;

  // False when the host has no frame for a request that was made.
  bool fetch(int n, VSFrameContext* frameCtx) {
    for (int i = 0; i < filter.inputCount; ++i) {
      if (filter.firstUse[i] == i) {
        frames[i] = vsapi->getFrameFilter(frameNumber(filter, i, n), filter.inputs[i], frameCtx);
        if (!frames[i]) return false;
      } else {
        frames[i] = frames[filter.firstUse[i]];
      }
    }
    return true;
  }

  // Every frame has the format and size of the clips (checked when the call
  // was made), so that no plane is smaller than the output's.
  bool matchClips() const {
    for (int i = 0; i < filter.inputCount; ++i) {
      const VSVideoFormat* format = vsapi->getVideoFrameFormat(frames[i]);
      if (!format || !sameFormat(*format, filter.vi.format) ||
          vsapi->getFrameWidth(frames[i], 0) != filter.vi.width ||
          vsapi->getFrameHeight(frames[i], 0) != filter.vi.height) {
        return false;
      }
    }
    return true;
  }

  const VSFrame* operator[](int i) const { return frames[i]; }

  static int frameNumber(const VapourSynthFilter& filter, int i, int n) {
    return n < filter.lastFrame[i] ? n : filter.lastFrame[i];
  }

 private:
  const VapourSynthFilter& filter;
  const VSAPI* vsapi;
  const VSFrame* frames[kMaxClips];
};

// Computes one plane of the output from the same plane of the inputs, each
// row over exactly the plane's width. False when a plane cannot be reached.
bool computePlane(const VapourSynthFilter& filter, int plane, const InputFrames& inputs,
                  VSFrame* output, const VSAPI* vsapi) {
  const int width = vsapi->getFrameWidth(output, plane);
  const int height = vsapi->getFrameHeight(output, plane);
  if (width <= 0 || height <= 0) return true;  // e.g. the chroma of a clip 1 pixel wide
  // An operation with fewer inputs gets the first one in their place; its
  // kernel does not read them. Each row start moves by its own stride, and
  // none past the last row.
  const uint8_t* rows[kMaxClips];
  ptrdiff_t strides[kMaxClips];
  for (int i = 0; i < filter.inputCount; ++i) {
    rows[i] = vsapi->getReadPtr(inputs[i], plane);
    strides[i] = vsapi->getStride(inputs[i], plane);
    if (!rows[i]) return false;
  }
  for (int i = filter.inputCount; i < kMaxClips; ++i) {
    rows[i] = rows[0];
    strides[i] = strides[0];
  }
  uint8_t* destination = vsapi->getWritePtr(output, plane);
  const ptrdiff_t stride = vsapi->getStride(output, plane);
  if (!destination) return false;
  for (int y = 0;;) {
    filter.row(destination, rows[0], rows[1], rows[2], width, filter.amounts);
    if (++y == height) break;
    destination += stride;
    for (int i = 0; i < kMaxClips; ++i) rows[i] += strides[i];
  }
  return true;
}

// The output frame: the listed planes computed, the others the first
// frame's planes themselves.
const VSFrame* makeFrame(const VapourSynthFilter& filter, int n, VSFrameContext* frameCtx,
                         VSCore* core, const VSAPI* vsapi) {
  InputFrames inputs(filter, vsapi);
  if (!inputs.fetch(n, frameCtx)) {
    frameError(filter, "an input frame is missing", frameCtx, vsapi);
    return nullptr;
  }
  if (!inputs.matchClips()) {
    frameError(filter, "an input frame does not have its clip's format and size", frameCtx, vsapi);
    return nullptr;
  }
  const VSFrame* planeSources[kMaxVapourSynthPlanes] = {};
  int planes[kMaxVapourSynthPlanes] = {};
  for (int p = 0; p < filter.vi.format.numPlanes; ++p) {
    planeSources[p] = filter.computed[p] ? nullptr : inputs[0];
    planes[p] = p;
  }
  VSFrame* output = vsapi->newVideoFrame2(&filter.vi.format, filter.vi.width, filter.vi.height,
                                          planeSources, planes, inputs[0], core);
  if (!output) {
    frameError(filter, "the host made no output frame", frameCtx, vsapi);
    return nullptr;
  }
  for (int p = 0; p < filter.vi.format.numPlanes; ++p) {
    if (filter.computed[p] && !computePlane(filter, p, inputs, output, vsapi)) {
      vsapi->freeFrame(output);
      frameError(filter, "a plane of a frame cannot be reached", frameCtx, vsapi);
      return nullptr;
    }
  }
  return output;
}

}  // namespace

const char* firstClipFault(const VSVideoInfo& vi) {
  const VSVideoFormat& format = vi.format;
  if ((format.colorFamily != cfGray && format.colorFamily != cfYUV) ||
      format.sampleType != stInteger || format.bitsPerSample != 8) {
    return "only constant-format 8-bit integer GRAY and YUV clips are supported";
  }
  if (vi.width <= 0 || vi.height <= 0) return "only clips of constant dimensions are supported";
  return nullptr;
}

bool sameFormatAndDimensions(const VSVideoInfo& a, const VSVideoInfo& b) {
  return sameFormat(a.format, b.format) && a.width == b.width && a.height == b.height;
}

const VSFrame* VS_CALL getVapourSynthFrame(int n, int activationReason, void* instanceData,
                                           void** /*frameData*/, VSFrameContext* frameCtx,
                                           VSCore* core, const VSAPI* vsapi) {
  const VapourSynthFilter& filter = *static_cast<const VapourSynthFilter*>(instanceData);
  if (activationReason == arInitial) {
    // Frame n of every input (its last frame when it is shorter), each node once.
    for (int i = 0; i < filter.inputCount; ++i) {
      if (filter.firstUse[i] == i) {
        vsapi->requestFrameFilter(InputFrames::frameNumber(filter, i, n), filter.inputs[i],
                                  frameCtx);
      }
    }
    return nullptr;
  }
  if (activationReason != arAllFramesReady) return nullptr;  // arError: nothing is held
  return makeFrame(filter, n, frameCtx, core, vsapi);
}

void VS_CALL freeVapourSynthFilter(void* instanceData, VSCore*, const VSAPI* vsapi) {
  VapourSynthFilter* filter = static_cast<VapourSynthFilter*>(instanceData);
  for (int i = 0; i < filter->inputCount; ++i) vsapi->freeNode(filter->inputs[i]);
  delete filter;
}

}  // namespace quorvant
