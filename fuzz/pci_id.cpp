// A sysfs id file's bytes, as a DRM card's vendor or device attribute
// holds them; a value read must read back the same from its own hex.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tarn/render/display_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto id = tarn::parse_pci_id(bytes);
  if (!id) return 0;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x\n", *id);
  if (tarn::parse_pci_id(hex) != id) std::abort();
  return 0;
}
