// The x86 vector forms, written once over a register struct R of
// kernels/vector_row.h (MMX, SSE2, AVX2, AVX-512), which adds the few
// operations on its Vector that the forms are made of. All on bytes (8) or
// words (16), unsigned unless marked Signed; saturated ones stop at the
// type's ends:
//   spread8(value), spread16(value)      value in every byte / word
//   bitXor(a, b), bitAnd(a, b)
//   addSaturated8/16(a, b)               a + b
//   subtractSaturated8/16(a, b)          a - b
//   subtractSaturatedSigned8/16(a, b)    a - b
//   minimum8/16(a, b), maximum8/16(a, b)
//   minimumSigned16(a, b), maximumSigned16(a, b)
//   average8/16(a, b)                    (a + b + 1) >> 1
// A set without 16-bit forms (MMX) needs the 8-bit operations alone.
//
// Like vector_row.h, only the instruction-set files include this header,
// after their intrinsics, and everything in it sits in an anonymous
// namespace: each gets its own copy, compiled for its own set alone.
#ifndef QUORVANT_KERNELS_X86_X86_FORMS_H
#define QUORVANT_KERNELS_X86_X86_FORMS_H

#include <stdint.h>

#include "kernels/row_kernels.h"
#include "kernels/vector_row.h"

namespace quorvant {
namespace {

// out = src XOR 0x80.
template <class R>
void sign(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width, RowAmounts) {
  using V = typename R::Vector;
  const V bias = R::spread8(0x80);
  vectorRow<R, 1>(
      dst, width, [bias](V s) { return R::bitXor(s, bias); }, src);
}

// out = clamp(first - second, -128, 127): both biased to signed bytes, then
// a saturating subtraction.
template <class R>
void subtractAndSign(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                     int width, RowAmounts) {
  using V = typename R::Vector;
  const V bias = R::spread8(0x80);
  vectorRow<R, 1>(
      dst, width,
      [bias](V a, V b) {
        return R::subtractSaturatedSigned8(R::bitXor(a, bias), R::bitXor(b, bias));
      },
      first, second);
}

// out = min(src + shift saturated at 255, limit).
template <class R>
void shiftedMinimum(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                    int width, RowAmounts amounts) {
  using V = typename R::Vector;
  const V shift = R::spread8(amounts.first);
  vectorRow<R, 1>(
      dst, width, [shift](V s, V l) { return R::minimum8(R::addSaturated8(s, shift), l); }, src,
      limit);
}

// out = max(min(src, upper + upperMargin saturated), lower - lowerMargin saturated).
template <class R>
void clamp(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower, int width,
           RowAmounts amounts) {
  using V = typename R::Vector;
  const V up = R::spread8(amounts.first);
  const V down = R::spread8(amounts.second);
  vectorRow<R, 1>(
      dst, width,
      [up, down](V s, V u, V l) {
        return R::maximum8(R::minimum8(s, R::addSaturated8(u, up)), R::subtractSaturated8(l, down));
      },
      src, upper, lower);
}

// out = (first + second + 1) >> 1.
template <class R>
void simpleAverage(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                   int width, RowAmounts) {
  using V = typename R::Vector;
  vectorRow<R, 1>(
      dst, width, [](V a, V b) { return R::average8(a, b); }, first, second);
}

// --- 9- to 16-bit samples ------------------------------------------------------

// out = src XOR H.
template <class R>
void sign_16(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
             RowAmounts amounts) {
  using V = typename R::Vector;
  const V half = R::spread16(amounts.half);
  vectorRow<R, 2>(
      dst, width, [half](V s) { return R::bitXor(s, half); }, src);
}

// out = clamp(first - second, -H, H - 1) & M, the B-bit two's complement.
template <class R>
void subtractAndSign_16(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                        int width, RowAmounts amounts) {
  using V = typename R::Vector;
  const V bias = R::spread16(0x8000);
  const V lowest = R::spread16(-amounts.half);
  const V highest = R::spread16(amounts.half - 1);
  const V maximum = R::spread16(amounts.maximum);
  vectorRow<R, 2>(
      dst, width,
      [=](V a, V b) {
        // Both biased to signed, so that the saturating difference is a - b
        // within [-32768, 32767], which holds [-H, H - 1].
        const V d = R::subtractSaturatedSigned16(R::bitXor(a, bias), R::bitXor(b, bias));
        return R::bitAnd(R::maximumSigned16(R::minimumSigned16(d, highest), lowest), maximum);
      },
      first, second);
}

// out = min(min(src + shift, M), limit); the sum saturates at 65535, above any M.
template <class R>
void shiftedMinimum_16(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                       int width, RowAmounts amounts) {
  using V = typename R::Vector;
  const V shift = R::spread16(amounts.first);
  const V maximum = R::spread16(amounts.maximum);
  vectorRow<R, 2>(
      dst, width,
      [shift, maximum](V s, V l) {
        return R::minimum16(R::minimum16(R::addSaturated16(s, shift), maximum), l);
      },
      src, limit);
}

// out = max(min(src, min(upper + upperMargin, M)), max(lower - lowerMargin, 0)).
template <class R>
void clamp_16(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
              int width, RowAmounts amounts) {
  using V = typename R::Vector;
  const V up = R::spread16(amounts.first);
  const V down = R::spread16(amounts.second);
  const V maximum = R::spread16(amounts.maximum);
  vectorRow<R, 2>(
      dst, width,
      [up, down, maximum](V s, V u, V l) {
        const V high = R::minimum16(R::addSaturated16(u, up), maximum);
        return R::maximum16(R::minimum16(s, high), R::subtractSaturated16(l, down));
      },
      src, upper, lower);
}

// out = (first + second + 1) >> 1.
template <class R>
void simpleAverage_16(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                      int width, RowAmounts) {
  using V = typename R::Vector;
  vectorRow<R, 2>(
      dst, width, [](V a, V b) { return R::average16(a, b); }, first, second);
}

}  // namespace
}  // namespace quorvant

#endif  // QUORVANT_KERNELS_X86_X86_FORMS_H
