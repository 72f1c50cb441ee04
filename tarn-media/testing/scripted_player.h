#pragma once

// A video player for tests: its model is set by the test, every command is
// recorded and acts on the model at once (play and pause flip the play
// state, a seek moves the position within the known duration).

#include <filesystem>
#include <memory>
#include <vector>

#include "tarn-media/video_player.h"

namespace tarn::testing {

class ScriptedPlayer final : public VideoPlayer,
                             public SurfacePlayer,
                             public std::enable_shared_from_this<ScriptedPlayer> {
 public:
  explicit ScriptedPlayer(std::filesystem::path media = {}) : media(std::move(media)) {}

  void command(PlayerCommand command) override;
  bool is_playing() const override { return playing; }
  void set_looping(bool value) override { looping = value; }
  void set_muted(bool value) override { muted = value; }
  void set_volume(float value) override;
  void on_change(std::function<void()> wake) override { listener = std::move(wake); }
  void publish_version() override { ++publishes; }
  PlayerModel lock() const override;
  double position() const override { return current; }
  std::optional<std::string> status() const override { return failure; }
  std::optional<bool> has_audio() const override { return audio; }
  // A surface of its own, which never gets a frame.
  std::shared_ptr<NativeSurface> surface() const override;
  std::uint64_t model_version() const override { return version; }
  // Counts the step and answers `report`.
  PaintReport paint_step(FrameTime time) override;

  // The script.
  std::filesystem::path media;
  bool audio_only = false;
  double current = 0.0;
  double duration = 0.0;
  bool duration_known = false;
  bool playing = false;
  std::optional<bool> audio;
  std::optional<std::string> failure;
  std::uint64_t version = 0;
  PaintReport report;

  // What the player was told.
  std::vector<PlayerCommand> commands;
  bool looping = true;
  bool muted = false;
  float volume = 1.0f;
  int publishes = 0;
  std::function<void()> listener;
  // The frame times paint stepped it at.
  std::vector<FrameTime> steps;

 private:
  mutable std::shared_ptr<NativeSurface> surface_;
};

// Installs an opener of scripted players for its lifetime and keeps every
// player it opened, in order.
class ScriptedOpener {
 public:
  ScriptedOpener();
  ~ScriptedOpener();
  ScriptedOpener(const ScriptedOpener&) = delete;
  ScriptedOpener& operator=(const ScriptedOpener&) = delete;

  // Applied to each player as it opens.
  std::function<void(ScriptedPlayer&)> prepare;
  std::vector<std::shared_ptr<ScriptedPlayer>> opened;

 private:
  VideoOpener previous_;
};

}  // namespace tarn::testing
