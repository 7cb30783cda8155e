// SSE2 forms: 64 bytes per step in four 16-byte registers, then single
// 16-byte groups and one 8-byte group, then the scalar form for the last
// samples (under 8 bytes), so that no byte at or past the row's end is read
// or written. The 16-bit forms take the same bytes as 8 samples per register;
// SSE2 has no unsigned 16-bit minimum or maximum, so they are made from
// saturating subtracts.
#include <emmintrin.h>
#include <stddef.h>

#include "kernels/row_kernels.h"

namespace quorvant {
namespace {

inline __m128i load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i load8(const uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
inline void store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

// Applies op to samples [0, width) of kSampleBytes bytes each in vector
// steps and hands the last ones (under 8 bytes), from the given sample, to
// the scalar form. Loads of a step are all made before its stores, so dst
// may be the first input.
template <int kSampleBytes, class Op, class Rest, class... Inputs>
inline void vectorRow(uint8_t* dst, int width, const Op& op, const Rest& rest,
                      const Inputs*... inputs) {
  constexpr int kPerRegister = 16 / kSampleBytes;
  int x = 0;
  for (; width - x >= 4 * kPerRegister; x += 4 * kPerRegister) {
    const size_t at = size_t(x) * kSampleBytes;
    const __m128i g0 = op(load16(inputs + at)...);
    const __m128i g1 = op(load16(inputs + at + 16)...);
    const __m128i g2 = op(load16(inputs + at + 32)...);
    const __m128i g3 = op(load16(inputs + at + 48)...);
    store16(dst + at, g0);
    store16(dst + at + 16, g1);
    store16(dst + at + 32, g2);
    store16(dst + at + 48, g3);
  }
  for (; width - x >= kPerRegister; x += kPerRegister) {
    const size_t at = size_t(x) * kSampleBytes;
    store16(dst + at, op(load16(inputs + at)...));
  }
  if (width - x >= kPerRegister / 2) {
    const size_t at = size_t(x) * kSampleBytes;
    store8(dst + at, op(load8(inputs + at)...));
    x += kPerRegister / 2;
  }
  if (x < width) rest(x);
}

// Unsigned 16-bit minimum and maximum: a - (a - b saturated at 0) and
// b + (a - b saturated at 0).
inline __m128i minimum16(__m128i a, __m128i b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }
inline __m128i maximum16(__m128i a, __m128i b) { return _mm_add_epi16(b, _mm_subs_epu16(a, b)); }

inline __m128i spread16(int value) { return _mm_set1_epi16(short(value)); }

}  // namespace

void sign_sse2(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
               RowAmounts amounts) {
  const __m128i bias = _mm_set1_epi8(char(0x80));
  vectorRow<1>(
      dst, width, [bias](__m128i s) { return _mm_xor_si128(s, bias); },
      [&](int x) { sign_scalar(dst + x, src + x, nullptr, nullptr, width - x, amounts); }, src);
}

void subtractAndSign_sse2(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                          int width, RowAmounts amounts) {
  const __m128i bias = _mm_set1_epi8(char(0x80));
  vectorRow<1>(
      dst, width,
      [bias](__m128i a, __m128i b) {
        return _mm_subs_epi8(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
      },
      [&](int x) {
        subtractAndSign_scalar(dst + x, first + x, second + x, nullptr, width - x, amounts);
      },
      first, second);
}

void shiftedMinimum_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                         int width, RowAmounts amounts) {
  const __m128i shift = _mm_set1_epi8(char(amounts.first));
  vectorRow<1>(
      dst, width,
      [shift](__m128i s, __m128i l) { return _mm_min_epu8(_mm_adds_epu8(s, shift), l); },
      [&](int x) {
        shiftedMinimum_scalar(dst + x, src + x, limit + x, nullptr, width - x, amounts);
      },
      src, limit);
}

void clamp_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                int width, RowAmounts amounts) {
  const __m128i up = _mm_set1_epi8(char(amounts.first));
  const __m128i down = _mm_set1_epi8(char(amounts.second));
  vectorRow<1>(
      dst, width,
      [up, down](__m128i s, __m128i u, __m128i l) {
        return _mm_max_epu8(_mm_min_epu8(s, _mm_adds_epu8(u, up)), _mm_subs_epu8(l, down));
      },
      [&](int x) { clamp_scalar(dst + x, src + x, upper + x, lower + x, width - x, amounts); }, src,
      upper, lower);
}

void simpleAverage_sse2(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                        int width, RowAmounts amounts) {
  vectorRow<1>(
      dst, width, [](__m128i a, __m128i b) { return _mm_avg_epu8(a, b); },
      [&](int x) {
        simpleAverage_scalar(dst + x, first + x, second + x, nullptr, width - x, amounts);
      },
      first, second);
}

// --- 9- to 16-bit samples ------------------------------------------------------

// out = src XOR H, 8 samples per pxor.
void sign_16_sse2(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
                  RowAmounts amounts) {
  const __m128i half = spread16(amounts.half);
  vectorRow<2>(
      dst, width, [half](__m128i s) { return _mm_xor_si128(s, half); },
      [&](int x) {
        const size_t at = 2 * size_t(x);
        sign_16_scalar(dst + at, src + at, nullptr, nullptr, width - x, amounts);
      },
      src);
}

// out = clamp(first - second, -H, H - 1) & M, the B-bit two's complement.
void subtractAndSign_16_sse2(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                             const uint8_t*, int width, RowAmounts amounts) {
  const __m128i bias = spread16(0x8000);
  const __m128i lowest = spread16(-amounts.half);
  const __m128i highest = spread16(amounts.half - 1);
  const __m128i maximum = spread16(amounts.maximum);
  vectorRow<2>(
      dst, width,
      [=](__m128i a, __m128i b) {
        // Both biased to signed, so that the saturating difference is a - b
        // within [-32768, 32767], which holds [-H, H - 1].
        const __m128i d = _mm_subs_epi16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
        return _mm_and_si128(_mm_max_epi16(_mm_min_epi16(d, highest), lowest), maximum);
      },
      [&](int x) {
        const size_t at = 2 * size_t(x);
        subtractAndSign_16_scalar(dst + at, first + at, second + at, nullptr, width - x, amounts);
      },
      first, second);
}

// out = min(min(src + shift, M), limit); the sum saturates at 65535, above any M.
void shiftedMinimum_16_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                            int width, RowAmounts amounts) {
  const __m128i shift = spread16(amounts.first);
  const __m128i maximum = spread16(amounts.maximum);
  vectorRow<2>(
      dst, width,
      [shift, maximum](__m128i s, __m128i l) {
        return minimum16(minimum16(_mm_adds_epu16(s, shift), maximum), l);
      },
      [&](int x) {
        const size_t at = 2 * size_t(x);
        shiftedMinimum_16_scalar(dst + at, src + at, limit + at, nullptr, width - x, amounts);
      },
      src, limit);
}

// out = max(min(src, min(upper + upperMargin, M)), max(lower - lowerMargin, 0)).
void clamp_16_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                   int width, RowAmounts amounts) {
  const __m128i up = spread16(amounts.first);
  const __m128i down = spread16(amounts.second);
  const __m128i maximum = spread16(amounts.maximum);
  vectorRow<2>(
      dst, width,
      [up, down, maximum](__m128i s, __m128i u, __m128i l) {
        const __m128i high = minimum16(_mm_adds_epu16(u, up), maximum);
        return maximum16(minimum16(s, high), _mm_subs_epu16(l, down));
      },
      [&](int x) {
        const size_t at = 2 * size_t(x);
        clamp_16_scalar(dst + at, src + at, upper + at, lower + at, width - x, amounts);
      },
      src, upper, lower);
}

// out = (first + second + 1) >> 1, 8 samples per pavgw.
void simpleAverage_16_sse2(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                           const uint8_t*, int width, RowAmounts amounts) {
  vectorRow<2>(
      dst, width, [](__m128i a, __m128i b) { return _mm_avg_epu16(a, b); },
      [&](int x) {
        const size_t at = 2 * size_t(x);
        simpleAverage_16_scalar(dst + at, first + at, second + at, nullptr, width - x, amounts);
      },
      first, second);
}

}  // namespace quorvant
