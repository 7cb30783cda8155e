// AVX2 forms: the samples up to the first 32-byte boundary of the output go
// to the SSE2 form, so that every 32-byte store after them is aligned; then
// 128 bytes per step in four 32-byte registers, then single 32-byte groups;
// what is left (under 32 bytes) goes to the SSE2 form too. A 16-bit output
// at an odd address has no sample on a boundary: its stores are all unaligned.
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "kernels/row_kernels.h"

namespace quorvant {
namespace {

inline __m256i load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
template <bool kAligned>
inline void store32(uint8_t* p, __m256i v) {
  if constexpr (kAligned) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
}

// Applies op to whole 32-byte groups of samples from sample x on, while they
// fit before `width`, and returns the sample after the last. The loads of a
// step are all made before its stores, so dst may be the first input.
template <int kSampleBytes, bool kAligned, class Op, class... Inputs>
inline int wholeGroups(uint8_t* dst, int x, int width, const Op& op, const Inputs*... inputs) {
  constexpr int kPerRegister = 32 / kSampleBytes;
  for (; width - x >= 4 * kPerRegister; x += 4 * kPerRegister) {
    const size_t at = size_t(x) * kSampleBytes;
    const __m256i g0 = op(load32(inputs + at)...);
    const __m256i g1 = op(load32(inputs + at + 32)...);
    const __m256i g2 = op(load32(inputs + at + 64)...);
    const __m256i g3 = op(load32(inputs + at + 96)...);
    store32<kAligned>(dst + at, g0);
    store32<kAligned>(dst + at + 32, g1);
    store32<kAligned>(dst + at + 64, g2);
    store32<kAligned>(dst + at + 96, g3);
  }
  for (; width - x >= kPerRegister; x += kPerRegister) {
    const size_t at = size_t(x) * kSampleBytes;
    store32<kAligned>(dst + at, op(load32(inputs + at)...));
  }
  return x;
}

// Applies op to samples [0, width) of kSampleBytes bytes each: the 32-byte
// groups that start at an aligned output address, and hands the samples
// before and after them to rest(first sample, count).
template <int kSampleBytes, class Op, class Rest, class... Inputs>
inline void vectorRow(uint8_t* dst, int width, const Op& op, const Rest& rest,
                      const Inputs*... inputs) {
  constexpr int kPerRegister = 32 / kSampleBytes;
  const uintptr_t address = reinterpret_cast<uintptr_t>(dst);
  int x;
  if (address % kSampleBytes == 0) {
    const int head = int((-address & 31) / kSampleBytes);
    if (width - head < kPerRegister) {
      rest(0, width);
      return;
    }
    if (head > 0) rest(0, head);
    x = wholeGroups<kSampleBytes, true>(dst, head, width, op, inputs...);
  } else {
    x = wholeGroups<kSampleBytes, false>(dst, 0, width, op, inputs...);
  }
  if (x < width) rest(x, width - x);
}

inline __m256i spread16(int value) { return _mm256_set1_epi16(short(value)); }

}  // namespace

void sign_avx2(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
               RowAmounts amounts) {
  const __m256i bias = _mm256_set1_epi8(char(0x80));
  vectorRow<1>(
      dst, width, [bias](__m256i s) { return _mm256_xor_si256(s, bias); },
      [&](int x, int n) { sign_sse2(dst + x, src + x, nullptr, nullptr, n, amounts); }, src);
}

void subtractAndSign_avx2(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                          int width, RowAmounts amounts) {
  const __m256i bias = _mm256_set1_epi8(char(0x80));
  vectorRow<1>(
      dst, width,
      [bias](__m256i a, __m256i b) {
        return _mm256_subs_epi8(_mm256_xor_si256(a, bias), _mm256_xor_si256(b, bias));
      },
      [&](int x, int n) {
        subtractAndSign_sse2(dst + x, first + x, second + x, nullptr, n, amounts);
      },
      first, second);
}

void shiftedMinimum_avx2(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                         int width, RowAmounts amounts) {
  const __m256i shift = _mm256_set1_epi8(char(amounts.first));
  vectorRow<1>(
      dst, width,
      [shift](__m256i s, __m256i l) { return _mm256_min_epu8(_mm256_adds_epu8(s, shift), l); },
      [&](int x, int n) { shiftedMinimum_sse2(dst + x, src + x, limit + x, nullptr, n, amounts); },
      src, limit);
}

void clamp_avx2(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                int width, RowAmounts amounts) {
  const __m256i up = _mm256_set1_epi8(char(amounts.first));
  const __m256i down = _mm256_set1_epi8(char(amounts.second));
  vectorRow<1>(
      dst, width,
      [up, down](__m256i s, __m256i u, __m256i l) {
        return _mm256_max_epu8(_mm256_min_epu8(s, _mm256_adds_epu8(u, up)),
                               _mm256_subs_epu8(l, down));
      },
      [&](int x, int n) { clamp_sse2(dst + x, src + x, upper + x, lower + x, n, amounts); }, src,
      upper, lower);
}

void simpleAverage_avx2(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                        int width, RowAmounts amounts) {
  vectorRow<1>(
      dst, width, [](__m256i a, __m256i b) { return _mm256_avg_epu8(a, b); },
      [&](int x, int n) {
        simpleAverage_sse2(dst + x, first + x, second + x, nullptr, n, amounts);
      },
      first, second);
}

// --- 9- to 16-bit samples ------------------------------------------------------

// out = src XOR H, 16 samples per vpxor.
void sign_16_avx2(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
                  RowAmounts amounts) {
  const __m256i half = spread16(amounts.half);
  vectorRow<2>(
      dst, width, [half](__m256i s) { return _mm256_xor_si256(s, half); },
      [&](int x, int n) {
        const size_t at = 2 * size_t(x);
        sign_16_sse2(dst + at, src + at, nullptr, nullptr, n, amounts);
      },
      src);
}

// out = clamp(first - second, -H, H - 1) & M, the B-bit two's complement.
void subtractAndSign_16_avx2(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                             const uint8_t*, int width, RowAmounts amounts) {
  const __m256i bias = spread16(0x8000);
  const __m256i lowest = spread16(-amounts.half);
  const __m256i highest = spread16(amounts.half - 1);
  const __m256i maximum = spread16(amounts.maximum);
  vectorRow<2>(
      dst, width,
      [=](__m256i a, __m256i b) {
        // Both biased to signed, so that the saturating difference is a - b
        // within [-32768, 32767], which holds [-H, H - 1].
        const __m256i d = _mm256_subs_epi16(_mm256_xor_si256(a, bias), _mm256_xor_si256(b, bias));
        return _mm256_and_si256(_mm256_max_epi16(_mm256_min_epi16(d, highest), lowest), maximum);
      },
      [&](int x, int n) {
        const size_t at = 2 * size_t(x);
        subtractAndSign_16_sse2(dst + at, first + at, second + at, nullptr, n, amounts);
      },
      first, second);
}

// out = min(min(src + shift, M), limit); the sum saturates at 65535, above any M.
void shiftedMinimum_16_avx2(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                            int width, RowAmounts amounts) {
  const __m256i shift = spread16(amounts.first);
  const __m256i maximum = spread16(amounts.maximum);
  vectorRow<2>(
      dst, width,
      [shift, maximum](__m256i s, __m256i l) {
        return _mm256_min_epu16(_mm256_min_epu16(_mm256_adds_epu16(s, shift), maximum), l);
      },
      [&](int x, int n) {
        const size_t at = 2 * size_t(x);
        shiftedMinimum_16_sse2(dst + at, src + at, limit + at, nullptr, n, amounts);
      },
      src, limit);
}

// out = max(min(src, min(upper + upperMargin, M)), max(lower - lowerMargin, 0)).
void clamp_16_avx2(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                   int width, RowAmounts amounts) {
  const __m256i up = spread16(amounts.first);
  const __m256i down = spread16(amounts.second);
  const __m256i maximum = spread16(amounts.maximum);
  vectorRow<2>(
      dst, width,
      [up, down, maximum](__m256i s, __m256i u, __m256i l) {
        const __m256i high = _mm256_min_epu16(_mm256_adds_epu16(u, up), maximum);
        return _mm256_max_epu16(_mm256_min_epu16(s, high), _mm256_subs_epu16(l, down));
      },
      [&](int x, int n) {
        const size_t at = 2 * size_t(x);
        clamp_16_sse2(dst + at, src + at, upper + at, lower + at, n, amounts);
      },
      src, upper, lower);
}

// out = (first + second + 1) >> 1, 16 samples per vpavgw.
void simpleAverage_16_avx2(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                           const uint8_t*, int width, RowAmounts amounts) {
  vectorRow<2>(
      dst, width, [](__m256i a, __m256i b) { return _mm256_avg_epu16(a, b); },
      [&](int x, int n) {
        const size_t at = 2 * size_t(x);
        simpleAverage_16_sse2(dst + at, first + at, second + at, nullptr, n, amounts);
      },
      first, second);
}

}  // namespace quorvant
