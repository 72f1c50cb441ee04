/*
 * Builds the AppState that the program starts with. app_init reads the process flags first, since
 * the DaemonClient is told whether this is a demo while the state is being constructed. A demo run
 * then gets its settings, history, clips and devices from fixed values, while a plain run may
 * start the FFmpeg worker, whose events arrive through a receiver kept in the state.
 */
#include "src/app/app_init.h"

#include "src/app/demo/demo.h"
#include "src/app/lists.h"
#include "src/app/process_args.h"
#include "src/os.h"

namespace morvex {
namespace {

Settings demo_settings() {
  Settings s;
  s.output = OutputSettings::defaults();
  s.audio = AudioSettings{};
  s.audio.enabled = true;
  s.audio.capture_game = true;
  s.audio.capture_mic = false;
  s.audio.mic_device.reset();
  s.audio.bitrate = 160;
  s.audio.sample_rate = 48000;
  s.audio.channels = 2;
  s.audio.game_volume = s.audio.mic_volume = s.audio.apps_volume = 100;
  s.audio.capture_apps = {
      AudioSource{"discord", "Discord", AudioSourceType::application, "Discord.exe", true, 80},
      AudioSource{"spotify", "Spotify", AudioSourceType::application, "Spotify.exe", true, 35},
  };
  s.daemon = DaemonSettings{true, true, 1000, std::nullopt, "info", true};
  s.video.encoder_preset = EncoderPreset{EncoderPreset::Nvenc{8000, 20, true}};
  s.video.quality = Quality::high;
  s.video.frame_rate = 60;
  s.video.hardware_acceleration = true;
  return s;
}

// Needs at least two games. A clip named after a recording id, such as "demo-1-clip", can be
// traced to its game by that name, while "baron-steal" contains neither demo id.
std::vector<ClipEntry> demo_clips(const std::vector<Timeline>& games) {
  std::vector<ClipEntry> clips = {
      demo_clip_entry(games[0].recording_id + "-clip", 3, 22'000'000),
      demo_clip_entry("baron-steal", 5, 9'400'000),
      demo_clip_entry(games[1].recording_id + "-clip", 26, 15'800'000),
      demo_clip_entry("pentakill", 74, 31'200'000),
  };
  for (ClipEntry& clip : clips)
    clip.thumbnail = fresh_thumbnail_path(clip);
  return clips;
}

void fill_demo_data(AppState& state) {
  state.status = Status{"monitoring", false, std::nullopt, true};
  state.connected = state.history_loaded = state.clips_loaded = true;
  std::vector<Timeline> games = demo_timelines();
  for (const Timeline& game : games)
    state.history.push_back(summarize_game(game));
  state.clips = demo_clips(games);
  state.audio_devices = AudioDevices{{AudioDevice{"mic-1", "Microphone (USB Audio)", true}},
                                     {AudioDevice{"out-1", "Speakers (Realtek)", true},
                                      AudioDevice{"out-2", "Headphones (USB Audio)", false}}};
  state.encoders = Encoders{{EncoderInfo{"jim_nvenc", true, true}}, "jim_nvenc"};
  state.settings = demo_settings();
  // The form and the process list below both read the settings through the optional, so the
  // assignment has to come first.
  state.settings_form.load(*state.settings);
  demo_running_processes(state.settings->audio.capture_apps, state.running_processes);
}

void start_ffmpeg_fetcher(AppState& state) {
  auto [sender, receiver] = base::channel<FfmpegFetchEvent>();
  // The lambda is mutable because it moves the sender out of its own capture, so it is good for
  // one run.
  spawn_worker([sender = std::move(sender)]() mutable { ffmpeg_fetch_main(std::move(sender)); });
  state.ffmpeg_rx = std::move(receiver);
}

}  // namespace

AppState app_init() {
  bool autostart = autostart_enabled();
  bool tooling = has_tooling_flag();
  // "--live" counts only beside a tooling flag. It turns the demo off, yet such a run still
  // fetches no FFmpeg, since the test below looks at tooling and not at demo.
  bool demo = tooling && !has_whole_argument("--live");
  AppState state(DaemonClient::spawn(demo));
  state.autostart = autostart;
  state.demo = demo;
  if (demo) fill_demo_data(state);
  bool hidden = has_whole_argument("--hidden");
  if (!tooling && !hidden && ffmpeg_missing() && !ffmpeg_downloading()) start_ffmpeg_fetcher(state);
  return state;
}

}  // namespace morvex
