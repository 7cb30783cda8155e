// A message put together from pieces in a fixed buffer, cut short when it
// does not fit, never overrun. The freestanding Windows builds have no
// formatting from the C library, and hosts copy the texts they are given.
#ifndef QUORVANT_BASE_MESSAGE_TEXT_H
#define QUORVANT_BASE_MESSAGE_TEXT_H

#include <stddef.h>

namespace quorvant {

template <size_t Capacity>
class MessageText {
 public:
  MessageText& operator<<(const char* text) {
    while (*text && length + 1 < Capacity) buffer[length++] = *text++;
    buffer[length] = '\0';
    return *this;
  }
  MessageText& operator<<(long long value) {
    char digits[24];
    int count = 0;
    // Negated digit by digit, so that the lowest value needs no positive twin.
    const bool negative = value < 0;
    do {
      const int digit = int(value % 10);
      digits[count++] = char('0' + (negative ? -digit : digit));
      value /= 10;
    } while (value != 0);
    if (negative) digits[count++] = '-';
    char text[sizeof digits + 1];
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    text[count] = '\0';
    return *this << static_cast<const char*>(text);
  }
  MessageText& operator<<(int value) { return *this << static_cast<long long>(value); }

  const char* text() const { return buffer; }
  size_t size() const { return length; }

 private:
  char buffer[Capacity] = {};
  size_t length = 0;
};

}  // namespace quorvant

#endif  // QUORVANT_BASE_MESSAGE_TEXT_H
