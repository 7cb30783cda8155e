// NEON (Advanced SIMD) forms, for every aarch64 processor: 64 bytes per step
// in four 16-byte registers, then single registers; the row's last
// register, which may overlap the one before it, covers the rest
// (kernels/vector_row.h), so that no byte at or past the row's end is read
// or written. The 16-bit forms take eight samples per register, loaded as
// bytes (any address) and read little-endian.
#include <arm_neon.h>

#include "kernels/row_forms.h"
#include "kernels/vector_row.h"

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

// A register of Lanes (bytes, or 16-bit samples).
template <class Lanes>
struct Neon {
  using Vector = Lanes;
  static constexpr int kBytes = 16;
  static constexpr bool kAlignedStores = false;
  static constexpr bool kMaskedParts = false;
  static Vector load(const uint8_t* p) { return asLanes<Lanes>(vld1q_u8(p)); }
  static void store(uint8_t* p, Vector v) { vst1q_u8(p, asBytes(v)); }
  static void finish() {}
};

// --- 8-bit samples -------------------------------------------------------------

void sign_neon(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
               RowAmounts) {
  const uint8x16_t bias = vdupq_n_u8(0x80);
  vectorRow<Neon<uint8x16_t>, 1>(
      dst, width, [bias](uint8x16_t s) { return veorq_u8(s, bias); }, src);
}

// Both inputs moved to signed bytes (XOR 0x80), then a saturating subtraction.
void subtractAndSign_neon(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                          int width, RowAmounts) {
  const uint8x16_t bias = vdupq_n_u8(0x80);
  vectorRow<Neon<uint8x16_t>, 1>(
      dst, width,
      [bias](uint8x16_t a, uint8x16_t b) {
        return vreinterpretq_u8_s8(vqsubq_s8(vreinterpretq_s8_u8(veorq_u8(a, bias)),
                                             vreinterpretq_s8_u8(veorq_u8(b, bias))));
      },
      first, second);
}

void shiftedMinimum_neon(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                         int width, RowAmounts amounts) {
  const uint8x16_t shift = vdupq_n_u8(uint8_t(amounts.first));
  vectorRow<Neon<uint8x16_t>, 1>(
      dst, width, [shift](uint8x16_t s, uint8x16_t l) { return vminq_u8(vqaddq_u8(s, shift), l); },
      src, limit);
}

void clamp_neon(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                int width, RowAmounts amounts) {
  const uint8x16_t up = vdupq_n_u8(uint8_t(amounts.first));
  const uint8x16_t down = vdupq_n_u8(uint8_t(amounts.second));
  vectorRow<Neon<uint8x16_t>, 1>(
      dst, width,
      [up, down](uint8x16_t s, uint8x16_t u, uint8x16_t l) {
        return vmaxq_u8(vminq_u8(s, vqaddq_u8(u, up)), vqsubq_u8(l, down));
      },
      src, upper, lower);
}

// The rounding halving add is (a + b + 1) >> 1 without overflow.
void simpleAverage_neon(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                        int width, RowAmounts) {
  vectorRow<Neon<uint8x16_t>, 1>(
      dst, width, [](uint8x16_t a, uint8x16_t b) { return vrhaddq_u8(a, b); }, first, second);
}

// --- 9- to 16-bit samples (M = amounts.maximum, H = amounts.half) ----------------
// Any 16-bit input gives what the scalar form gives, samples above M too: sums
// saturate at 65535 (never below M) before they meet M, and differences are
// taken as two saturating subtractions, one of them zero.

void sign_16_neon(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
                  RowAmounts amounts) {
  const uint16x8_t half = vdupq_n_u16(amounts.half);
  vectorRow<Neon<uint16x8_t>, 2>(
      dst, width, [half](uint16x8_t s) { return veorq_u16(s, half); }, src);
}

// min(a - b, H - 1) when a >= b, else -min(b - a, H), taken modulo 2^16 and
// kept to B bits.
void subtractAndSign_16_neon(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                             const uint8_t*, int width, RowAmounts amounts) {
  const uint16x8_t half = vdupq_n_u16(amounts.half);
  const uint16x8_t belowHalf = vdupq_n_u16(uint16_t(amounts.half - 1));
  const uint16x8_t maximum = vdupq_n_u16(amounts.maximum);
  vectorRow<Neon<uint16x8_t>, 2>(
      dst, width,
      [=](uint16x8_t a, uint16x8_t b) {
        const uint16x8_t above = vminq_u16(vqsubq_u16(a, b), belowHalf);
        const uint16x8_t below = vminq_u16(vqsubq_u16(b, a), half);
        return vandq_u16(vsubq_u16(above, below), maximum);
      },
      first, second);
}

void shiftedMinimum_16_neon(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                            int width, RowAmounts amounts) {
  const uint16x8_t shift = vdupq_n_u16(amounts.first);
  const uint16x8_t maximum = vdupq_n_u16(amounts.maximum);
  vectorRow<Neon<uint16x8_t>, 2>(
      dst, width,
      [shift, maximum](uint16x8_t s, uint16x8_t l) {
        return vminq_u16(vminq_u16(vqaddq_u16(s, shift), maximum), l);
      },
      src, limit);
}

void clamp_16_neon(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                   int width, RowAmounts amounts) {
  const uint16x8_t up = vdupq_n_u16(amounts.first);
  const uint16x8_t down = vdupq_n_u16(amounts.second);
  const uint16x8_t maximum = vdupq_n_u16(amounts.maximum);
  vectorRow<Neon<uint16x8_t>, 2>(
      dst, width,
      [=](uint16x8_t s, uint16x8_t u, uint16x8_t l) {
        const uint16x8_t high = vminq_u16(vqaddq_u16(u, up), maximum);
        return vmaxq_u16(vminq_u16(s, high), vqsubq_u16(l, down));
      },
      src, upper, lower);
}

void simpleAverage_16_neon(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                           const uint8_t*, int width, RowAmounts) {
  vectorRow<Neon<uint16x8_t>, 2>(
      dst, width, [](uint16x8_t a, uint16x8_t b) { return vrhaddq_u16(a, b); }, first, second);
}

}  // namespace

constexpr RowForms kNeonForms = rowForms({
    {Operation::sign, sign_neon, sign_16_neon},
    {Operation::subtractAndSign, subtractAndSign_neon, subtractAndSign_16_neon},
    {Operation::shiftedMinimum, shiftedMinimum_neon, shiftedMinimum_16_neon},
    {Operation::clamp, clamp_neon, clamp_16_neon},
    {Operation::simpleAverage, simpleAverage_neon, simpleAverage_16_neon},
});

}  // namespace quorvant
