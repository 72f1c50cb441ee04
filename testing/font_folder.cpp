#include "testing/font_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/os/environment.h"

namespace testing {

namespace {

constexpr const char* kFontFolders[] = {
    "/usr/share/fonts/truetype/dejavu",
    "/usr/share/fonts/truetype/noto",
    "/usr/share/fonts/opentype/noto",
    "/usr/share/fonts/opentype/inter",
};

std::filesystem::path write_configuration() {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("morvex-fonts-" + std::to_string(::getuid()));
  std::filesystem::create_directories(folder / "cache");
  std::filesystem::path file = folder / "fonts.conf";
  std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
      "\"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
  for (const char* dir : kFontFolders)
    text += std::string("  <dir>") + dir + "</dir>\n";
  text += "  <cachedir>" + (folder / "cache").string() + "</cachedir>\n";
  text +=
      "  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n";
  text +=
      "  <alias><family>monospace</family><prefer><family>DejaVu Sans "
      "Mono</family></prefer></alias>\n";
  text += "</fontconfig>\n";
  // Written beside and renamed, so parallel test processes never read half a file.
  std::filesystem::path partial = folder / ("fonts.conf." + std::to_string(::getpid()));
  std::ofstream(partial) << text;
  std::filesystem::rename(partial, file);
  return folder;
}

}  // namespace

std::filesystem::path use_private_font_folder() {
  static std::once_flag once;
  static std::filesystem::path folder;
  std::call_once(once, [] {
    folder = write_configuration();
    os::set_environment("FONTCONFIG_FILE", (folder / "fonts.conf").native());
    os::set_environment("FC_LANG", "en");
  });
  return folder;
}

}  // namespace testing
