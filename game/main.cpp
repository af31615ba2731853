// The quorvel executable: boots the project and runs the main loop.
#include "engine/core/log.h"

int main() {
  qv::print_line("Quorvel");
  return 0;
}
