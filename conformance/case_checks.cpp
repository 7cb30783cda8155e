/*
 * Builds the texts that name cases from a function's facts and its case values, and checks the
 * clip ids that a host logged against the order in which the facts say a filter fetches and
 * releases its clips. Each check goes through Report::check with a message built as Text. Ids
 * count from 1, so id - 1 indexes clipRoles.
 */
#include "conformance/case_checks.h"

namespace quorvant::test {

// Adds nothing for a function without integers, so the names of such cases end at their clips.
Text integersText(const FunctionFacts& f, const Integers& integers) {
  Text text;
  if (f.integerCount > 0) text << ", integers";
  for (int i = 0; i < f.integerCount; ++i) text << " " << integers.values[i];
  return text;
}

// Only the first three clips are carried over, and bits is fixed at 8 so that workedValueName
// leaves out the depth.
DepthWorkedValue atEightBits(const WorkedValue& v) {
  return DepthWorkedValue{8,          v.outer, v.function, {v.clips[0], v.clips[1], v.clips[2]},
                          v.integers, v.output};
}

Text workedValueName(const DepthWorkedValue& v, const FunctionFacts* f,
                     const FunctionFacts* outer) {
  Text name;
  // An outer function wraps the inner one, giving Unsign(SubtractAndSign). Without facts f, no
  // clips or integers are listed.
  if (outer) name << outer->name << "(";
  name << v.function << (outer ? ")" : "");
  if (v.bits != 8) name << " at " << v.bits << " bits";
  name << " of";
  for (int i = 0; f && i < f->clipCount; ++i) name << " " << v.clips[i];
  if (f) name << integersText(*f, v.integers).c_str();
  return name << " is " << v.output;
}

Text fetchOrderText(const FunctionFacts& f) {
  Text order;
  // Roles are listed in fetch order: fetchOrder[i] is the index of the clip fetched i-th.
  for (int i = 0; i < f.clipCount; ++i) order << (i ? ", " : "") << f.clipRoles[f.fetchOrder[i]];
  return order;
}

int alignedWidth(int width, int pitch) {
  // Adding 15 and clearing the low four bits turns 130 into 144. A pitch of 144 holds that width,
  // while a pitch of 136 keeps the rows at 130.
  const int rounded = (width + 15) & ~15;
  return rounded <= pitch ? rounded : width;
}

void checkFetchOrder(Report& report, const FunctionFacts& f, const int* ids, int count) {
  report.check(count == f.clipCount, Text()
                                         << count << " fetches for " << f.clipCount << " clip(s)");
  // Only as many entries as both lists have are compared, so a count mismatch is reported once,
  // above, and neither list is read past its end.
  for (int i = 0; i < f.clipCount && i < count; ++i) {
    const int expected = f.fetchOrder[i];
    const int actual = ids[i] - 1;
    report.check(actual == expected, Text() << "fetch " << i << " was the " << f.clipRoles[actual]
                                            << " clip's, expected the " << f.clipRoles[expected]
                                            << " clip's");
  }
}

void checkReleaseOrder(Report& report, const FunctionFacts& f, const int* ids, int count) {
  report.check(count == f.clipCount,
               Text() << count << " of " << f.clipCount << " clips released by the filter");
  for (int i = 0; i < f.clipCount && i < count; ++i) {
    // Every release but the last is expected in descending id, from clipCount down to 2, and the
    // last is id 1. With three clips that is 3, 2, 1; with one clip it is just 1.
    const int expectedId = i + 1 < f.clipCount ? f.clipCount - i : 1;
    report.check(ids[i] == expectedId, Text() << "release " << i << " was the "
                                              << f.clipRoles[ids[i] - 1] << " clip, expected the "
                                              << f.clipRoles[expectedId - 1] << " clip");
  }
}

}  // namespace quorvant::test
