// One script call's computation, written once for every host: what a filter
// fixes when it is made, and how it makes an output frame (fetch order,
// in-place choice, new frame, the walk over plane views) over a small
// adapter that each host implements. Freestanding: no host type, no
// standard library.
//
// The adapter (class Host) offers:
//   Frame                 a handle to one frame that releases what it holds
//                         when it goes; default-constructible (empty),
//                         movable, `!frame` when empty;
//   Frame fetch(int clip) the call's frame of a clip (0: the first clip,
//                         then the extra clips in member order); empty when
//                         the host has none, after recording why;
//   bool writable(const Frame& first)
//                         whether the first clip's frame may be written
//                         into: only this call holds it;
//   Frame newFrame(const Frame& first)
//                         a new output frame made from the first clip's:
//                         which of its planes that the call does not compute
//                         hold what is the host's choice; empty when the
//                         host has none, after recording why;
//   PlaneView readView(const Frame&, int plane)
//   MutablePlaneView writeView(Frame&, int plane)
//                         a plane by index (0: luma); asking for a write
//                         view may mark the frame changed, so it is asked
//                         once per plane and call;
//   void planeUnreachable()
//                         records that a plane of a frame has no address.
// A host whose calls raise errors (the version-2 interface's ThrowError)
// may raise them from any of these: every frame fetched is released on
// every way out, in reverse fetch order.
#ifndef QUORVANT_FILTERS_LUMA_CALL_H
#define QUORVANT_FILTERS_LUMA_CALL_H

#include "filters/function_table.h"
#include "filters/plane_walk.h"
#include "kernels/row_kernels.h"

namespace quorvant {

constexpr int kMaxPlanes = 3;

// The planes that a call computes.
struct ComputedPlanes {
  bool plane[kMaxPlanes];  // by plane index (0: luma)
};
inline constexpr ComputedPlanes kLumaPlane = {{true, false, false}};

// Fixed when a filter is made and read-only afterwards, so that frames can
// be made on several threads at once.
struct LumaCall {
  const ScriptFunction* function;
  PlaneKernel kernel;  // chosen once, for this processor and sample size
  RowCover cover;
  ComputedPlanes computed;
};

// A call of `function` on samples of `bitsPerSample` bits that computes the
// planes `computed`, its kernel the most capable form that the processor
// has up to `ceiling`, its amounts the low `bitsPerSample` bits of the
// integers that `integerAt(position)` answers for the amounts' arguments.
template <class IntegerAt>
LumaCall lumaCall(const ScriptFunction& function, int bitsPerSample, InstructionSet ceiling,
                  RowCover cover, ComputedPlanes computed, IntegerAt integerAt) {
  const int sampleBytes = bytesPerSample(bitsPerSample);
  return LumaCall{&function,
                  PlaneKernel{rowKernelForProcessor(function.operation, ceiling, sampleBytes),
                              sampleBytes, rowAmounts(function, bitsPerSample, integerAt)},
                  cover, computed};
}

// Whether the walk can use a view: it has an address, or nothing to visit.
constexpr bool reachable(const PlaneView& view) {
  return view.data || view.rowWidth <= 0 || view.height <= 0;
}
constexpr bool reachable(const MutablePlaneView& view) {
  return view.data || view.rowWidth <= 0 || view.height <= 0;
}

// The output frame of one call: the computed planes of the output from the
// same planes of the inputs. Fetches the frames in the row's order; writes
// into the first clip's frame when the row allows it and the host says it
// is writable, else into a new frame. Empty when the host had a frame or a
// plane missing (the host recorded why); nothing fetched is held after.
template <class Host>
typename Host::Frame computeFrame(const LumaCall& call, Host& host) {
  using Frame = typename Host::Frame;
  const ScriptFunction& function = *call.function;
  const int count = inputCount(function);
  // In fetch order; released in reverse order as the array goes.
  Frame frames[kMaxClips];
  int firstAt = 0;
  for (int i = 0; i < count; ++i) {
    const int clip = fetchedClip(function, i);
    frames[i] = host.fetch(clip);
    if (!frames[i]) return Frame();
    if (clip == 0) firstAt = i;
  }
  Frame& first = frames[firstAt];
  const bool inPlace = function.output == OutputFrame::inPlace && host.writable(first);
  Frame created;
  if (!inPlace) {
    created = host.newFrame(first);
    if (!created) return Frame();
  }
  Frame& output = inPlace ? first : created;
  for (int plane = 0; plane < kMaxPlanes; ++plane) {
    if (!call.computed.plane[plane]) continue;
    PlaneView inputs[kMaxClips];
    bool allReachable = true;
    for (int i = 0; i < count; ++i) {
      PlaneView& input = inputs[fetchedClip(function, i)];
      input = host.readView(frames[i], plane);
      allReachable = allReachable && reachable(input);
    }
    const MutablePlaneView out = host.writeView(output, plane);
    if (!allReachable || !reachable(out)) {
      host.planeUnreachable();
      return Frame();
    }
    walkPlanes(call.kernel, out, inputs, count, call.cover);
  }
  return static_cast<Frame&&>(output);
}

}  // namespace quorvant

#endif  // QUORVANT_FILTERS_LUMA_CALL_H
