// NEON (Advanced SIMD) forms, for every aarch64 processor: 64 bytes per step
// in four 16-byte registers, then single 16-byte groups and one 8-byte
// group, then the scalar form for the last bytes, so that no byte at or past
// the row's end is read or written. The 16-bit forms take eight samples per
// register, loaded as bytes (any address) and read little-endian.
#include <arm_neon.h>
#include <stdint.h>

#include "kernels/row_kernels.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the 16-bit forms read samples as the processor's 16-bit lanes");

namespace quorvant {
namespace {

// A register of bytes as the lanes an operation works on, and back.
template <class Lanes>
Lanes asLanes(uint8x16_t bytes);
template <>
inline uint8x16_t asLanes<uint8x16_t>(uint8x16_t bytes) {
  return bytes;
}
template <>
inline uint16x8_t asLanes<uint16x8_t>(uint8x16_t bytes) {
  return vreinterpretq_u16_u8(bytes);
}
inline uint8x16_t asBytes(uint8x16_t lanes) { return lanes; }
inline uint8x16_t asBytes(uint16x8_t lanes) { return vreinterpretq_u8_u16(lanes); }

template <class Lanes>
inline Lanes load16(const uint8_t* p) {
  return asLanes<Lanes>(vld1q_u8(p));
}
// 8 bytes into the low half; the high half is zero and never stored.
template <class Lanes>
inline Lanes load8(const uint8_t* p) {
  return asLanes<Lanes>(vcombine_u8(vld1_u8(p), vdup_n_u8(0)));
}
template <class Lanes>
inline void store16(uint8_t* p, Lanes v) {
  vst1q_u8(p, asBytes(v));
}
template <class Lanes>
inline void store8(uint8_t* p, Lanes v) {
  vst1_u8(p, vget_low_u8(asBytes(v)));
}

// Applies op, which takes and gives registers of Lanes, to bytes [0, bytes)
// in vector steps, and hands the last bytes % 8, from the given byte offset,
// to rest. Loads of a step are all made before its stores, so dst may be the
// first input.
template <class Lanes, class Op, class Rest, class... Inputs>
inline void vectorRow(uint8_t* dst, int bytes, const Op& op, const Rest& rest,
                      const Inputs*... inputs) {
  int x = 0;
  for (; x + 64 <= bytes; x += 64) {
    const Lanes g0 = op(load16<Lanes>(inputs + x)...);
    const Lanes g1 = op(load16<Lanes>(inputs + x + 16)...);
    const Lanes g2 = op(load16<Lanes>(inputs + x + 32)...);
    const Lanes g3 = op(load16<Lanes>(inputs + x + 48)...);
    store16(dst + x, g0);
    store16(dst + x + 16, g1);
    store16(dst + x + 32, g2);
    store16(dst + x + 48, g3);
  }
  for (; x + 16 <= bytes; x += 16) store16(dst + x, op(load16<Lanes>(inputs + x)...));
  if (x + 8 <= bytes) {
    store8(dst + x, op(load8<Lanes>(inputs + x)...));
    x += 8;
  }
  if (x < bytes) rest(x);
}

}  // namespace

// --- 8-bit samples -------------------------------------------------------------

void sign_neon(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
               RowAmounts amounts) {
  const uint8x16_t bias = vdupq_n_u8(0x80);
  vectorRow<uint8x16_t>(
      dst, width, [bias](uint8x16_t s) { return veorq_u8(s, bias); },
      [&](int x) { sign_scalar(dst + x, src + x, nullptr, nullptr, width - x, amounts); }, src);
}

// Both inputs moved to signed bytes (XOR 0x80), then a saturating subtraction.
void subtractAndSign_neon(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                          int width, RowAmounts amounts) {
  const uint8x16_t bias = vdupq_n_u8(0x80);
  vectorRow<uint8x16_t>(
      dst, width,
      [bias](uint8x16_t a, uint8x16_t b) {
        return vreinterpretq_u8_s8(vqsubq_s8(vreinterpretq_s8_u8(veorq_u8(a, bias)),
                                             vreinterpretq_s8_u8(veorq_u8(b, bias))));
      },
      [&](int x) {
        subtractAndSign_scalar(dst + x, first + x, second + x, nullptr, width - x, amounts);
      },
      first, second);
}

void shiftedMinimum_neon(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                         int width, RowAmounts amounts) {
  const uint8x16_t shift = vdupq_n_u8(uint8_t(amounts.first));
  vectorRow<uint8x16_t>(
      dst, width, [shift](uint8x16_t s, uint8x16_t l) { return vminq_u8(vqaddq_u8(s, shift), l); },
      [&](int x) {
        shiftedMinimum_scalar(dst + x, src + x, limit + x, nullptr, width - x, amounts);
      },
      src, limit);
}

void clamp_neon(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                int width, RowAmounts amounts) {
  const uint8x16_t up = vdupq_n_u8(uint8_t(amounts.first));
  const uint8x16_t down = vdupq_n_u8(uint8_t(amounts.second));
  vectorRow<uint8x16_t>(
      dst, width,
      [up, down](uint8x16_t s, uint8x16_t u, uint8x16_t l) {
        return vmaxq_u8(vminq_u8(s, vqaddq_u8(u, up)), vqsubq_u8(l, down));
      },
      [&](int x) { clamp_scalar(dst + x, src + x, upper + x, lower + x, width - x, amounts); }, src,
      upper, lower);
}

// The rounding halving add is (a + b + 1) >> 1 without overflow.
void simpleAverage_neon(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                        int width, RowAmounts amounts) {
  vectorRow<uint8x16_t>(
      dst, width, [](uint8x16_t a, uint8x16_t b) { return vrhaddq_u8(a, b); },
      [&](int x) {
        simpleAverage_scalar(dst + x, first + x, second + x, nullptr, width - x, amounts);
      },
      first, second);
}

// --- 9- to 16-bit samples (M = amounts.maximum, H = amounts.half) ----------------
// Any 16-bit input gives what the scalar form gives, samples above M too: sums
// saturate at 65535 (never below M) before they meet M, and differences are
// taken as two saturating subtractions, one of them zero.

void sign_16_neon(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
                  RowAmounts amounts) {
  const uint16x8_t half = vdupq_n_u16(amounts.half);
  vectorRow<uint16x8_t>(
      dst, 2 * width, [half](uint16x8_t s) { return veorq_u16(s, half); },
      [&](int x) { sign_16_scalar(dst + x, src + x, nullptr, nullptr, width - x / 2, amounts); },
      src);
}

// min(a - b, H - 1) when a >= b, else -min(b - a, H), taken modulo 2^16 and
// kept to B bits.
void subtractAndSign_16_neon(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                             const uint8_t*, int width, RowAmounts amounts) {
  const uint16x8_t half = vdupq_n_u16(amounts.half);
  const uint16x8_t belowHalf = vdupq_n_u16(uint16_t(amounts.half - 1));
  const uint16x8_t maximum = vdupq_n_u16(amounts.maximum);
  vectorRow<uint16x8_t>(
      dst, 2 * width,
      [=](uint16x8_t a, uint16x8_t b) {
        const uint16x8_t above = vminq_u16(vqsubq_u16(a, b), belowHalf);
        const uint16x8_t below = vminq_u16(vqsubq_u16(b, a), half);
        return vandq_u16(vsubq_u16(above, below), maximum);
      },
      [&](int x) {
        subtractAndSign_16_scalar(dst + x, first + x, second + x, nullptr, width - x / 2, amounts);
      },
      first, second);
}

void shiftedMinimum_16_neon(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                            int width, RowAmounts amounts) {
  const uint16x8_t shift = vdupq_n_u16(amounts.first);
  const uint16x8_t maximum = vdupq_n_u16(amounts.maximum);
  vectorRow<uint16x8_t>(
      dst, 2 * width,
      [shift, maximum](uint16x8_t s, uint16x8_t l) {
        return vminq_u16(vminq_u16(vqaddq_u16(s, shift), maximum), l);
      },
      [&](int x) {
        shiftedMinimum_16_scalar(dst + x, src + x, limit + x, nullptr, width - x / 2, amounts);
      },
      src, limit);
}

void clamp_16_neon(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                   int width, RowAmounts amounts) {
  const uint16x8_t up = vdupq_n_u16(amounts.first);
  const uint16x8_t down = vdupq_n_u16(amounts.second);
  const uint16x8_t maximum = vdupq_n_u16(amounts.maximum);
  vectorRow<uint16x8_t>(
      dst, 2 * width,
      [=](uint16x8_t s, uint16x8_t u, uint16x8_t l) {
        const uint16x8_t high = vminq_u16(vqaddq_u16(u, up), maximum);
        return vmaxq_u16(vminq_u16(s, high), vqsubq_u16(l, down));
      },
      [&](int x) {
        clamp_16_scalar(dst + x, src + x, upper + x, lower + x, width - x / 2, amounts);
      },
      src, upper, lower);
}

void simpleAverage_16_neon(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                           const uint8_t*, int width, RowAmounts amounts) {
  vectorRow<uint16x8_t>(
      dst, 2 * width, [](uint16x8_t a, uint16x8_t b) { return vrhaddq_u16(a, b); },
      [&](int x) {
        simpleAverage_16_scalar(dst + x, first + x, second + x, nullptr, width - x / 2, amounts);
      },
      first, second);
}

}  // namespace quorvant
