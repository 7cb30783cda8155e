// SSE2 forms: 64 bytes per step in four 16-byte registers, then single
// registers; the row's last register, which may overlap the one before it,
// covers the rest (kernels/vector_row.h), so that no byte at or past the
// row's end is read or written. The 16-bit forms take the same bytes as 8
// samples per register; SSE2 has no unsigned 16-bit minimum or maximum, so
// they are made from saturating subtracts.
#include <emmintrin.h>

#include "kernels/row_forms.h"
#include "kernels/x86/x86_forms.h"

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

  static Vector spread8(int value) { return _mm_set1_epi8(char(value)); }
  static Vector spread16(int value) { return _mm_set1_epi16(short(value)); }
  static Vector bitXor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
  static Vector bitAnd(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector addSaturated8(Vector a, Vector b) { return _mm_adds_epu8(a, b); }
  static Vector addSaturated16(Vector a, Vector b) { return _mm_adds_epu16(a, b); }
  static Vector subtractSaturated8(Vector a, Vector b) { return _mm_subs_epu8(a, b); }
  static Vector subtractSaturated16(Vector a, Vector b) { return _mm_subs_epu16(a, b); }
  static Vector subtractSaturatedSigned8(Vector a, Vector b) { return _mm_subs_epi8(a, b); }
  static Vector subtractSaturatedSigned16(Vector a, Vector b) { return _mm_subs_epi16(a, b); }
  static Vector minimum8(Vector a, Vector b) { return _mm_min_epu8(a, b); }
  static Vector maximum8(Vector a, Vector b) { return _mm_max_epu8(a, b); }
  // Unsigned 16-bit minimum and maximum: a - (a - b saturated at 0) and
  // b + (a - b saturated at 0).
  static Vector minimum16(Vector a, Vector b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }
  static Vector maximum16(Vector a, Vector b) { return _mm_add_epi16(b, _mm_subs_epu16(a, b)); }
  static Vector minimumSigned16(Vector a, Vector b) { return _mm_min_epi16(a, b); }
  static Vector maximumSigned16(Vector a, Vector b) { return _mm_max_epi16(a, b); }
  static Vector average8(Vector a, Vector b) { return _mm_avg_epu8(a, b); }
  static Vector average16(Vector a, Vector b) { return _mm_avg_epu16(a, b); }
};

}  // namespace

constexpr RowForms kSse2Forms = rowForms({
    {Operation::sign, sign<Sse2>, sign_16<Sse2>},
    {Operation::subtractAndSign, subtractAndSign<Sse2>, subtractAndSign_16<Sse2>},
    {Operation::shiftedMinimum, shiftedMinimum<Sse2>, shiftedMinimum_16<Sse2>},
    {Operation::clamp, clamp<Sse2>, clamp_16<Sse2>},
    {Operation::simpleAverage, simpleAverage<Sse2>, simpleAverage_16<Sse2>},
});

}  // namespace quorvant
