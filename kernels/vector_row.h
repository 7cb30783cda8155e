// The row loop of every vector form, written once for every register width:
// whole registers four at a time, then one at a time, and the row's ends
// (the samples before the first aligned store, where the register asks for
// aligned stores, and those after the last whole register) in one of two
// ways, neither touching a byte outside the row:
//  - with masked loads and stores, where the register has them;
//  - else by the row's first and last whole registers, each computed before
//    anything is stored and stored after the registers between them: they
//    cover the ends, and where they overlap those registers they store the
//    same values, from the same inputs. A row narrower than one register
//    goes through a buffer of one register.
// A form gives the operation on registers and its inputs; every input is
// read before its output is written over it, so the output may be the first
// input.
//
// A Register offers:
//   Vector               the register type
//   kBytes               the bytes of one register
//   kAlignedStores       whether whole stores start at a kBytes boundary of
//                        the output (then also storeAligned(p, v))
//   kMaskedParts         whether it has loadFirst(p, n) and storeFirst(p, n,
//                        v), which touch the first n bytes (0 < n < kBytes)
//                        alone
//   load(p), store(p, v) kBytes at any address
//   finish()             after the row's last step
//
// Only the instruction-set files include this header, and everything in it
// sits in an anonymous namespace: each of them gets its own copy, compiled
// for its own instruction set, which is never merged with another's.
#ifndef QUORVANT_KERNELS_VECTOR_ROW_H
#define QUORVANT_KERNELS_VECTOR_ROW_H

#include <stddef.h>
#include <stdint.h>

namespace quorvant {
namespace {

// Copies the first n bytes (n < 2 * kChunk) in chunks of fixed size,
// largest first, so that each chunk is one move.
template <int kChunk>
inline void copyFirst(uint8_t* to, const uint8_t* from, int n) {
  if (n & kChunk) {
    __builtin_memcpy(to, from, kChunk);
    to += kChunk;
    from += kChunk;
  }
  if constexpr (kChunk > 1) copyFirst<kChunk / 2>(to, from, n);
}

template <class Register, bool kAligned>
inline void storeWhole(uint8_t* p, typename Register::Vector v) {
  if constexpr (kAligned) {
    Register::storeAligned(p, v);
  } else {
    Register::store(p, v);
  }
}

// Applies op to whole registers of samples from sample x on, while they fit
// before `width`, and returns the sample after the last.
template <class Register, int kSampleBytes, bool kAligned, class Op, class... Inputs>
inline int wholeRegisters(uint8_t* dst, int x, int width, const Op& op, const Inputs*... inputs) {
  constexpr int kPerRegister = Register::kBytes / kSampleBytes;
  constexpr size_t kBytes = Register::kBytes;
  for (; width - x >= 4 * kPerRegister; x += 4 * kPerRegister) {
    const size_t at = size_t(x) * kSampleBytes;
    const typename Register::Vector g0 = op(Register::load(inputs + at)...);
    const typename Register::Vector g1 = op(Register::load(inputs + at + kBytes)...);
    const typename Register::Vector g2 = op(Register::load(inputs + at + 2 * kBytes)...);
    const typename Register::Vector g3 = op(Register::load(inputs + at + 3 * kBytes)...);
    storeWhole<Register, kAligned>(dst + at, g0);
    storeWhole<Register, kAligned>(dst + at + kBytes, g1);
    storeWhole<Register, kAligned>(dst + at + 2 * kBytes, g2);
    storeWhole<Register, kAligned>(dst + at + 3 * kBytes, g3);
  }
  for (; width - x >= kPerRegister; x += kPerRegister) {
    const size_t at = size_t(x) * kSampleBytes;
    storeWhole<Register, kAligned>(dst + at, op(Register::load(inputs + at)...));
  }
  return x;
}

// Samples before the output's first register boundary, from which whole
// stores are aligned; -1 where they are not: the register asks for no
// aligned stores, or the output does not start on a sample (a 16-bit output
// at an odd address has no sample on a boundary).
template <class Register, int kSampleBytes>
inline int samplesToBoundary(const uint8_t* dst) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(dst);
  if (!Register::kAlignedStores || address % kSampleBytes != 0) return -1;
  return int((-address & (Register::kBytes - 1)) / kSampleBytes);
}

// Applies op to the n samples from sample x (fewer than a register holds)
// by masked loads and stores.
template <class Register, int kSampleBytes, class Op, class... Inputs>
inline void maskedPart(uint8_t* dst, int x, int n, const Op& op, const Inputs*... inputs) {
  const size_t at = size_t(x) * kSampleBytes;
  const int bytes = n * kSampleBytes;
  Register::storeFirst(dst + at, bytes, op(Register::loadFirst(inputs + at, bytes)...));
}

// The n bytes at p (fewer than a register holds) in a register, the rest
// zero, through a buffer.
template <class Register>
inline typename Register::Vector loadThroughBuffer(const uint8_t* p, int n) {
  uint8_t buffer[Register::kBytes] = {};
  copyFirst<Register::kBytes / 2>(buffer, p, n);
  return Register::load(buffer);
}

// The row's ends by masked loads and stores.
template <class Register, int kSampleBytes, class Op, class... Inputs>
inline void rowWithMaskedEnds(uint8_t* dst, int width, const Op& op, const Inputs*... inputs) {
  const int toBoundary = samplesToBoundary<Register, kSampleBytes>(dst);
  int x;
  if (toBoundary >= 0) {
    x = toBoundary < width ? toBoundary : width;
    if (x > 0) maskedPart<Register, kSampleBytes>(dst, 0, x, op, inputs...);
    x = wholeRegisters<Register, kSampleBytes, Register::kAlignedStores>(dst, x, width, op,
                                                                         inputs...);
  } else {
    x = wholeRegisters<Register, kSampleBytes, false>(dst, 0, width, op, inputs...);
  }
  if (x < width) maskedPart<Register, kSampleBytes>(dst, x, width - x, op, inputs...);
}

// The row's ends by its first and last whole registers, both computed before
// anything is stored.
template <class Register, int kSampleBytes, class Op, class... Inputs>
inline void rowWithOverlappingEnds(uint8_t* dst, int width, const Op& op, const Inputs*... inputs) {
  using Vector = typename Register::Vector;
  constexpr int kPerRegister = Register::kBytes / kSampleBytes;
  if (width < kPerRegister) {
    if (width <= 0) return;
    const int bytes = width * kSampleBytes;
    uint8_t buffer[Register::kBytes];
    Register::store(buffer, op(loadThroughBuffer<Register>(inputs, bytes)...));
    copyFirst<Register::kBytes / 2>(dst, buffer, bytes);
    return;
  }
  const size_t lastAt = size_t(width - kPerRegister) * kSampleBytes;
  const Vector last = op(Register::load(inputs + lastAt)...);
  int x;
  if constexpr (Register::kAlignedStores) {
    const int toBoundary = samplesToBoundary<Register, kSampleBytes>(dst);
    if (toBoundary >= 0) {
      Vector first{};
      if (toBoundary > 0) first = op(Register::load(inputs)...);
      x = wholeRegisters<Register, kSampleBytes, true>(dst, toBoundary, width, op, inputs...);
      if (toBoundary > 0) Register::store(dst, first);
    } else {
      x = wholeRegisters<Register, kSampleBytes, false>(dst, 0, width, op, inputs...);
    }
  } else {
    x = wholeRegisters<Register, kSampleBytes, false>(dst, 0, width, op, inputs...);
  }
  if (x < width) Register::store(dst + lastAt, last);
}

// Applies op, which takes one register of each input and gives the output's,
// to samples [0, width) of kSampleBytes bytes each.
template <class Register, int kSampleBytes, class Op, class... Inputs>
inline void vectorRow(uint8_t* dst, int width, const Op& op, const Inputs*... inputs) {
  if constexpr (Register::kMaskedParts) {
    rowWithMaskedEnds<Register, kSampleBytes>(dst, width, op, inputs...);
  } else {
    rowWithOverlappingEnds<Register, kSampleBytes>(dst, width, op, inputs...);
  }
  Register::finish();
}

}  // namespace
}  // namespace quorvant

#endif  // QUORVANT_KERNELS_VECTOR_ROW_H
