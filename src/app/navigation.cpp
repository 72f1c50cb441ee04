#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "src/app/app_state.h"

#include "base/graphemes.h"
#include "platform/os/terminal_text.h"

namespace morvex {
namespace {

// A notice carries texts of the recorder and of servers; one of megabytes
// would cost the frame its shaping and memory. The whole text goes to
// standard error once.
Notice bounded_notice(std::string text, bool is_error) {
  if (text.size() <= kNoticeMaxCharacters) return Notice{std::move(text), is_error};
  std::string shown = base::shorten_to_graphemes(text, kNoticeMaxCharacters);
  if (shown.size() == text.size()) return Notice{std::move(text), is_error};
  fmt::print(stderr, "{}\n", os::escape_controls(text));
  return Notice{std::move(shown), is_error};
}

}  // namespace

void AppState::show_notice(std::string_view text) {
  notice = bounded_notice(std::string(text), false);
}

void AppState::show_error(std::string text) {
  notice = bounded_notice(std::move(text), true);
}

void AppState::show_error_text(std::string_view text) {
  notice = bounded_notice(std::string(text), true);
}

void AppState::pause_screen(Screen leaving) {
  if (leaving == Screen::Review) {
    if (review.player) review.player->command(tarn::PlayerCommand::pause());
    for (ReviewTrack& track : review.tracks)
      track.player->command(tarn::PlayerCommand::pause());
  } else if (leaving == Screen::Clip) {
    if (clip && clip->player) clip->player->command(tarn::PlayerCommand::pause());
  }
}

void AppState::close_unreachable() {
  auto reachable = [this](Screen s) {
    return screen == s || std::ranges::count(back_stack, s) > 0;
  };
  if (!reachable(Screen::Clip)) clip.reset();
  if (!reachable(Screen::Review)) close_review(review);
}

void AppState::open_screen(Screen target) {
  if (target == screen) return;
  if (target == Screen::Clip || target == Screen::Review) std::erase(back_stack, target);
  pause_screen(screen);
  back_stack.push_back(screen);
  screen = target;
  close_unreachable();
}

void AppState::go_to_screen(Screen target) {
  if (target != screen) pause_screen(screen);
  back_stack.clear();
  if (target != Screen::History) back_stack.push_back(Screen::History);
  screen = target;
  close_unreachable();
}

void AppState::go_back() {
  if (back_stack.empty()) return;
  Screen popped = back_stack.back();
  back_stack.pop_back();
  pause_screen(screen);
  screen = popped;
  close_unreachable();
}

}  // namespace morvex
