// A command line as any launcher may pass it: the bytes split at NUL into
// arguments. A usage error or help is an answer like any other; only a
// crash or undefined behaviour is a finding. The whole text is also read as
// a loopback endpoint.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/runtime/tooling/interaction/endpoint.h"
#include "tarn/tooling/dev_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)tarn::loopback_endpoint(bytes);
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '\0') continue;
    args.emplace_back(bytes.substr(start, i - start));
    start = i + 1;
  }
  (void)tarn::read_dev_command_line(std::move(args));
  return 0;
}
