#include <algorithm>

#include "src/app/app_state.h"
#include "src/app/clip_screen_state.h"
#include "src/ffmpeg.h"

namespace morvex {
namespace {

const ClipEntry* find_clip(const AppState& state, std::string_view name) {
  auto it = std::ranges::find_if(state.clips, [&](const ClipEntry& c) { return c.name == name; });
  return it == state.clips.end() ? nullptr : &*it;
}

}  // namespace

// The clip screen's own work (sharing, following the player) comes with
// its view; until then the step changes nothing.
bool clip_player_poll(AppState&, tarn::HandlerCx&) {
  return false;
}

void open_clip(AppState& state, std::string_view name) {
  const ClipEntry* entry = find_clip(state, name);
  if (entry == nullptr) {
    state.reload_clips();
    entry = find_clip(state, name);
  }
  if (entry == nullptr) {
    state.show_error("The clip's video " + std::string(name) + " is missing from the clips folder");
    return;
  }
  ClipScreenState clip;
  clip.title = edit_state_with_text(entry->name);
  clip.name = entry->name;
  if (std::optional<std::filesystem::path> video = make_demo_test_video(*entry)) {
    clip.player = tarn::VideoPlayer::open(*video, false, {});
    clip.player->set_looping(true);
    if (state.waker) {
      clip.player->on_change(*state.waker);
      clip.player->publish_version();
    }
    clip.player->set_muted(false);
    clip.player->command(tarn::PlayerCommand::play());
  }
  state.clip = std::move(clip);
  state.open_screen(Screen::Clip);
}

}  // namespace morvex
