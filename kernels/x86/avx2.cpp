// AVX2 forms: from the output's first 32-byte boundary, 128 bytes per step
// in four 32-byte registers, then single registers, every store aligned;
// the row's first and last registers, unaligned and overlapping those,
// cover the bytes before the boundary and after the last whole register
// (kernels/vector_row.h). A 16-bit output at an odd address has no sample
// on a boundary: its stores are all unaligned.
#include <immintrin.h>

#include "kernels/row_forms.h"
#include "kernels/vector_row.h"

namespace quorvant {
namespace {

struct Avx2 {
  using Vector = __m256i;
  static constexpr int kBytes = 32;
  static constexpr bool kAlignedStores = true;
  static constexpr bool kMaskedParts = false;
  static Vector load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void store(uint8_t* p, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static void storeAligned(uint8_t* p, Vector v) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
  }
  static void finish() {}
};

inline __m256i spread16(int value) { return _mm256_set1_epi16(short(value)); }

void sign_avx2(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
               RowAmounts) {
  const __m256i bias = _mm256_set1_epi8(char(0x80));
  vectorRow<Avx2, 1>(
      dst, width, [bias](__m256i s) { return _mm256_xor_si256(s, bias); }, src);
}

void subtractAndSign_avx2(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                          int width, RowAmounts) {
  const __m256i bias = _mm256_set1_epi8(char(0x80));
  vectorRow<Avx2, 1>(
      dst, width,
      [bias](__m256i a, __m256i b) {
        return _mm256_subs_epi8(_mm256_xor_si256(a, bias), _mm256_xor_si256(b, bias));
      },
      first, second);
}

void shiftedMinimum_avx2(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                         int width, RowAmounts amounts) {
  const __m256i shift = _mm256_set1_epi8(char(amounts.first));
  vectorRow<Avx2, 1>(
      dst, width,
      [shift](__m256i s, __m256i l) { return _mm256_min_epu8(_mm256_adds_epu8(s, shift), l); }, src,
      limit);
}

void clamp_avx2(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                int width, RowAmounts amounts) {
  const __m256i up = _mm256_set1_epi8(char(amounts.first));
  const __m256i down = _mm256_set1_epi8(char(amounts.second));
  vectorRow<Avx2, 1>(
      dst, width,
      [up, down](__m256i s, __m256i u, __m256i l) {
        return _mm256_max_epu8(_mm256_min_epu8(s, _mm256_adds_epu8(u, up)),
                               _mm256_subs_epu8(l, down));
      },
      src, upper, lower);
}

void simpleAverage_avx2(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                        int width, RowAmounts) {
  vectorRow<Avx2, 1>(
      dst, width, [](__m256i a, __m256i b) { return _mm256_avg_epu8(a, b); }, first, second);
}

// --- 9- to 16-bit samples ------------------------------------------------------

// out = src XOR H, 16 samples per vpxor.
void sign_16_avx2(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
                  RowAmounts amounts) {
  const __m256i half = spread16(amounts.half);
  vectorRow<Avx2, 2>(
      dst, width, [half](__m256i s) { return _mm256_xor_si256(s, half); }, src);
}

// out = clamp(first - second, -H, H - 1) & M, the B-bit two's complement.
void subtractAndSign_16_avx2(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                             const uint8_t*, int width, RowAmounts amounts) {
  const __m256i bias = spread16(0x8000);
  const __m256i lowest = spread16(-amounts.half);
  const __m256i highest = spread16(amounts.half - 1);
  const __m256i maximum = spread16(amounts.maximum);
  vectorRow<Avx2, 2>(
      dst, width,
      [=](__m256i a, __m256i b) {
        // Both biased to signed, so that the saturating difference is a - b
        // within [-32768, 32767], which holds [-H, H - 1].
        const __m256i d = _mm256_subs_epi16(_mm256_xor_si256(a, bias), _mm256_xor_si256(b, bias));
        return _mm256_and_si256(_mm256_max_epi16(_mm256_min_epi16(d, highest), lowest), maximum);
      },
      first, second);
}

// out = min(min(src + shift, M), limit); the sum saturates at 65535, above any M.
void shiftedMinimum_16_avx2(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                            int width, RowAmounts amounts) {
  const __m256i shift = spread16(amounts.first);
  const __m256i maximum = spread16(amounts.maximum);
  vectorRow<Avx2, 2>(
      dst, width,
      [shift, maximum](__m256i s, __m256i l) {
        return _mm256_min_epu16(_mm256_min_epu16(_mm256_adds_epu16(s, shift), maximum), l);
      },
      src, limit);
}

// out = max(min(src, min(upper + upperMargin, M)), max(lower - lowerMargin, 0)).
void clamp_16_avx2(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                   int width, RowAmounts amounts) {
  const __m256i up = spread16(amounts.first);
  const __m256i down = spread16(amounts.second);
  const __m256i maximum = spread16(amounts.maximum);
  vectorRow<Avx2, 2>(
      dst, width,
      [up, down, maximum](__m256i s, __m256i u, __m256i l) {
        const __m256i high = _mm256_min_epu16(_mm256_adds_epu16(u, up), maximum);
        return _mm256_max_epu16(_mm256_min_epu16(s, high), _mm256_subs_epu16(l, down));
      },
      src, upper, lower);
}

// out = (first + second + 1) >> 1, 16 samples per vpavgw.
void simpleAverage_16_avx2(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                           const uint8_t*, int width, RowAmounts) {
  vectorRow<Avx2, 2>(
      dst, width, [](__m256i a, __m256i b) { return _mm256_avg_epu16(a, b); }, first, second);
}

}  // namespace

constexpr RowForms kAvx2Forms = rowForms({
    {Operation::sign, sign_avx2, sign_16_avx2},
    {Operation::subtractAndSign, subtractAndSign_avx2, subtractAndSign_16_avx2},
    {Operation::shiftedMinimum, shiftedMinimum_avx2, shiftedMinimum_16_avx2},
    {Operation::clamp, clamp_avx2, clamp_16_avx2},
    {Operation::simpleAverage, simpleAverage_avx2, simpleAverage_16_avx2},
});

}  // namespace quorvant
