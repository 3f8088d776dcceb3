#include <cstdio>

int main() {
  std::fputs("scrnlib: not built yet\n", stderr);
  return 2;
}
