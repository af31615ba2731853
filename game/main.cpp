// The quorvel executable: boots the project and runs the main loop.
#include <cstdio>

#include "engine/app/application.h"

// Sanitized builds: leaks inside system libraries (GL driver, X, D-Bus, audio, fonts) are theirs,
// as in tools/lsan.supp for the tests.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa\nleak:libGL.so\nleak:libEGL\nleak:dri\nleak:libLLVM\nleak:libfontconfig\n"
         "leak:libdbus\nleak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libopenal\nleak:libpulse\nleak:libasound\n";
}

int main(int argc, char** argv) {
  qv::AppOptions options;
  std::string error;
  bool help = false;
  if (!qv::parse_app_options(argc, argv, options, error, &help)) {
    std::fprintf(stderr, "quorvel: %s\n%s", error.c_str(), qv::app_usage("quorvel").c_str());
    return 2;
  }
  if (help) {
    std::fputs(qv::app_usage("quorvel").c_str(), stdout);
    return 0;
  }
  qv::Application app(std::move(options));
  return app.run();
}
