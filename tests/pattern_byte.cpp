/*
 * Hashes seed, frame, column and row into one byte by multiplying, XORing and shifting, keeping
 * the top eight bits.
 */
#include "tests/pattern_byte.h"

namespace quorvant::test {

uint8_t patternByte(uint32_t seed, int n, int x, int y) {
  uint32_t h = seed * 0x9E3779B1u ^ uint32_t(n) * 0x85EBCA77u ^ uint32_t(x) * 0xC2B2AE3Du ^
               uint32_t(y) * 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return uint8_t(h >> 24);
}

}  // namespace quorvant::test
