// A downloaded ZIP archive, extracted into a fresh folder that is removed
// afterwards. Nothing may land outside it: the archive and the extraction
// folder sit alone in a sandbox folder, which afterwards holds exactly
// those two, and below the extraction folder there is no link and no more
// data than the limits allow.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/fatal.h"
#include "platform/os/zip.h"

namespace {
namespace fs = std::filesystem;

constexpr os::UnzipLimits kLimits{.max_total = 1 << 20, .max_entry = 1 << 19};

void check_sandbox(const fs::path& sandbox) {
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(sandbox)) {
    std::string name = entry.path().filename().native();
    if (name != "archive.zip" && name != "out") base::fatal("an entry landed beside the folder");
    ++entries;
  }
  if (entries != 2) base::fatal("the sandbox lost an entry");

  std::uintmax_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(sandbox / "out")) {
    if (entry.is_symlink()) base::fatal("an entry unpacked as a link");
    if (entry.is_regular_file()) total += entry.file_size();
  }
  if (total > kLimits.max_total) base::fatal("the archive unpacked past its limit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string pattern = (fs::temp_directory_path() / "fuzz-zip-XXXXXX").native();
  if (mkdtemp(pattern.data()) == nullptr) return 0;
  fs::path sandbox = pattern;
  {
    std::ofstream(sandbox / "archive.zip", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fs::create_directory(sandbox / "out");
  (void)os::unzip_into(sandbox / "archive.zip", sandbox / "out", kLimits);
  check_sandbox(sandbox);
  std::error_code ignored;
  fs::remove_all(sandbox, ignored);
  return 0;
}
