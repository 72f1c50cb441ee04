/*
 * Holds one process-wide argument list and answers questions about it. The list is filled from the
 * system on first use unless it was set before, and the flag checks read it through process_args.
 */
#include "src/app/process_args.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/os/process_list.h"

namespace morvex {
namespace {

constexpr std::array<std::string_view, 8> kToolingFlags = {
    "--snap", "--tree", "--html", "--script", "--desktop", "--trace", "--strip", "--video"};

std::optional<std::vector<std::string>>& args_slot() {
  static std::optional<std::vector<std::string>> args;
  return args;
}

}  // namespace

const std::vector<std::string>& process_args() {
  auto& slot = args_slot();
  if (!slot) slot = os::process_arguments();
  return *slot;
}

// Replaces the list in place: a reference from process_args then shows the new arguments, but
// iterators into the old ones are no longer valid.
void set_process_args(std::vector<std::string> args) {
  args_slot() = std::move(args);
}

bool has_whole_argument(std::string_view flag) {
  return std::ranges::find(process_args(), flag) != process_args().end();
}

bool has_tooling_flag() {
  const std::vector<std::string>& args = process_args();
  // Skips the program path; the minimum keeps the start within an empty list.
  return std::any_of(args.begin() + std::min<std::ptrdiff_t>(1, std::ssize(args)), args.end(),
                     [](std::string_view arg) {
                       // "--trace=out" is cut to "--trace" and matches, while "--tracer" does not.
                       return std::ranges::find(kToolingFlags, arg.substr(0, arg.find('='))) !=
                              kToolingFlags.end();
                     });
}

ArgsWithoutHidden app_args_without_hidden(const std::vector<std::string>& args) {
  ArgsWithoutHidden out;
  for (const std::string& arg : args) {
    if (arg == "--hidden")
      out.hidden = true;
    else
      out.args.push_back(arg);
  }
  return out;
}

}  // namespace morvex
