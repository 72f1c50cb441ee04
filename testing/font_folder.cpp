#include "testing/font_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/os/environment.h"

namespace testing {

namespace {

// The font packages the project installs (tools/packages.txt). The tests
// see their files and nothing else: another font installed on the machine
// (Noto Mono, the extra Noto families) must not change what a family name
// resolves to or what a fallback picks.
constexpr std::string_view kFontPackages[] = {
    "fonts-dejavu-core", "fonts-noto-core", "fonts-noto-color-emoji",
    "fonts-inter",       "fonts-noto-cjk",
};

bool is_font_file(const std::filesystem::path& path) {
  const auto extension = path.extension();
  return extension == ".ttf" || extension == ".otf" || extension == ".ttc";
}

// Links every font file of the packages into `folder`, from dpkg's list of
// each package's files.
void link_package_fonts(const std::filesystem::path& folder) {
  for (std::string_view package : kFontPackages) {
    std::ifstream list("/var/lib/dpkg/info/" + std::string(package) + ".list");
    std::string line;
    while (std::getline(list, line)) {
      const std::filesystem::path file = line;
      std::error_code ignored;
      if (is_font_file(file) && std::filesystem::is_regular_file(file, ignored))
        std::filesystem::create_symlink(file, folder / file.filename(), ignored);
    }
  }
}

// The folder of links, made once per machine; a process that finds it made
// by another (parallel tests) drops its own copy.
std::filesystem::path font_files(const std::filesystem::path& folder) {
  const std::filesystem::path files = folder / "files";
  std::error_code ignored;
  if (std::filesystem::is_directory(files, ignored)) return files;
  const std::filesystem::path partial = folder / ("files." + std::to_string(::getpid()));
  std::filesystem::remove_all(partial, ignored);
  std::filesystem::create_directories(partial);
  link_package_fonts(partial);
  std::filesystem::rename(partial, files, ignored);
  std::filesystem::remove_all(partial, ignored);
  return files;
}

std::filesystem::path write_configuration() {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("morvex-fonts-" + std::to_string(::getuid()));
  std::filesystem::create_directories(folder / "cache");
  std::filesystem::path file = folder / "fonts.conf";
  std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
      "\"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
  text += "  <dir>" + font_files(folder).string() + "</dir>\n";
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
