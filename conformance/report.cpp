/*
 * Text appends strings and decimal numbers into a fixed buffer and silently drops whatever goes
 * past its capacity. Report tracks one case at a time between beginCase and endCase, prints only
 * the first few failing checks of a case while still counting the rest, and files the case as
 * passed or failed when it ends.
 */
#include "conformance/report.h"

#include "base/c_runtime.h"

namespace quorvant::test {

Text& Text::operator<<(const char* piece) {
  while (*piece && length < kCapacity - 1) text[length++] = *piece++;
  text[length] = '\0';
  return *this;
}

Text& Text::operator<<(long value) {
  char digits[24];
  int count = 0;
  const bool negative = value < 0;
  // Negating through unsigned long gives the magnitude even of the most negative long, which has
  // no positive long to hold it.
  unsigned long magnitude =
      negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  // Digits come out least significant first, so -305 collects '5', '0', '3', '-' and is reversed
  // before being appended.
  do {
    digits[count++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[count++] = '-';
  char reversed[24];
  for (int i = 0; i < count; ++i) reversed[i] = digits[count - 1 - i];
  reversed[count] = '\0';
  return *this << reversed;
}

void Report::beginCase(const Text& name) {
  caseName = name;
  failuresInCase = 0;
}

bool Report::check(bool holds, const Text& what) {
  if (holds) return true;
  if (failuresInCase < kFailuresShownPerCase) {
    printf("FAIL %s: %s\n", caseName.c_str(), what.c_str());
    flushOutput();
  }
  ++failuresInCase;
  return false;
}

bool Report::checkBytes(const uint8_t* expected, const uint8_t* actual, size_t size, int pitch,
                        const char* what) {
  for (size_t i = 0; i < size; ++i) {
    if (expected[i] != actual[i]) {
      // With no positive pitch the whole offset is reported as the column of row 0.
      const long row = pitch > 0 ? long(i) / pitch : 0;
      const long column = pitch > 0 ? long(i) % pitch : long(i);
      return check(false, Text() << what << ": row " << row << " column " << column << " holds "
                                 << int(actual[i]) << ", expected " << int(expected[i]));
    }
  }
  return true;
}

void Report::endCase() {
  if (failuresInCase == 0) {
    ++passedCases;
  } else {
    ++failedCases;
  }
}

void Report::printSummary() const {
  printf("%d passed, %d failed\n", passedCases, failedCases);
  flushOutput();
}

}  // namespace quorvant::test
