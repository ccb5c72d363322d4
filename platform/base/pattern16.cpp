/*
 * Looks up pattern pixels with coordinates that wrap (-1 reads 15), and inverts file words into
 * the in-memory form.
 */
#include "platform/base/painter.h"

namespace platform {

bool Pattern16::IsInk(int x, int y) const {
  x &= 15;
  y &= 15;
  const int bit = x < 8 ? 7 - x : 23 - x;
  return ((rows[y] >> bit) & 1) == 0;
}

Pattern16 Pattern16::FromInkWords(const uint16_t ink[16]) {
  Pattern16 p;
  for (int r = 0; r < 16; ++r) p.rows[r] = static_cast<uint16_t>(~ink[r]);
  return p;
}

}  // namespace platform
