// AVX-512 forms (BW): 64 bytes a register. The samples before the output's
// first 64-byte boundary, and those after the last whole register, are taken
// with masked loads and stores, which touch no byte outside the row (a
// masked-off byte is neither read nor written, and cannot fault); between
// them 256 bytes per step in four registers, then single registers, every
// store aligned, so that none spans two cache lines. A 16-bit output at an
// odd address has no sample on a boundary: its stores are all unaligned.
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "kernels/row_kernels.h"

namespace quorvant {
namespace {

inline __m512i load64(const uint8_t* p) { return _mm512_loadu_si512(p); }
template <bool kAligned>
inline void store64(uint8_t* p, __m512i v) {
  if constexpr (kAligned) {
    _mm512_store_si512(p, v);
  } else {
    _mm512_storeu_si512(p, v);
  }
}

// Masked loads and stores of the first n samples of a register (n below a
// register's count): bytes, or 16-bit samples.
template <int kSampleBytes>
struct FirstSamples;

template <>
struct FirstSamples<1> {
  explicit FirstSamples(int n) : mask(__mmask64((uint64_t(1) << n) - 1)) {}
  __m512i load(const uint8_t* p) const { return _mm512_maskz_loadu_epi8(mask, p); }
  void store(uint8_t* p, __m512i v) const { _mm512_mask_storeu_epi8(p, mask, v); }
  __mmask64 mask;
};

template <>
struct FirstSamples<2> {
  explicit FirstSamples(int n) : mask(__mmask32((uint32_t(1) << n) - 1)) {}
  __m512i load(const uint8_t* p) const { return _mm512_maskz_loadu_epi16(mask, p); }
  void store(uint8_t* p, __m512i v) const { _mm512_mask_storeu_epi16(p, mask, v); }
  __mmask32 mask;
};

// Applies op to the n samples from sample x (fewer than a register holds)
// with masked loads and stores; the loads come before the store, so dst may
// be the first input.
template <int kSampleBytes, class Op, class... Inputs>
inline void partRegister(uint8_t* dst, int x, int n, const Op& op, const Inputs*... inputs) {
  const size_t at = size_t(x) * kSampleBytes;
  const FirstSamples<kSampleBytes> first(n);
  first.store(dst + at, op(first.load(inputs + at)...));
}

// Applies op to whole 64-byte groups of samples from sample x on, while they
// fit before `width`, and returns the sample after the last. The loads of a
// step are all made before its stores, so dst may be the first input.
template <int kSampleBytes, bool kAligned, class Op, class... Inputs>
inline int wholeGroups(uint8_t* dst, int x, int width, const Op& op, const Inputs*... inputs) {
  constexpr int kPerRegister = 64 / kSampleBytes;
  for (; width - x >= 4 * kPerRegister; x += 4 * kPerRegister) {
    const size_t at = size_t(x) * kSampleBytes;
    const __m512i g0 = op(load64(inputs + at)...);
    const __m512i g1 = op(load64(inputs + at + 64)...);
    const __m512i g2 = op(load64(inputs + at + 128)...);
    const __m512i g3 = op(load64(inputs + at + 192)...);
    store64<kAligned>(dst + at, g0);
    store64<kAligned>(dst + at + 64, g1);
    store64<kAligned>(dst + at + 128, g2);
    store64<kAligned>(dst + at + 192, g3);
  }
  for (; width - x >= kPerRegister; x += kPerRegister) {
    const size_t at = size_t(x) * kSampleBytes;
    store64<kAligned>(dst + at, op(load64(inputs + at)...));
  }
  return x;
}

// Applies op to samples [0, width) of kSampleBytes bytes each: masked up to
// the output's first 64-byte boundary, whole registers from there, masked
// after the last whole register.
template <int kSampleBytes, class Op, class... Inputs>
inline void vectorRow(uint8_t* dst, int width, const Op& op, const Inputs*... inputs) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(dst);
  int x;
  if (address % kSampleBytes == 0) {
    const int head = int((-address & 63) / kSampleBytes);
    if (width <= head) {
      if (width > 0) partRegister<kSampleBytes>(dst, 0, width, op, inputs...);
      return;
    }
    if (head > 0) partRegister<kSampleBytes>(dst, 0, head, op, inputs...);
    x = wholeGroups<kSampleBytes, true>(dst, head, width, op, inputs...);
  } else {
    x = wholeGroups<kSampleBytes, false>(dst, 0, width, op, inputs...);
  }
  if (x < width) partRegister<kSampleBytes>(dst, x, width - x, op, inputs...);
}

inline __m512i spread8(int value) { return _mm512_set1_epi8(char(value)); }
inline __m512i spread16(int value) { return _mm512_set1_epi16(short(value)); }

}  // namespace

// out = src XOR 0x80, 64 bytes per vpxord.
void sign_avx512(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
                 RowAmounts) {
  const __m512i bias = spread8(0x80);
  vectorRow<1>(
      dst, width, [bias](__m512i s) { return _mm512_xor_si512(s, bias); }, src);
}

// out = clamp(first - second, -128, 127): both biased to signed bytes, then
// a saturating subtraction.
void subtractAndSign_avx512(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                            const uint8_t*, int width, RowAmounts) {
  const __m512i bias = spread8(0x80);
  vectorRow<1>(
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
  vectorRow<1>(
      dst, width,
      [shift](__m512i s, __m512i l) { return _mm512_min_epu8(_mm512_adds_epu8(s, shift), l); }, src,
      limit);
}

// out = max(min(src, upper + upperMargin saturated), lower - lowerMargin saturated).
void clamp_avx512(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                  int width, RowAmounts amounts) {
  const __m512i up = spread8(amounts.first);
  const __m512i down = spread8(amounts.second);
  vectorRow<1>(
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
  vectorRow<1>(
      dst, width, [](__m512i a, __m512i b) { return _mm512_avg_epu8(a, b); }, first, second);
}

// --- 9- to 16-bit samples ------------------------------------------------------

// out = src XOR H, 32 samples per vpxord.
void sign_16_avx512(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
                    RowAmounts amounts) {
  const __m512i half = spread16(amounts.half);
  vectorRow<2>(
      dst, width, [half](__m512i s) { return _mm512_xor_si512(s, half); }, src);
}

// out = clamp(first - second, -H, H - 1) & M, the B-bit two's complement.
void subtractAndSign_16_avx512(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                               const uint8_t*, int width, RowAmounts amounts) {
  const __m512i bias = spread16(0x8000);
  const __m512i lowest = spread16(-amounts.half);
  const __m512i highest = spread16(amounts.half - 1);
  const __m512i maximum = spread16(amounts.maximum);
  vectorRow<2>(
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
  vectorRow<2>(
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
  vectorRow<2>(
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
  vectorRow<2>(
      dst, width, [](__m512i a, __m512i b) { return _mm512_avg_epu16(a, b); }, first, second);
}

}  // namespace quorvant
