// File lists other programs put on the clipboard or drop: every path read
// back is absolute and holds no NUL, and writes it again as it read it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/wsys/uri_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& list :
       {wsys::uri_list::read_uri_list(text), wsys::uri_list::read_gnome_copied_files(text)}) {
    for (const auto& path : list) {
      if (!path.is_absolute() || path.string().find('\0') != std::string::npos) std::abort();
      const auto again = wsys::uri_list::read_uri_list(wsys::uri_list::file_uri(path));
      if (again.size() != 1 || again[0] != path) std::abort();
    }
  }
  return 0;
}
