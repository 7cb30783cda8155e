// MMX forms, for 32-bit x86: 32 bytes per step in four 8-byte registers,
// then single registers; the row's last register, which may overlap the one
// before it, covers the rest (kernels/vector_row.h), so that no byte at or
// past the width is read or written. The 64-bit multimedia registers share
// their state with the floating-point unit, so every form clears it (emms)
// after its last step, before returning.
// Besides plain MMX they use the integer-SSE additions to the same registers
// (pminub, pmaxub, pavgb), which this set requires of the processor; this
// file is compiled with them.
#include <mmintrin.h>
#include <xmmintrin.h>

#include "kernels/row_forms.h"
#include "kernels/vector_row.h"

namespace quorvant {
namespace {

// Eight bytes at any address (MMX loads and stores need no alignment).
struct __attribute__((packed, may_alias)) Unaligned64 {
  __m64 value;
};

struct Mmx {
  using Vector = __m64;
  static constexpr int kBytes = 8;
  static constexpr bool kAlignedStores = false;
  static constexpr bool kMaskedParts = false;
  // One movq each way. Without SSE2 the compiler splits a plain 64-bit load
  // or store into two 32-bit ones bounced through the stack; these keep the
  // bytes in the multimedia registers.
  static Vector load(const uint8_t* p) {
    __m64 v;
    __asm__("movq %1, %0" : "=y"(v) : "m"(*reinterpret_cast<const Unaligned64*>(p)));
    return v;
  }
  static void store(uint8_t* p, Vector v) {
    __asm__("movq %1, %0" : "=m"(*reinterpret_cast<Unaligned64*>(p)) : "y"(v));
  }
  static void finish() { _mm_empty(); }
};

inline __m64 spread(uint8_t byte) { return _mm_set1_pi8(char(byte)); }

// out = src XOR 0x80, 8 bytes per pxor.
void sign_mmx(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
              RowAmounts) {
  const __m64 bias = spread(0x80);
  vectorRow<Mmx, 1>(
      dst, width, [bias](__m64 s) { return _mm_xor_si64(s, bias); }, src);
}

// out = saturating((first - 128) - (second - 128)) on signed bytes.
void subtractAndSign_mmx(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                         int width, RowAmounts) {
  const __m64 bias = spread(0x80);
  vectorRow<Mmx, 1>(
      dst, width,
      [bias](__m64 a, __m64 b) {
        return _mm_subs_pi8(_mm_xor_si64(a, bias), _mm_xor_si64(b, bias));
      },
      first, second);
}

// out = min(saturating(src + shift), limit).
void shiftedMinimum_mmx(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                        int width, RowAmounts amounts) {
  const __m64 amount = spread(uint8_t(amounts.first));
  vectorRow<Mmx, 1>(
      dst, width, [amount](__m64 s, __m64 l) { return _mm_min_pu8(_mm_adds_pu8(s, amount), l); },
      src, limit);
}

// out = max(min(src, saturating(upper + upperMargin)), saturating(lower - lowerMargin)).
void clamp_mmx(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
               int width, RowAmounts amounts) {
  const __m64 up = spread(uint8_t(amounts.first));
  const __m64 down = spread(uint8_t(amounts.second));
  vectorRow<Mmx, 1>(
      dst, width,
      [up, down](__m64 s, __m64 u, __m64 l) {
        return _mm_max_pu8(_mm_min_pu8(s, _mm_adds_pu8(u, up)), _mm_subs_pu8(l, down));
      },
      src, upper, lower);
}

// out = (first + second + 1) >> 1, 8 bytes per pavgb.
void simpleAverage_mmx(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                       int width, RowAmounts) {
  vectorRow<Mmx, 1>(
      dst, width, [](__m64 a, __m64 b) { return _mm_avg_pu8(a, b); }, first, second);
}

}  // namespace

constexpr RowForms kMmxForms = rowForms({
    {Operation::sign, sign_mmx, nullptr},
    {Operation::subtractAndSign, subtractAndSign_mmx, nullptr},
    {Operation::shiftedMinimum, shiftedMinimum_mmx, nullptr},
    {Operation::clamp, clamp_mmx, nullptr},
    {Operation::simpleAverage, simpleAverage_mmx, nullptr},
});

}  // namespace quorvant
