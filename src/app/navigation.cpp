#include <algorithm>
#include <cstdio>
#include <functional>

#include <fmt/format.h>

#include "src/app/app_state.h"

#include "base/graphemes.h"
#include "platform/os/terminal_text.h"

namespace morvex {
namespace {

// A notice carries texts of the recorder and of servers: one of megabytes
// would cost the frame its shaping and memory, and a bidi override or a
// control inside it would reorder or hide what the line shows. The line
// shows the text escaped and cut; standard error gets a longer cut once,
// and a repeat of the same text as a count.
Notice bounded_notice(std::string_view text, bool is_error, LongNoticeEcho& echo) {
  const std::string cut = base::shorten_to_graphemes(text, kNoticeMaxCharacters);
  Notice notice{base::shorten_to_graphemes(os::escape_controls(cut), kNoticeMaxCharacters),
                is_error};
  if (cut.size() == text.size()) return notice;
  const std::size_t digest = std::hash<std::string_view>{}(text);
  if (digest == echo.digest && echo.repeats > 0) {
    ++echo.repeats;
    fmt::print(stderr, "the text above again ({} times)\n", echo.repeats);
  } else {
    echo = LongNoticeEcho{digest, 1};
    fmt::print(stderr, "{}\n",
               os::escape_controls(base::shorten_to_graphemes(text, kPrintedNoticeMaxCharacters)));
  }
  return notice;
}

}  // namespace

void AppState::show_notice(std::string_view text) {
  notice = bounded_notice(text, false, long_notice_echo);
}

void AppState::show_error(std::string text) {
  notice = bounded_notice(text, true, long_notice_echo);
}

void AppState::show_error_text(std::string_view text) {
  notice = bounded_notice(text, true, long_notice_echo);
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
