/*
 * Maps an application file to a decoded RGBA icon through the desktop entries and icon folders
 * under the XDG data directories. The public function first looks for an entry, turns the entry's
 * icon value into a file, then decodes that file as SVG or as a still raster. The entry search and
 * the icon search share one ordered directory list with the user's data directory in front, so
 * earlier directories win ties. Nothing is cached: a call walks the directories again.
 */
#include "tarn-image/app_icon.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/os/desktop_entry.h"
#include "platform/os/read_file.h"
#include "platform/os/xdg.h"
#include "tarn-image/decode/still.h"
#include "tarn-image/svg.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxEntryBytes = 1024 * 1024;
constexpr std::size_t kMaxIconBytes = 32 * 1024 * 1024;

std::vector<fs::path> data_dirs() {
  std::vector<fs::path> dirs;
  if (auto home = os::data_home()) dirs.push_back(*home);
  const char* list = std::getenv("XDG_DATA_DIRS");
  std::string text = list != nullptr && *list != '\0' ? list : "/usr/local/share:/usr/share";
  std::stringstream parts(text);
  for (std::string part; std::getline(parts, part, ':');)
    if (!part.empty() && part[0] == '/') dirs.emplace_back(part);
  return dirs;
}

// Both branches end in a canonical path, so a symlink and its target compare equal in find_entry.
// canonical also fails on a missing file, which makes it the existence test for a PATH directory.
std::optional<fs::path> resolve_program(const std::string& program) {
  std::error_code ec;
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) {
    fs::path real = fs::canonical(program, ec);
    return ec ? std::nullopt : std::optional(real);
  }
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // A shell reads an empty PATH element as the current directory; here it is skipped.
    if (dir.empty()) continue;
    fs::path real = fs::canonical(fs::path(dir) / program, ec);
    if (!ec) return real;
  }
  return std::nullopt;
}

// A program match returns at once, while a name match is held until the directories have been
// searched: for /usr/bin/foo, foo.desktop is the fallback if no entry's command resolves to that
// file.
std::optional<os::DesktopEntry> find_entry(const fs::path& file) {
  std::error_code ec;
  const fs::path target = fs::canonical(file, ec);
  std::optional<os::DesktopEntry> named;
  const std::string own_name = file.filename().string() + ".desktop";
  for (const fs::path& dir : data_dirs()) {
    const fs::path apps = dir / "applications";
    for (fs::recursive_directory_iterator it(apps, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".desktop") continue;
      auto text = os::read_file(it->path(), kMaxEntryBytes);
      if (!text) continue;
      os::DesktopEntry entry = os::read_desktop_entry(*text);
      for (const std::string& command : {entry.try_exec, entry.exec}) {
        const auto program = resolve_program(os::exec_program(command));
        // canonical leaves target empty when the file cannot be resolved, and then just the name
        // match is left.
        if (!target.empty() && program && *program == target) return entry;
      }
      if (!named && it->path().filename() == own_name) named = entry;
    }
    ec.clear();
  }
  return named;
}

// A size folder of the theme: "48x48" → 48, "scalable" → none.
std::optional<uint32_t> folder_size(const std::string& name) {
  const std::size_t x = name.find('x');
  // An x in front would leave no digits, which all_of accepts and std::stoul throws on. The
  // five-digit cap below keeps the value within 32 bits.
  if (x == std::string::npos || x == 0) return std::nullopt;
  const std::string side = name.substr(0, x);
  if (!std::all_of(side.begin(), side.end(), ::isdigit) || side.size() > 5) return std::nullopt;
  return static_cast<uint32_t>(std::stoul(side));
}

std::optional<fs::path> themed_icon(const std::string& name, uint32_t size) {
  std::optional<std::pair<uint32_t, fs::path>> at_least, largest;
  std::optional<fs::path> scalable;
  std::error_code ec;
  for (const fs::path& dir : data_dirs()) {
    const fs::path theme = dir / "icons" / "hicolor";
    for (fs::directory_iterator it(theme, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string folder = it->path().filename().string();
      if (folder == "scalable") {
        const fs::path file = it->path() / "apps" / (name + ".svg");
        if (!scalable && fs::is_regular_file(file, ec)) scalable = file;
        continue;
      }
      const auto side = folder_size(folder);
      const fs::path file = it->path() / "apps" / (name + ".png");
      // A failed probe may leave ec set, but the increment overwrites it before the loop condition
      // reads it.
      if (!side || !fs::is_regular_file(file, ec)) continue;
      // For size 64 with folders of 48, 128 and 256, at_least ends as 128 and largest as 256. For
      // size 512 at_least stays empty, so a scalable file is preferred and 256 is the last resort
      // within the theme.
      if (*side >= size && (!at_least || *side < at_least->first)) at_least.emplace(*side, file);
      if (!largest || *side > largest->first) largest.emplace(*side, file);
    }
    ec.clear();
  }
  if (at_least) return at_least->second;
  if (scalable) return scalable;
  if (largest) return largest->second;
  for (const char* ext : {".png", ".svg"}) {
    const fs::path file = fs::path("/usr/share/pixmaps") / (name + ext);
    if (fs::is_regular_file(file, ec)) return file;
  }
  return std::nullopt;
}

base::Result<RgbaImage> read_icon_file(const fs::path& file, uint32_t size) {
  auto text = TRY(os::read_file(file, kMaxIconBytes));
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (file.extension() == ".svg" || file.extension() == ".svgz") return decode_svg(bytes, size);
  return decode_still(bytes);
}

}  // namespace

base::Result<RgbaImage> extract_app_icon(const fs::path& path, uint32_t size) {
  if (size < 1 || size > 1024) return base::err("app icon size must be 1..=1024 pixels");
  const std::string shown = path.string();
  const auto entry = find_entry(path);
  if (!entry || entry->icon.empty()) return base::err("no icon: " + shown);
  const std::optional<fs::path> file = entry->icon.starts_with('/')
                                           ? std::optional(fs::path(entry->icon))
                                           : themed_icon(entry->icon, size);
  if (!file) return base::err("no icon: " + shown);
  auto image = read_icon_file(*file, size);
  // A raster larger than 1024 pixels on a side is refused here, not scaled down.
  if (!image || image->width > 1024 || image->height > 1024)
    return base::err("unreadable icon: " + shown);
  return image;
}

}  // namespace tarn
