// A downloaded ZIP archive, extracted into a fresh folder that is removed
// afterwards; nothing may land outside it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "fuzz-zip-XXXXXX").native();
  if (mkdtemp(pattern.data()) == nullptr) return 0;
  fs::path folder = pattern;
  {
    std::ofstream(folder / "archive.zip", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fs::create_directory(folder / "out");
  (void)os::unzip_into(folder / "archive.zip", folder / "out");
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
