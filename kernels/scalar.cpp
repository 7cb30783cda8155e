// Scalar forms: the reference for every vector form, one sample per step,
// of every operation. The 16-bit forms read and write each sample as two
// bytes, little-endian, at any address.
#include "kernels/row_forms.h"

namespace quorvant {
namespace {

inline int sampleAt(const uint8_t* row, int x) { return row[2 * x] | row[2 * x + 1] << 8; }

inline void setSample(uint8_t* row, int x, int value) {
  row[2 * x] = uint8_t(value);
  row[2 * x + 1] = uint8_t(value >> 8);
}

inline int smaller(int a, int b) { return a < b ? a : b; }
inline int larger(int a, int b) { return a > b ? a : b; }

// --- 8-bit samples -------------------------------------------------------------

// out = src XOR 0x80: offset-128 form to signed bytes and back.
void sign_scalar(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
                 RowAmounts) {
  for (int x = 0; x < width; ++x) dst[x] = uint8_t(src[x] ^ 0x80);
}

// out = clamp(first - second, -128, 127) as a two's-complement byte.
void subtractAndSign_scalar(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                            const uint8_t*, int width, RowAmounts) {
  for (int x = 0; x < width; ++x) {
    int d = int(first[x]) - int(second[x]);
    d = d < -128 ? -128 : (d > 127 ? 127 : d);
    dst[x] = uint8_t(d);
  }
}

// out = min(src + shift, limit), the sum taken without wrap-around.
void shiftedMinimum_scalar(uint8_t* dst, const uint8_t* src, const uint8_t* limit, const uint8_t*,
                           int width, RowAmounts amounts) {
  const int shift = amounts.first;
  for (int x = 0; x < width; ++x) {
    const int raised = int(src[x]) + shift;
    dst[x] = raised < limit[x] ? uint8_t(raised) : limit[x];
  }
}

// out = max(min(src, min(upper + upperMargin, 255)), max(lower - lowerMargin, 0)).
void clamp_scalar(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                  int width, RowAmounts amounts) {
  const int upperMargin = amounts.first;
  const int lowerMargin = amounts.second;
  for (int x = 0; x < width; ++x) {
    const int high = upper[x] + upperMargin > 255 ? 255 : upper[x] + upperMargin;
    const int low = lower[x] - lowerMargin < 0 ? 0 : lower[x] - lowerMargin;
    const int capped = src[x] < high ? src[x] : high;
    dst[x] = uint8_t(capped > low ? capped : low);
  }
}

// out = (first + second + 1) >> 1: the average, an exact half rounded up.
void simpleAverage_scalar(uint8_t* dst, const uint8_t* first, const uint8_t* second, const uint8_t*,
                          int width, RowAmounts) {
  for (int x = 0; x < width; ++x) dst[x] = uint8_t((first[x] + second[x] + 1) >> 1);
}

// --- 9- to 16-bit samples (M = amounts.maximum, H = amounts.half) ----------------

// out = src XOR H.
void sign_16_scalar(uint8_t* dst, const uint8_t* src, const uint8_t*, const uint8_t*, int width,
                    RowAmounts amounts) {
  for (int x = 0; x < width; ++x) setSample(dst, x, sampleAt(src, x) ^ amounts.half);
}

// out = clamp(first - second, -H, H - 1) as a B-bit two's-complement value.
void subtractAndSign_16_scalar(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                               const uint8_t*, int width, RowAmounts amounts) {
  const int half = amounts.half;
  for (int x = 0; x < width; ++x) {
    const int d = larger(-half, smaller(sampleAt(first, x) - sampleAt(second, x), half - 1));
    setSample(dst, x, d & amounts.maximum);
  }
}

// out = min(min(src + shift, M), limit).
void shiftedMinimum_16_scalar(uint8_t* dst, const uint8_t* src, const uint8_t* limit,
                              const uint8_t*, int width, RowAmounts amounts) {
  for (int x = 0; x < width; ++x) {
    const int raised = smaller(sampleAt(src, x) + amounts.first, amounts.maximum);
    setSample(dst, x, smaller(raised, sampleAt(limit, x)));
  }
}

// out = max(min(src, min(upper + upperMargin, M)), max(lower - lowerMargin, 0)).
void clamp_16_scalar(uint8_t* dst, const uint8_t* src, const uint8_t* upper, const uint8_t* lower,
                     int width, RowAmounts amounts) {
  for (int x = 0; x < width; ++x) {
    const int high = smaller(sampleAt(upper, x) + amounts.first, amounts.maximum);
    const int low = larger(sampleAt(lower, x) - amounts.second, 0);
    setSample(dst, x, larger(smaller(sampleAt(src, x), high), low));
  }
}

// out = (first + second + 1) >> 1.
void simpleAverage_16_scalar(uint8_t* dst, const uint8_t* first, const uint8_t* second,
                             const uint8_t*, int width, RowAmounts) {
  for (int x = 0; x < width; ++x) {
    setSample(dst, x, (sampleAt(first, x) + sampleAt(second, x) + 1) >> 1);
  }
}

}  // namespace

// Every operation must have both: the list of operations names them all.
#define QUORVANT_SCALAR_FORMS(name) {Operation::name, name##_scalar, name##_16_scalar},
constexpr RowForms kScalarForms = rowForms({QUORVANT_OPERATIONS(QUORVANT_SCALAR_FORMS)});
#undef QUORVANT_SCALAR_FORMS

}  // namespace quorvant
