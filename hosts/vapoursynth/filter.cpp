#include "hosts/vapoursynth/filter.h"

#include <stddef.h>

#include "base/message_text.h"
#include "filters/frame_handle.h"

namespace quorvant {
namespace {

// Sets "<function>: <what>" as the frame's error; the host keeps its own copy.
void frameError(const VapourSynthFilter& filter, const char* what, VSFrameContext* frameCtx,
                const VSAPI* vsapi) {
  MessageText<160> message;
  message << filter.call.function->name << ": " << what;
  vsapi->setFilterError(message.text(), frameCtx);
}

int frameNumber(const VapourSynthFilter& filter, int i, int n) {
  return n < filter.lastFrame[i] ? n : filter.lastFrame[i];
}

// Gives a frame that one call holds back to the host; without the API, the
// handle shares its frame with another handle of the call (the same node
// given twice) and gives nothing back.
struct VapourSynthFrameGiveBack {
  const VSAPI* vsapi;
  void operator()(const VSFrame* frame) const {
    if (vsapi) vsapi->freeFrame(frame);
  }
};
using VapourSynthFrame = FrameHandle<const VSFrame, VapourSynthFrameGiveBack>;

// VapourSynth's frames for one output frame, once the host has every input
// frame ready. Failures set the frame's error. Each distinct node's frame is
// fetched once; the output is always a new frame whose planes that are not
// computed are the first clip's, passed on without a copy.
class VapourSynthFrames {
 public:
  using Frame = VapourSynthFrame;

  VapourSynthFrames(const VapourSynthFilter& filter, int n, VSFrameContext* frameCtx, VSCore* core,
                    const VSAPI* vsapi)
      : filter(filter), n(n), frameCtx(frameCtx), core(core), vsapi(vsapi) {}

  Frame fetch(int clip) {
    const int node = filter.firstUse[clip];
    if (fetched[node]) return Frame(fetched[node], VapourSynthFrameGiveBack{nullptr});
    Frame frame(vsapi->getFrameFilter(frameNumber(filter, node, n), filter.inputs[node], frameCtx),
                VapourSynthFrameGiveBack{vsapi});
    if (!frame) {
      frameError(filter, "an input frame is missing", frameCtx, vsapi);
      return Frame();
    }
    // Of its clip's format and size (checked when the call was made), so
    // that no plane is smaller than the output's.
    const VSVideoFormat* format = vsapi->getVideoFrameFormat(frame.get());
    if (!format || !sameFormat(*format, filter.vi.format) ||
        vsapi->getFrameWidth(frame.get(), 0) != filter.vi.width ||
        vsapi->getFrameHeight(frame.get(), 0) != filter.vi.height) {
      frameError(filter, "an input frame does not have its clip's format and size", frameCtx,
                 vsapi);
      return Frame();
    }
    fetched[node] = frame.get();
    return frame;
  }

  bool writable(const Frame&) { return false; }

  Frame newFrame(const Frame& first) {
    const VSFrame* planeSources[kMaxPlanes] = {};
    int planes[kMaxPlanes] = {};
    for (int p = 0; p < filter.vi.format.numPlanes; ++p) {
      planeSources[p] = filter.call.computed.plane[p] ? nullptr : first.get();
      planes[p] = p;
    }
    output = vsapi->newVideoFrame2(&filter.vi.format, filter.vi.width, filter.vi.height,
                                   planeSources, planes, first.get(), core);
    if (!output) {
      frameError(filter, "the host made no output frame", frameCtx, vsapi);
      return Frame();
    }
    return Frame(output, VapourSynthFrameGiveBack{vsapi});
  }

  PlaneView readView(const Frame& frame, int plane) {
    return PlaneView{vsapi->getReadPtr(frame.get(), plane),
                     int(vsapi->getStride(frame.get(), plane)), rowBytes(frame, plane),
                     vsapi->getFrameHeight(frame.get(), plane)};
  }
  // The output's plane: the output is always the new frame.
  MutablePlaneView writeView(Frame& frame, int plane) {
    return MutablePlaneView{vsapi->getWritePtr(output, plane),
                            int(vsapi->getStride(frame.get(), plane)), rowBytes(frame, plane),
                            vsapi->getFrameHeight(frame.get(), plane)};
  }
  void planeUnreachable() {
    frameError(filter, "a plane of a frame cannot be reached", frameCtx, vsapi);
  }

 private:
  int rowBytes(const Frame& frame, int plane) const {
    return vsapi->getFrameWidth(frame.get(), plane) * filter.call.kernel.sampleBytes;
  }

  const VapourSynthFilter& filter;
  const int n;
  VSFrameContext* const frameCtx;
  VSCore* const core;
  const VSAPI* const vsapi;
  const VSFrame* fetched[kMaxClips] = {};  // by the first index holding each node
  VSFrame* output = nullptr;               // the new frame, once made
};

}  // namespace

bool sameFormat(const VSVideoFormat& a, const VSVideoFormat& b) {
  return a.colorFamily == b.colorFamily && a.sampleType == b.sampleType &&
         a.bitsPerSample == b.bitsPerSample && a.bytesPerSample == b.bytesPerSample &&
         a.subSamplingW == b.subSamplingW && a.subSamplingH == b.subSamplingH &&
         a.numPlanes == b.numPlanes;
}

const VSFrame* VS_CALL getVapourSynthFrame(int n, int activationReason, void* instanceData,
                                           void** /*frameData*/, VSFrameContext* frameCtx,
                                           VSCore* core, const VSAPI* vsapi) {
  const VapourSynthFilter& filter = *static_cast<const VapourSynthFilter*>(instanceData);
  if (activationReason == arInitial) {
    // Frame n of every input (its last frame when it is shorter), each node once.
    for (int i = 0; i < filter.inputCount; ++i) {
      if (filter.firstUse[i] == i) {
        vsapi->requestFrameFilter(frameNumber(filter, i, n), filter.inputs[i], frameCtx);
      }
    }
    return nullptr;
  }
  if (activationReason != arAllFramesReady) return nullptr;  // arError: nothing is held
  VapourSynthFrames frames(filter, n, frameCtx, core, vsapi);
  return computeFrame(filter.call, frames).release();
}

void VS_CALL freeVapourSynthFilter(void* instanceData, VSCore*, const VSAPI* vsapi) {
  VapourSynthFilter* filter = static_cast<VapourSynthFilter*>(instanceData);
  for (int i = 0; i < filter->inputCount; ++i) vsapi->freeNode(filter->inputs[i]);
  delete filter;
}

}  // namespace quorvant
