/*
 * Stands in for real video players in tests by keeping the player's state in plain fields that
 * commands change at once. The opener swaps itself in for the global video opener, hands out such
 * players and puts the former opener back when destroyed.
 */
#include "tarn-media/testing/scripted_player.h"

#include <algorithm>
#include <cmath>

namespace tarn::testing {

void ScriptedPlayer::command(PlayerCommand command) {
  commands.push_back(command);
  if (std::holds_alternative<PlayerCommand::Play>(command.kind)) playing = true;
  if (std::holds_alternative<PlayerCommand::Pause>(command.kind)) playing = false;
  if (const auto* seek = std::get_if<PlayerCommand::Seek>(&command.kind)) {
    // With a known duration of 10 s, a seek to -3 lands at 0 and one to 15 at 10.
    current = std::max(seek->seconds, 0.0);
    if (duration_known) current = std::min(current, duration);
  }
}

PlayerModel ScriptedPlayer::lock() const {
  PlayerModel model;
  model.position = current;
  if (duration_known) model.duration = duration;
  model.transport.state =
      playing ? Transport::State{Transport::Playing{}} : Transport::State{Transport::Paused{}};
  return model;
}

std::shared_ptr<NativeSurface> ScriptedPlayer::surface() const {
  // Made on first use because shared_from_this needs a shared_ptr that already owns the player,
  // which isn't so during construction.
  if (!surface_)
    surface_ = std::make_shared<NativeSurface>(
        std::const_pointer_cast<ScriptedPlayer>(shared_from_this()));
  return surface_;
}

PaintReport ScriptedPlayer::paint_step(FrameTime time) {
  steps.push_back(time);
  return report;
}

void ScriptedPlayer::set_volume(float value) {
  if (std::isnan(value)) return;
  volume = std::clamp(value, 0.0f, 1.0f);
}

ScriptedOpener::ScriptedOpener() {
  // The opener captures `this`, so the object must stay in place until its destructor runs.
  previous_ = set_video_opener(
      [this](const ResolvedClip::Local& clip, bool audio_only, const RequestHeaders&) {
        auto player = std::make_shared<ScriptedPlayer>(clip.path);
        player->audio_only = audio_only;
        if (prepare) prepare(*player);
        opened.push_back(player);
        return std::shared_ptr<VideoPlayer>(player);
      });
}

ScriptedOpener::~ScriptedOpener() {
  set_video_opener(std::move(previous_));
}

}  // namespace tarn::testing
