/*
 * Allocates a page-aligned block for one plane and puts the plane's start pageOffset bytes in. It
 * fills the whole block with seeded xorshift64 bytes.
 */
#include "bench/plane_buffer.h"

#include <cstring>
#include <new>

namespace quorvant::bench {

namespace {

// Rounds up to a multiple of 16: width 100 gives pitch 112.
int pitchFor(int rowWidth) { return (rowWidth + 15) & ~15; }

}  // namespace

PlaneBuffer::PlaneBuffer(int width, int rows, uint64_t seed, int pageOffset)
    : rowWidth(width), pitch(pitchFor(width)), height(rows) {
  const size_t planeBytes = size_t(pitch) * size_t(height);
  // Rounded up to whole 4096-byte pages, as aligned_alloc needs; offset 64 with 1120 plane bytes
  // gives 4096.
  const size_t size = (size_t(pageOffset) + planeBytes + 4095) & ~size_t(4095);
  bytes.reset(static_cast<uint8_t*>(std::aligned_alloc(4096, size > 0 ? size : 4096)));
  if (!bytes) throw std::bad_alloc();
  start = bytes.get() + pageOffset;
  fillRandom(bytes.get(), size, seed);
}

void fillRandom(uint8_t* bytes, size_t count, uint64_t seed) {
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(bytes + i, &state, 8);
  }
  for (; i < count; ++i) bytes[i] = uint8_t(state >> (8 * (i % 8)));
}

}  // namespace quorvant::bench
