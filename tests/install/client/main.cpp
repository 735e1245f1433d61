// Uses the installed headers and libraries the way a client project would.
// Extend with vextal IR (a context, a type) once the client links Vextal::ir.

#include "vextal/support/small_vector.h"

#include <cstdio>

int main() {
  rimbor::SmallVector<int, 4> values;
  for (int i = 0; i < 10; ++i)
    values.push_back(i * i);
  int sum = 0;
  for (int v : values)
    sum += v;
  if (values.size() != 10 || sum != 285) {
    std::fprintf(stderr, "unexpected SmallVector contents\n");
    return 1;
  }
  std::printf("vextal client ok\n");
  return 0;
}
