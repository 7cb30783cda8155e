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
#include "kernels/x86/x86_forms.h"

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

  static Vector spread8(int value) { return _mm_set1_pi8(char(value)); }
  static Vector bitXor(Vector a, Vector b) { return _mm_xor_si64(a, b); }
  static Vector addSaturated8(Vector a, Vector b) { return _mm_adds_pu8(a, b); }
  static Vector subtractSaturated8(Vector a, Vector b) { return _mm_subs_pu8(a, b); }
  static Vector subtractSaturatedSigned8(Vector a, Vector b) { return _mm_subs_pi8(a, b); }
  static Vector minimum8(Vector a, Vector b) { return _mm_min_pu8(a, b); }
  static Vector maximum8(Vector a, Vector b) { return _mm_max_pu8(a, b); }
  static Vector average8(Vector a, Vector b) { return _mm_avg_pu8(a, b); }
};

}  // namespace

constexpr RowForms kMmxForms = rowForms({
    {Operation::sign, sign<Mmx>, nullptr},
    {Operation::subtractAndSign, subtractAndSign<Mmx>, nullptr},
    {Operation::shiftedMinimum, shiftedMinimum<Mmx>, nullptr},
    {Operation::clamp, clamp<Mmx>, nullptr},
    {Operation::simpleAverage, simpleAverage<Mmx>, nullptr},
});

}  // namespace quorvant
