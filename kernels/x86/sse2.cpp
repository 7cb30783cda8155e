// SSE2 forms: 64 bytes per step in four 16-byte registers, then single
// registers; the row's last register, which may overlap the one before it,
// covers the rest (kernels/vector_row.h), so that no byte at or past the
// row's end is read or written. The 16-bit forms take the same bytes as 8
// samples per register; SSE2 has no unsigned 16-bit minimum or maximum, so
// they are made from saturating subtracts.
#include <emmintrin.h>

#include "kernels/row_forms.h"
#include "kernels/vector_row.h"

namespace quorvant {
namespace {

struct Sse2 {
  using Vector = __m128i;
  static constexpr int kBytes = 16;
  static constexpr bool kAlignedStores = false;
  static constexpr bool kMaskedParts = false;
  static Vector load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void store(uint8_t* p, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static void finish() {}
};

// Unsigned 16-bit minimum and maximum: a - (a - b saturated at 0) and
// b + (a - b saturated at 0).
inline __m128i minimum16(__m128i a, __m128i b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }
inline __m128i maximum16(__m128i a, __m128i b) { return _mm_add_epi16(b, _mm_subs_epu16(a, b)); }

inline __m128i spread16(int value) { return _mm_set1_epi16(short(value)); }

void sign_sse2(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
               RowAmounts) {
  const __m128i bias = _mm_set1_epi8(char(0x80));
  vectorRow<Sse2, 1>(
      dst, width, [bias](__m128i s) { return _mm_xor_si128(s, bias); }, src);
}

void subtractAndSign_sse2(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                          int width, RowAmounts) {
  const __m128i bias = _mm_set1_epi8(char(0x80));
  vectorRow<Sse2, 1>(
      dst, width,
      [bias](__m128i a, __m128i b) {
        return _mm_subs_epi8(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
      },
      first, second);
}

void shiftedMinimum_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                         int width, RowAmounts amounts) {
  const __m128i shift = _mm_set1_epi8(char(amounts.first));
  vectorRow<Sse2, 1>(
      dst, width,
      [shift](__m128i s, __m128i l) { return _mm_min_epu8(_mm_adds_epu8(s, shift), l); }, src,
      limit);
}

void clamp_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                int width, RowAmounts amounts) {
  const __m128i up = _mm_set1_epi8(char(amounts.first));
  const __m128i down = _mm_set1_epi8(char(amounts.second));
  vectorRow<Sse2, 1>(
      dst, width,
      [up, down](__m128i s, __m128i u, __m128i l) {
        return _mm_max_epu8(_mm_min_epu8(s, _mm_adds_epu8(u, up)), _mm_subs_epu8(l, down));
      },
      src, upper, lower);
}

void simpleAverage_sse2(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                        int width, RowAmounts) {
  vectorRow<Sse2, 1>(
      dst, width, [](__m128i a, __m128i b) { return _mm_avg_epu8(a, b); }, first, second);
}

// --- 9- to 16-bit samples ------------------------------------------------------

// out = src XOR H, 8 samples per pxor.
void sign_16_sse2(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
                  RowAmounts amounts) {
  const __m128i half = spread16(amounts.half);
  vectorRow<Sse2, 2>(
      dst, width, [half](__m128i s) { return _mm_xor_si128(s, half); }, src);
}

// out = clamp(first - second, -H, H - 1) & M, the B-bit two's complement.
void subtractAndSign_16_sse2(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                             const uint8_t*, int width, RowAmounts amounts) {
  const __m128i bias = spread16(0x8000);
  const __m128i lowest = spread16(-amounts.half);
  const __m128i highest = spread16(amounts.half - 1);
  const __m128i maximum = spread16(amounts.maximum);
  vectorRow<Sse2, 2>(
      dst, width,
      [=](__m128i a, __m128i b) {
        // Both biased to signed, so that the saturating difference is a - b
        // within [-32768, 32767], which holds [-H, H - 1].
        const __m128i d = _mm_subs_epi16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
        return _mm_and_si128(_mm_max_epi16(_mm_min_epi16(d, highest), lowest), maximum);
      },
      first, second);
}

// out = min(min(src + shift, M), limit); the sum saturates at 65535, above any M.
void shiftedMinimum_16_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                            int width, RowAmounts amounts) {
  const __m128i shift = spread16(amounts.first);
  const __m128i maximum = spread16(amounts.maximum);
  vectorRow<Sse2, 2>(
      dst, width,
      [shift, maximum](__m128i s, __m128i l) {
        return minimum16(minimum16(_mm_adds_epu16(s, shift), maximum), l);
      },
      src, limit);
}

// out = max(min(src, min(upper + upperMargin, M)), max(lower - lowerMargin, 0)).
void clamp_16_sse2(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                   int width, RowAmounts amounts) {
  const __m128i up = spread16(amounts.first);
  const __m128i down = spread16(amounts.second);
  const __m128i maximum = spread16(amounts.maximum);
  vectorRow<Sse2, 2>(
      dst, width,
      [up, down, maximum](__m128i s, __m128i u, __m128i l) {
        const __m128i high = minimum16(_mm_adds_epu16(u, up), maximum);
        return maximum16(minimum16(s, high), _mm_subs_epu16(l, down));
      },
      src, upper, lower);
}

// out = (first + second + 1) >> 1, 8 samples per pavgw.
void simpleAverage_16_sse2(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                           const uint8_t*, int width, RowAmounts) {
  vectorRow<Sse2, 2>(
      dst, width, [](__m128i a, __m128i b) { return _mm_avg_epu16(a, b); }, first, second);
}

}  // namespace

constexpr RowForms kSse2Forms = rowForms({
    {Operation::sign, sign_sse2, sign_16_sse2},
    {Operation::subtractAndSign, subtractAndSign_sse2, subtractAndSign_16_sse2},
    {Operation::shiftedMinimum, shiftedMinimum_sse2, shiftedMinimum_16_sse2},
    {Operation::clamp, clamp_sse2, clamp_16_sse2},
    {Operation::simpleAverage, simpleAverage_sse2, simpleAverage_16_sse2},
});

}  // namespace quorvant
