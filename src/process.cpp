/*
 * Finds out which of the named programs run and where their executables lie. scan_processes makes
 * one entry per folded name, lets mark_running fill in what the process list tells, then searches
 * the root folders for entries that still have no path. Those searches go through a mutex-guarded
 * cache shared by the whole process, so a later scan walks the folders only for names without an
 * outcome yet. process_scan_main wraps the scan as a worker body that sends its result over a
 * channel.
 */
#include "src/process.h"

#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "base/ascii.h"
#include "platform/os/environment.h"
#include "platform/os/process_list.h"
#include "platform/os/xdg.h"

namespace morvex {
namespace {

// The root folder counts as the first level, so 5 reaches four levels of subfolders below it.
constexpr int kSearchDepth = 5;
// One budget covers all roots of a search, so entries spent in an early root are missing for the
// later ones.
constexpr int kSearchBudget = 20000;

// Outcomes of earlier folder searches, found or not, kept for the life of
// the process so that each name is searched at most once.
struct ExeLocationCache {
  std::mutex mutex;
  std::map<std::string, std::optional<std::filesystem::path>> entries;
};

// Never destroyed: the scan runs on a detached worker, which may still be
// searching the folders while the process exits.
ExeLocationCache& exe_location_cache() {
  static ExeLocationCache& cache = *new ExeLocationCache;
  return cache;
}

// False when the process list cannot be read.
bool mark_running(ScanResult& result) {
  auto processes = os::list_processes();
  if (!processes) return false;
  for (const auto& process : *processes) {
    auto hit = result.find(lowercase_ascii(process.name));
    if (hit == result.end()) continue;
    hit->second.running = true;
    // Of several processes with the same name, the first that gives a path settles it.
    if (!hit->second.path && process.path) hit->second.path = process.path;
  }
  return true;
}

std::optional<std::filesystem::path> search_roots(const std::string& key,
                                                  const std::vector<std::filesystem::path>& roots) {
  int budget = kSearchBudget;
  for (const auto& root : roots) {
    if (auto found = find_file_in_tree(root, key, kSearchDepth, budget)) return found;
  }
  return std::nullopt;
}

// The cache is keyed by name alone: once a name has an outcome, that is returned whatever roots
// are passed.
std::optional<std::filesystem::path> cached_search(
    const std::string& key, const std::vector<std::filesystem::path>& roots) {
  auto& cache = exe_location_cache();
  {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;
  }
  // The lock is not held during the search: only one scan runs at a time.
  auto found = search_roots(key, roots);
  std::lock_guard lock(cache.mutex);
  cache.entries.emplace(key, found);
  return found;
}

}  // namespace

std::string lowercase_ascii(std::string_view text) {
  while (!text.empty() && base::is_space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && base::is_space(text.back()))
    text.remove_suffix(1);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::filesystem::path> program_search_roots() {
  std::vector<std::filesystem::path> roots;
  auto add = [&](std::filesystem::path folder) {
    std::error_code ec;
    // Empty and relative PATH entries fall out here: "/usr/bin::/bin" yields two folders. The
    // error_code overload makes a folder that cannot be checked a skipped one instead of an
    // exception.
    if (folder.is_absolute() && std::filesystem::is_directory(folder, ec)) {
      roots.push_back(std::move(folder));
    }
  };
  if (const std::optional<std::string> search_path = os::environment_value("PATH")) {
    std::string_view rest(*search_path);
    while (!rest.empty()) {
      auto colon = rest.find(':');
      add(std::filesystem::path(rest.substr(0, colon)));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  add("/opt");
  add("/usr/local");
  if (auto data_home = os::data_home()) {
    add(*data_home);
    add(*data_home / "flatpak" / "exports" / "bin");
  }
  add("/var/lib/flatpak/exports/bin");
  add("/snap/bin");
  return roots;
}

// `file_name` must already be folded by lowercase_ascii, since only the entry's own name is folded
// before the comparison.
std::optional<std::filesystem::path> find_file_in_tree(const std::filesystem::path& folder,
                                                       std::string_view file_name, int depth,
                                                       int& budget) {
  if (depth <= 0 || budget <= 0) return std::nullopt;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<std::filesystem::path> subfolders;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // The entry that uses up the last unit is not compared: a budget of 3 checks two entries and
    // stops at 0, which makes the later calls return at once.
    int before = budget--;
    if (before <= 1) break;
    const auto& entry = *it;
    if (lowercase_ascii(entry.path().filename().string()) == file_name) return entry.path();
    std::error_code type_ec;
    // A link can match by name above but is never entered, so a cycle of links cannot trap the
    // walk.
    if (!entry.is_symlink(type_ec) && entry.is_directory(type_ec)) {
      subfolders.push_back(entry.path());
    }
  }
  for (const auto& subfolder : subfolders) {
    if (auto found = find_file_in_tree(subfolder, file_name, depth - 1, budget)) return found;
  }
  return std::nullopt;
}

ScanResult scan_processes(const std::vector<std::string>& names,
                          const std::vector<std::filesystem::path>& roots) {
  ScanResult result;
  for (const auto& name : names)
    result.emplace(lowercase_ascii(name), ScanHit{});
  // Without a process list the entries go back as not running and without a path, and no folder is
  // searched.
  if (!mark_running(result)) return result;
  for (auto& [key, hit] : result) {
    // A blank name folds to an empty key, which keeps its entry but is not searched for.
    if (hit.path || key.empty()) continue;
    if (auto found = cached_search(key, roots)) hit.path = found->string();
  }
  return result;
}

ScanResult scan_processes(const std::vector<std::string>& names) {
  return scan_processes(names, program_search_roots());
}

void process_scan_main(base::Sender<ScanResult> sender, std::vector<std::string> names) {
  sender.send(scan_processes(names));
}

}  // namespace morvex
