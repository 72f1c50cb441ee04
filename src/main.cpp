#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "src/ffmpeg_fetch.h"
#include "src/history.h"
#include "src/probe.h"

namespace {

// Each mode is chosen by a whole argument, the program path included; the
// first of --games, --probe and --fetch-ffmpeg in this order wins wherever
// it stands.
bool has_argument(const std::vector<std::string_view>& args, std::string_view flag) {
  return std::ranges::find(args, flag) != args.end();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv, argv + argc);
  if (has_argument(args, "--games")) return morvex::print_game_count();
  if (has_argument(args, "--probe")) {
    morvex::run_probe();
    return 0;
  }
  if (has_argument(args, "--fetch-ffmpeg")) return morvex::fetch_ffmpeg_mode();
  std::puts("morvex: the window is not part of this build yet; try --probe");
  return 0;
}
