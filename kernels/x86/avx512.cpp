// AVX-512 forms (BW): 64 bytes a register. The samples before the output's
// first 64-byte boundary, and those after the last whole register, are taken
// with masked loads and stores, which touch no byte outside the row (a
// masked-off byte is neither read nor written, and cannot fault); between
// them 256 bytes per step in four registers, then single registers, every
// store aligned, so that none spans two cache lines (kernels/vector_row.h).
// A 16-bit output at an odd address has no sample on a boundary: its stores
// are all unaligned.
#include <immintrin.h>

#include "kernels/row_forms.h"
#include "kernels/vector_row.h"

namespace quorvant {
namespace {

struct Avx512 {
  using Vector = __m512i;
  static constexpr int kBytes = 64;
  static constexpr bool kAlignedStores = true;
  static constexpr bool kMaskedParts = true;
  static Vector load(const uint8_t* p) { return _mm512_loadu_si512(p); }
  static void store(uint8_t* p, Vector v) { _mm512_storeu_si512(p, v); }
  static void storeAligned(uint8_t* p, Vector v) { _mm512_store_si512(p, v); }
  // The first n bytes, by a mask of n bits.
  static Vector loadFirst(const uint8_t* p, int n) {
    return _mm512_maskz_loadu_epi8(firstBytes(n), p);
  }
  static void storeFirst(uint8_t* p, int n, Vector v) {
    _mm512_mask_storeu_epi8(p, firstBytes(n), v);
  }
  static void finish() {}
  static __mmask64 firstBytes(int n) { return __mmask64((uint64_t(1) << n) - 1); }
};

inline __m512i spread8(int value) { return _mm512_set1_epi8(char(value)); }
inline __m512i spread16(int value) { return _mm512_set1_epi16(short(value)); }

// out = src XOR 0x80, 64 bytes per vpxord.
void sign_avx512(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
                 RowAmounts) {
  const __m512i bias = spread8(0x80);
  vectorRow<Avx512, 1>(
      dst, width, [bias](__m512i s) { return _mm512_xor_si512(s, bias); }, src);
}

// out = clamp(first - second, -128, 127): both biased to signed bytes, then
// a saturating subtraction.
void subtractAndSign_avx512(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                            const uint8_t*, int width, RowAmounts) {
  const __m512i bias = spread8(0x80);
  vectorRow<Avx512, 1>(
      dst, width,
      [bias](__m512i a, __m512i b) {
        return _mm512_subs_epi8(_mm512_xor_si512(a, bias), _mm512_xor_si512(b, bias));
      },
      first, second);
}

// out = min(src + shift saturated at 255, limit).
void shiftedMinimum_avx512(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                           int width, RowAmounts amounts) {
  const __m512i shift = spread8(amounts.first);
  vectorRow<Avx512, 1>(
      dst, width,
      [shift](__m512i s, __m512i l) { return _mm512_min_epu8(_mm512_adds_epu8(s, shift), l); }, src,
      limit);
}

// out = max(min(src, upper + upperMargin saturated), lower - lowerMargin saturated).
void clamp_avx512(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                  int width, RowAmounts amounts) {
  const __m512i up = spread8(amounts.first);
  const __m512i down = spread8(amounts.second);
  vectorRow<Avx512, 1>(
      dst, width,
      [up, down](__m512i s, __m512i u, __m512i l) {
        return _mm512_max_epu8(_mm512_min_epu8(s, _mm512_adds_epu8(u, up)),
                               _mm512_subs_epu8(l, down));
      },
      src, upper, lower);
}

// out = (first + second + 1) >> 1, 64 bytes per vpavgb.
void simpleAverage_avx512(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                          int width, RowAmounts) {
  vectorRow<Avx512, 1>(
      dst, width, [](__m512i a, __m512i b) { return _mm512_avg_epu8(a, b); }, first, second);
}

// --- 9- to 16-bit samples ------------------------------------------------------

// out = src XOR H, 32 samples per vpxord.
void sign_16_avx512(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
                    RowAmounts amounts) {
  const __m512i half = spread16(amounts.half);
  vectorRow<Avx512, 2>(
      dst, width, [half](__m512i s) { return _mm512_xor_si512(s, half); }, src);
}

// out = clamp(first - second, -H, H - 1) & M, the B-bit two's complement.
void subtractAndSign_16_avx512(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                               const uint8_t*, int width, RowAmounts amounts) {
  const __m512i bias = spread16(0x8000);
  const __m512i lowest = spread16(-amounts.half);
  const __m512i highest = spread16(amounts.half - 1);
  const __m512i maximum = spread16(amounts.maximum);
  vectorRow<Avx512, 2>(
      dst, width,
      [=](__m512i a, __m512i b) {
        // Both biased to signed, so that the saturating difference is a - b
        // within [-32768, 32767], which holds [-H, H - 1].
        const __m512i d = _mm512_subs_epi16(_mm512_xor_si512(a, bias), _mm512_xor_si512(b, bias));
        return _mm512_and_si512(_mm512_max_epi16(_mm512_min_epi16(d, highest), lowest), maximum);
      },
      first, second);
}

// out = min(min(src + shift, M), limit); the sum saturates at 65535, above any M.
void shiftedMinimum_16_avx512(uint8_t* dst, const uint8_t* src, const uint8_t* limit,
                              const uint8_t*, int width, RowAmounts amounts) {
  const __m512i shift = spread16(amounts.first);
  const __m512i maximum = spread16(amounts.maximum);
  vectorRow<Avx512, 2>(
      dst, width,
      [shift, maximum](__m512i s, __m512i l) {
        return _mm512_min_epu16(_mm512_min_epu16(_mm512_adds_epu16(s, shift), maximum), l);
      },
      src, limit);
}

// out = max(min(src, min(upper + upperMargin, M)), max(lower - lowerMargin, 0)).
void clamp_16_avx512(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                     int width, RowAmounts amounts) {
  const __m512i up = spread16(amounts.first);
  const __m512i down = spread16(amounts.second);
  const __m512i maximum = spread16(amounts.maximum);
  vectorRow<Avx512, 2>(
      dst, width,
      [up, down, maximum](__m512i s, __m512i u, __m512i l) {
        const __m512i high = _mm512_min_epu16(_mm512_adds_epu16(u, up), maximum);
        return _mm512_max_epu16(_mm512_min_epu16(s, high), _mm512_subs_epu16(l, down));
      },
      src, upper, lower);
}

// out = (first + second + 1) >> 1, 32 samples per vpavgw.
void simpleAverage_16_avx512(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                             const uint8_t*, int width, RowAmounts) {
  vectorRow<Avx512, 2>(
      dst, width, [](__m512i a, __m512i b) { return _mm512_avg_epu16(a, b); }, first, second);
}

}  // namespace

constexpr RowForms kAvx512Forms = rowForms({
    {Operation::sign, sign_avx512, sign_16_avx512},
    {Operation::subtractAndSign, subtractAndSign_avx512, subtractAndSign_16_avx512},
    {Operation::shiftedMinimum, shiftedMinimum_avx512, shiftedMinimum_16_avx512},
    {Operation::clamp, clamp_avx512, clamp_16_avx512},
    {Operation::simpleAverage, simpleAverage_avx512, simpleAverage_16_avx512},
});

}  // namespace quorvant
