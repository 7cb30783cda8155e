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
#include "kernels/x86/x86_forms.h"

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

  static Vector spread8(int value) { return _mm512_set1_epi8(char(value)); }
  static Vector spread16(int value) { return _mm512_set1_epi16(short(value)); }
  static Vector bitXor(Vector a, Vector b) { return _mm512_xor_si512(a, b); }
  static Vector bitAnd(Vector a, Vector b) { return _mm512_and_si512(a, b); }
  static Vector addSaturated8(Vector a, Vector b) { return _mm512_adds_epu8(a, b); }
  static Vector addSaturated16(Vector a, Vector b) { return _mm512_adds_epu16(a, b); }
  static Vector subtractSaturated8(Vector a, Vector b) { return _mm512_subs_epu8(a, b); }
  static Vector subtractSaturated16(Vector a, Vector b) { return _mm512_subs_epu16(a, b); }
  static Vector subtractSaturatedSigned8(Vector a, Vector b) { return _mm512_subs_epi8(a, b); }
  static Vector subtractSaturatedSigned16(Vector a, Vector b) { return _mm512_subs_epi16(a, b); }
  static Vector minimum8(Vector a, Vector b) { return _mm512_min_epu8(a, b); }
  static Vector maximum8(Vector a, Vector b) { return _mm512_max_epu8(a, b); }
  static Vector minimum16(Vector a, Vector b) { return _mm512_min_epu16(a, b); }
  static Vector maximum16(Vector a, Vector b) { return _mm512_max_epu16(a, b); }
  static Vector minimumSigned16(Vector a, Vector b) { return _mm512_min_epi16(a, b); }
  static Vector maximumSigned16(Vector a, Vector b) { return _mm512_max_epi16(a, b); }
  static Vector average8(Vector a, Vector b) { return _mm512_avg_epu8(a, b); }
  static Vector average16(Vector a, Vector b) { return _mm512_avg_epu16(a, b); }
};

}  // namespace

constexpr RowForms kAvx512Forms = rowForms({
    {Operation::sign, sign<Avx512>, sign_16<Avx512>},
    {Operation::subtractAndSign, subtractAndSign<Avx512>, subtractAndSign_16<Avx512>},
    {Operation::shiftedMinimum, shiftedMinimum<Avx512>, shiftedMinimum_16<Avx512>},
    {Operation::clamp, clamp<Avx512>, clamp_16<Avx512>},
    {Operation::simpleAverage, simpleAverage<Avx512>, simpleAverage_16<Avx512>},
});

}  // namespace quorvant
