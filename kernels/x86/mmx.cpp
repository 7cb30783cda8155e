// MMX forms, for 32-bit x86: 32 bytes per step in four 8-byte registers,
// then single 8-byte groups, then the scalar form for the last width % 8
// bytes, so that no byte at or past the width is read or written.
// The 64-bit multimedia registers share their state with the floating-point
// unit, so every form clears it (emms) after its last group, before returning.
// Besides plain MMX they use the integer-SSE additions to the same registers
// (pminub, pmaxub, pavgb), which this set requires of the processor; this
// file is compiled with them.
#include <mmintrin.h>
#include <xmmintrin.h>

#include "kernels/row_kernels.h"

namespace quorvant {
namespace {

// Eight bytes at any address (MMX loads and stores need no alignment).
struct __attribute__((packed, may_alias)) Unaligned64 {
  __m64 value;
};

// One movq each way. Without SSE2 the compiler splits a plain 64-bit load
// or store into two 32-bit ones bounced through the stack; these keep the
// bytes in the multimedia registers.
inline __m64 load8(const uint8_t* p) {
  __m64 v;
  __asm__("movq %1, %0" : "=y"(v) : "m"(*reinterpret_cast<const Unaligned64*>(p)));
  return v;
}
inline void store8(uint8_t* p, __m64 v) {
  __asm__("movq %1, %0" : "=m"(*reinterpret_cast<Unaligned64*>(p)) : "y"(v));
}

inline __m64 spread(uint8_t byte) { return _mm_set1_pi8(char(byte)); }

// Applies op to [0, width) in 8-byte groups, clears the multimedia state and
// hands the last width % 8 bytes, from the given offset, to the scalar form.
// The loads of a step are all made before its stores, so dst may be the first input.
template <class Op, class Rest, class... Inputs>
inline void mmxRow(uint8_t* dst, int width, const Op& op, const Rest& rest,
                   const Inputs*... inputs) {
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m64 g0 = op(load8(inputs + x)...);
    const __m64 g1 = op(load8(inputs + x + 8)...);
    const __m64 g2 = op(load8(inputs + x + 16)...);
    const __m64 g3 = op(load8(inputs + x + 24)...);
    store8(dst + x, g0);
    store8(dst + x + 8, g1);
    store8(dst + x + 16, g2);
    store8(dst + x + 24, g3);
  }
  for (; x + 8 <= width; x += 8) store8(dst + x, op(load8(inputs + x)...));
  _mm_empty();
  if (x < width) rest(x);
}

}  // namespace

// out = src XOR 0x80, 8 bytes per pxor.
void sign_mmx(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
              RowAmounts amounts) {
  const __m64 bias = spread(0x80);
  mmxRow(
      dst, width, [bias](__m64 s) { return _mm_xor_si64(s, bias); },
      [&](int x) { sign_scalar(dst + x, src + x, nullptr, nullptr, width - x, amounts); }, src);
}

// out = saturating((first - 128) - (second - 128)) on signed bytes.
void subtractAndSign_mmx(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                         int width, RowAmounts amounts) {
  const __m64 bias = spread(0x80);
  mmxRow(
      dst, width,
      [bias](__m64 a, __m64 b) {
        return _mm_subs_pi8(_mm_xor_si64(a, bias), _mm_xor_si64(b, bias));
      },
      [&](int x) {
        subtractAndSign_scalar(dst + x, first + x, second + x, nullptr, width - x, amounts);
      },
      first, second);
}

// out = min(saturating(src + shift), limit).
void shiftedMinimum_mmx(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                        int width, RowAmounts amounts) {
  const __m64 amount = spread(uint8_t(amounts.first));
  mmxRow(
      dst, width, [amount](__m64 s, __m64 l) { return _mm_min_pu8(_mm_adds_pu8(s, amount), l); },
      [&](int x) {
        shiftedMinimum_scalar(dst + x, src + x, limit + x, nullptr, width - x, amounts);
      },
      src, limit);
}

// out = max(min(src, saturating(upper + upperMargin)), saturating(lower - lowerMargin)).
void clamp_mmx(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
               int width, RowAmounts amounts) {
  const __m64 up = spread(uint8_t(amounts.first));
  const __m64 down = spread(uint8_t(amounts.second));
  mmxRow(
      dst, width,
      [up, down](__m64 s, __m64 u, __m64 l) {
        return _mm_max_pu8(_mm_min_pu8(s, _mm_adds_pu8(u, up)), _mm_subs_pu8(l, down));
      },
      [&](int x) { clamp_scalar(dst + x, src + x, upper + x, lower + x, width - x, amounts); }, src,
      upper, lower);
}

// out = (first + second + 1) >> 1, 8 bytes per pavgb.
void simpleAverage_mmx(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                       int width, RowAmounts amounts) {
  mmxRow(
      dst, width, [](__m64 a, __m64 b) { return _mm_avg_pu8(a, b); },
      [&](int x) {
        simpleAverage_scalar(dst + x, first + x, second + x, nullptr, width - x, amounts);
      },
      first, second);
}

}  // namespace quorvant
