// The quorvel executable: boots the project and runs the main loop.
#include <cstdio>

#include "engine/app/application.h"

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
