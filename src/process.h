#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"

namespace morvex {

// Whether a program named by an application audio source runs now, and
// where its executable lies.
struct ScanHit {
  std::optional<std::string> path;
  bool running = false;
};

// Scan results by key (`lowercase_ascii` of the name).
using ScanResult = std::map<std::string, ScanHit>;

// Trims white space at both ends and lower-cases the ASCII letters; other
// characters stay as they are.
std::string lowercase_ascii(std::string_view text);

// The folders searched for programs that are not running, in order: the
// search path, /opt, /usr/local, the user's data folder and the flatpak and
// snap export folders. Folders that do not exist are left out.
std::vector<std::filesystem::path> program_search_roots();

// Looks for `file_name` (compared ASCII case-insensitively) in `folder` and
// `depth - 1` levels of subfolders below it, breadth of each folder first,
// never following links. Every entry looked at costs one unit of `budget`.
std::optional<std::filesystem::path> find_file_in_tree(const std::filesystem::path& folder,
                                                       std::string_view file_name, int depth,
                                                       int& budget);

// One entry per distinct key of `names`: running processes give their
// executable path, the others are searched for in the program folders once
// per process lifetime.
ScanResult scan_processes(const std::vector<std::string>& names,
                          const std::vector<std::filesystem::path>& roots);
ScanResult scan_processes(const std::vector<std::string>& names);

// The body of the process scan worker: sends one result and ends.
void process_scan_main(base::Sender<ScanResult> sender, std::vector<std::string> names);

}  // namespace morvex
