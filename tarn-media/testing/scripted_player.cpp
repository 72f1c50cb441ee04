#include "tarn-media/testing/scripted_player.h"

#include <algorithm>
#include <cmath>

namespace tarn::testing {

void ScriptedPlayer::command(PlayerCommand command) {
  commands.push_back(command);
  switch (command.kind) {
    case PlayerCommand::Kind::Play:
      playing = true;
      break;
    case PlayerCommand::Kind::Pause:
      playing = false;
      break;
    case PlayerCommand::Kind::Seek:
      current = std::max(command.position, 0.0);
      if (duration_known) current = std::min(current, duration);
      break;
  }
}

void ScriptedPlayer::set_volume(float value) {
  if (std::isnan(value)) return;
  volume = std::clamp(value, 0.0f, 1.0f);
}

ScriptedOpener::ScriptedOpener() {
  previous_ = set_video_opener([this](const std::filesystem::path& media, bool autoplay) {
    auto player = std::make_shared<ScriptedPlayer>(media);
    if (prepare) prepare(*player);
    player->playing = autoplay;
    opened.push_back(player);
    return std::shared_ptr<VideoPlayer>(player);
  });
}

ScriptedOpener::~ScriptedOpener() {
  set_video_opener(std::move(previous_));
}

}  // namespace tarn::testing
