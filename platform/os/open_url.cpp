#include "platform/os/open_url.h"

#include "platform/os/spawn.h"

namespace os {

base::Result<void> open_with_default_handler(std::string_view url) {
  SpawnOptions options;
  options.program = "xdg-open";
  options.args = {std::string(url)};
  TRY(spawn_detached(options));
  return {};
}

}  // namespace os
