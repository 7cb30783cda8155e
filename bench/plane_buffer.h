// A plane laid out as the host lays out a luma plane: rows of a given width,
// pitch rounded up to 16, filled with pseudo-random bytes so that no kernel
// sees only one value. Its start sits `pageOffset` bytes (a multiple of 64)
// past a 4096-byte boundary, so that the benchmarks choose where planes sit
// relative to each other modulo 4096 instead of leaving it to the allocator.
#ifndef QUORVANT_BENCH_PLANE_BUFFER_H
#define QUORVANT_BENCH_PLANE_BUFFER_H

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "filters/plane_view.h"

namespace quorvant::bench {

class PlaneBuffer {
 public:
  PlaneBuffer(int rowWidth, int height, uint64_t seed, int pageOffset);

  PlaneView view() const { return PlaneView{start, pitch, rowWidth, height}; }
  MutablePlaneView mutableView() { return MutablePlaneView{start, pitch, rowWidth, height}; }

  const int rowWidth;
  const int pitch;
  const int height;

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> bytes;
  uint8_t* start;
};

// Writes pseudo-random bytes (xorshift64, from seed) over `count` bytes.
void fillRandom(uint8_t* bytes, size_t count, uint64_t seed);

}  // namespace quorvant::bench

#endif  // QUORVANT_BENCH_PLANE_BUFFER_H
