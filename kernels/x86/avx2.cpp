// AVX2 forms: from the output's first 32-byte boundary, 128 bytes per step
// in four 32-byte registers, then single registers, every store aligned;
// the row's first and last registers, unaligned and overlapping those,
// cover the bytes before the boundary and after the last whole register
// (kernels/vector_row.h). A 16-bit output at an odd address has no sample
// on a boundary: its stores are all unaligned.
#include <immintrin.h>

#include "kernels/row_forms.h"
#include "kernels/x86/x86_forms.h"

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

  static Vector spread8(int value) { return _mm256_set1_epi8(char(value)); }
  static Vector spread16(int value) { return _mm256_set1_epi16(short(value)); }
  static Vector bitXor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
  static Vector bitAnd(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector addSaturated8(Vector a, Vector b) { return _mm256_adds_epu8(a, b); }
  static Vector addSaturated16(Vector a, Vector b) { return _mm256_adds_epu16(a, b); }
  static Vector subtractSaturated8(Vector a, Vector b) { return _mm256_subs_epu8(a, b); }
  static Vector subtractSaturated16(Vector a, Vector b) { return _mm256_subs_epu16(a, b); }
  static Vector subtractSaturatedSigned8(Vector a, Vector b) { return _mm256_subs_epi8(a, b); }
  static Vector subtractSaturatedSigned16(Vector a, Vector b) { return _mm256_subs_epi16(a, b); }
  static Vector minimum8(Vector a, Vector b) { return _mm256_min_epu8(a, b); }
  static Vector maximum8(Vector a, Vector b) { return _mm256_max_epu8(a, b); }
  static Vector minimum16(Vector a, Vector b) { return _mm256_min_epu16(a, b); }
  static Vector maximum16(Vector a, Vector b) { return _mm256_max_epu16(a, b); }
  static Vector minimumSigned16(Vector a, Vector b) { return _mm256_min_epi16(a, b); }
  static Vector maximumSigned16(Vector a, Vector b) { return _mm256_max_epi16(a, b); }
  static Vector average8(Vector a, Vector b) { return _mm256_avg_epu8(a, b); }
  static Vector average16(Vector a, Vector b) { return _mm256_avg_epu16(a, b); }
};

}  // namespace

constexpr RowForms kAvx2Forms = rowForms({
    {Operation::sign, sign<Avx2>, sign_16<Avx2>},
    {Operation::subtractAndSign, subtractAndSign<Avx2>, subtractAndSign_16<Avx2>},
    {Operation::shiftedMinimum, shiftedMinimum<Avx2>, shiftedMinimum_16<Avx2>},
    {Operation::clamp, clamp<Avx2>, clamp_16<Avx2>},
    {Operation::simpleAverage, simpleAverage<Avx2>, simpleAverage_16<Avx2>},
});

}  // namespace quorvant
