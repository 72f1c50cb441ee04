#pragma once

// The process arguments, the program path first, as every scan of them
// reads them. `main` sets them from argv; tests set their own.

#include <string>
#include <string_view>
#include <vector>

namespace morvex {

// Until set, the arguments the system started this process with.
const std::vector<std::string>& process_args();
void set_process_args(std::vector<std::string> args);

// Whether an argument, the program path included, is exactly `flag`.
bool has_whole_argument(std::string_view flag);

// Whether an argument after the program path is one of tarn's agent-tooling
// flags: its text up to the first "=" (all of it without one) equals
// "--snap", "--tree", "--html", "--script", "--desktop", "--trace",
// "--strip" or "--video".
bool has_tooling_flag();

// The arguments in order, the program path included, without any that is
// exactly "--hidden"; `hidden` says whether one was dropped.
struct ArgsWithoutHidden {
  std::vector<std::string> args;
  bool hidden = false;
};
ArgsWithoutHidden app_args_without_hidden(const std::vector<std::string>& args);

}  // namespace morvex
