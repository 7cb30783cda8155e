#include "bench/luma_operations.h"

namespace quorvant::bench {

namespace {

// Amounts of the benchmarked calls; the kernels take the same time for any.
constexpr uint8_t kShift = 20;
constexpr uint8_t kUpperMargin = 5;
constexpr uint8_t kLowerMargin = 5;

}  // namespace

const std::array<LumaOperation, 5>& lumaOperations() {
  static const std::array<LumaOperation, 5> operations = {{
      {"Sign",
       Operation::sign,
       1,
       OutputFrame::inPlace,
       {0, 0},
       [](const std::vector<PClip>& c) { return std::vector<AVSValue>{c[0]}; }},
      {"SubtractAndSign",
       Operation::subtractAndSign,
       2,
       OutputFrame::inPlace,
       {0, 0},
       [](const std::vector<PClip>& c) {
         return std::vector<AVSValue>{c[0], c[1]};
       }},
      {"ShiftedMinimum",
       Operation::shiftedMinimum,
       2,
       OutputFrame::inPlace,
       {kShift, 0},
       [](const std::vector<PClip>& c) {
         return std::vector<AVSValue>{c[0], int(kShift), c[1]};
       }},
      {"Clamp",
       Operation::clamp,
       3,
       OutputFrame::newFrame,
       {kUpperMargin, kLowerMargin},
       [](const std::vector<PClip>& c) {
         return std::vector<AVSValue>{c[0], c[1], c[2], int(kUpperMargin), int(kLowerMargin)};
       }},
      {"SimpleAverage",
       Operation::simpleAverage,
       2,
       OutputFrame::newFrame,
       {0, 0},
       [](const std::vector<PClip>& c) {
         return std::vector<AVSValue>{c[0], c[1]};
       }},
  }};
  return operations;
}

}  // namespace quorvant::bench
