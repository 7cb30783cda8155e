// The tests' deterministic pattern of bytes, shared by the tests of every
// host entry (and built for Windows with the VapourSynth tests).
#ifndef QUORVANT_TESTS_PATTERN_BYTE_H
#define QUORVANT_TESTS_PATTERN_BYTE_H

#include <cstdint>

namespace quorvant::test {

// A byte of a deterministic pattern that takes every value: clip seed, frame
// n, column x (the padding past the row width included), row y.
uint8_t patternByte(uint32_t seed, int n, int x, int y);

}  // namespace quorvant::test

#endif  // QUORVANT_TESTS_PATTERN_BYTE_H
