// What the portraits read: the cached catalog file, and the static-data
// service's version list and champion list.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "src/portraits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)morvex::parse_catalog(text);
  (void)morvex::parse_version_list(text);
  (void)morvex::catalog_from_champion_list("1", text);
  return 0;
}
