// Bytes a later launch sends the running instance: read whole, as they
// would arrive cut anywhere, and as a stream that ends there.
#include <cstdint>
#include <string_view>
#include <variant>

#include "tarn/runtime/open_url/instance_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::size_t cut = 0; cut <= bytes.size(); cut += 1 + bytes.size() / 8) {
    tarn::InstanceRead read = tarn::read_instance_message(bytes.substr(0, cut), false);
    if (std::holds_alternative<tarn::InstanceMessage>(read)) break;
  }
  (void)tarn::read_instance_message(bytes, true);
  return 0;
}
