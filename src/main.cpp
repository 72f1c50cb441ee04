#include <cstdio>

int main() {
  std::puts("morvex: no command-line mode given");
  return 0;
}
