// AVX2 forms: the bytes up to the first 32-byte boundary of the output go
// to the SSE2 form, so that every 32-byte store after them is aligned; then
// 128 bytes per step in four 32-byte registers, then single 32-byte groups;
// what is left (under 32 bytes) goes to the SSE2 form too.
#include <immintrin.h>
#include <stdint.h>

#include "kernels/row_kernels.h"

namespace quorvant {
namespace {

inline __m256i load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void store32(uint8_t* p, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }

// Applies op to the 32-byte groups of [0, width) that start at an aligned
// output address, and hands the bytes before and after them to
// rest(offset, count). The loads of a step are all made before its stores,
// so dst may be the first input.
template <class Op, class Rest, class... Inputs>
inline void vectorRow(uint8_t* dst, int width, const Op& op, const Rest& rest,
                      const Inputs*... inputs) {
  const int head = int(-reinterpret_cast<uintptr_t>(dst) & 31);
  if (width - head < 32) {
    rest(0, width);
    return;
  }
  if (head > 0) rest(0, head);
  int x = head;
  for (; x + 128 <= width; x += 128) {
    const __m256i g0 = op(load32(inputs + x)...);
    const __m256i g1 = op(load32(inputs + x + 32)...);
    const __m256i g2 = op(load32(inputs + x + 64)...);
    const __m256i g3 = op(load32(inputs + x + 96)...);
    store32(dst + x, g0);
    store32(dst + x + 32, g1);
    store32(dst + x + 64, g2);
    store32(dst + x + 96, g3);
  }
  for (; x + 32 <= width; x += 32) store32(dst + x, op(load32(inputs + x)...));
  if (x < width) rest(x, width - x);
}

}  // namespace

void sign_avx2(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
               RowAmounts amounts) {
  const __m256i bias = _mm256_set1_epi8(char(0x80));
  vectorRow(
      dst, width, [bias](__m256i s) { return _mm256_xor_si256(s, bias); },
      [&](int x, int n) { sign_sse2(dst + x, src + x, nullptr, nullptr, n, amounts); }, src);
}

void subtractAndSign_avx2(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                          int width, RowAmounts amounts) {
  const __m256i bias = _mm256_set1_epi8(char(0x80));
  vectorRow(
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
  vectorRow(
      dst, width,
      [shift](__m256i s, __m256i l) { return _mm256_min_epu8(_mm256_adds_epu8(s, shift), l); },
      [&](int x, int n) { shiftedMinimum_sse2(dst + x, src + x, limit + x, nullptr, n, amounts); },
      src, limit);
}

void clamp_avx2(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                int width, RowAmounts amounts) {
  const __m256i up = _mm256_set1_epi8(char(amounts.first));
  const __m256i down = _mm256_set1_epi8(char(amounts.second));
  vectorRow(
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
  vectorRow(
      dst, width, [](__m256i a, __m256i b) { return _mm256_avg_epu8(a, b); },
      [&](int x, int n) {
        simpleAverage_sse2(dst + x, first + x, second + x, nullptr, n, amounts);
      },
      first, second);
}

}  // namespace quorvant
