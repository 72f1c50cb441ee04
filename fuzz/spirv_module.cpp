// The SPIR-V reader that checks a module before a pipeline is made from it:
// precompiled blobs are read by it, and a driver would take whatever it
// passes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gpu/spirv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint32_t> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  (void)gpu::read_spirv_interface(words);
  return 0;
}
