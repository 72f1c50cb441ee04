#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tarn/app/app_spec.h"
#include "tarn/app/dev_args.h"

namespace tarn {

// /proc/self/cmdline: the arguments, each ended by a NUL byte.
std::vector<std::string> process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\0') continue;
    args.push_back(bytes.substr(start, i - start));
    start = i + 1;
  }
  return args;
}

// Until the window host is part of the build every run that gets past the
// command line ends with its absence.
base::Result<void> run_app_args(std::vector<std::string> args) {
  auto parsed = parse_dev_args(std::move(args));
  if (!parsed) {
    std::fprintf(stderr, "%s\n", parsed.error().c_str());
    std::exit(2);
  }
  if (parsed->wants_agent_tooling) return base::err(std::string(kNoAgentTooling));
  return base::err(std::string(kNoWindowHost));
}

}  // namespace tarn
