/*
 * Plays the recorder for tests: it answers commands as a real one would, but the videos it makes
 * are empty files. handle() picks the action by command name and works on two pieces of state, the
 * settings as one JSON value and at most one running recording. Starting a recording writes a
 * timeline file, and stopping reads that file back, completes it and returns the path of the
 * video. Errors travel back as text for the reply.
 */
#include "testing/record-daemon/recorder.h"

#include <time.h>

#include <fstream>

#include <iterator>

#include <fmt/format.h>

#include "platform/json/reader.h"
#include "platform/os/random.h"
#include "platform/os/terminal_text.h"

namespace record_daemon {
namespace {

using Clock = std::chrono::system_clock;

// Formats in UTC. The buffer holds 64 bytes, while the longest format used here gives 19
// characters; a longer one needs a look at that size.
std::string utc_text(Clock::time_point at, const char* format) {
  std::time_t seconds = Clock::to_time_t(at);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

// RFC 3339 with milliseconds, as 2026-03-14T18:05:09.250Z.
std::string rfc3339(Clock::time_point at) {
  // The remainder leaves only the part below a second, and {:03} pads it, so 7 ms reads ".007Z".
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()) % 1000;
  return fmt::format("{}.{:03}Z", utc_text(at, "%Y-%m-%dT%H:%M:%S"), millis.count());
}

// The time is stored as a pair of whole seconds and remaining nanoseconds: 75.5 s becomes [75,
// 500000000].
json::Value event(std::int64_t seconds, std::int32_t nanos, std::string_view type) {
  return {{"video_timestamp", {seconds, nanos}},
          {"event_type", type},
          {"description", ""},
          {"raw_data", nullptr}};
}

// Written whole to a neighbour first, so that a reader never sees half.
base::Result<void> write_json(const std::filesystem::path& path, const json::Value& value) {
  std::filesystem::path partial = path;
  partial += ".partial";
  {
    // The inner block closes the stream, and so flushes it, before the rename. If formatting or
    // writing fails, the function returns here and the file at the real path keeps its former
    // content.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << TRY(json::write_pretty(value));
    if (!out) return base::err("cannot write " + partial.native());
  }
  std::error_code error;
  // The neighbour lies in the same folder and thus on the same file system, where rename replaces
  // the target in one step.
  std::filesystem::rename(partial, path, error);
  if (error) return base::err("cannot write " + path.native() + ": " + error.message());
  return {};
}

// Turns "{date}_{time}_{champion}" into "2026-03-14_18-05-09_Unknown". Each key is searched again
// from the start until it is gone, so a replacement value must not contain its own key or the loop
// would not end. Unknown placeholders stay as they are.
std::string expand_pattern(std::string pattern, Clock::time_point at) {
  auto replace = [&](std::string_view key, const std::string& value) {
    for (std::size_t at_key; (at_key = pattern.find(key)) != std::string::npos;) {
      pattern.replace(at_key, key.size(), value);
    }
  };
  replace("{date}", utc_text(at, "%Y-%m-%d"));
  replace("{time}", utc_text(at, "%H-%M-%S"));
  replace("{champion}", "Unknown");
  replace("{queue_type}", "custom");
  return pattern;
}

}  // namespace

// default_settings() reads data_dir_, so the class has to declare data_dir_ before settings_:
// members are initialised in order of declaration, not in the order written here.
Recorder::Recorder(std::filesystem::path data_dir)
    : data_dir_(std::move(data_dir)), settings_(default_settings()) {}

// Builds a fresh value on each call, used at construction and by resetSettings. The output path
// depends on the data folder, so these defaults cannot be a constant.
json::Value Recorder::default_settings() const {
  return {
      {"video",
       {{"encoder_preset", {{"type", "x264"}, {"preset", "veryfast"}, {"bitrate", 6000u}}},
        {"quality", "high"},
        {"frame_rate", 60u},
        {"hardware_acceleration", false}}},
      {"output",
       {{"path", (data_dir_ / "recordings").native()},
        {"naming_pattern", "{date}_{time}_{champion}"},
        {"container", "mp4"}}},
      {"audio",
       {{"enabled", true},
        {"bitrate", 160u},
        {"sample_rate", 48000u},
        {"channels", 2u},
        {"capture_game", true},
        {"game_volume", 100u},
        {"capture_mic", false},
        {"mic_device", nullptr},
        {"mic_volume", 100u},
        {"capture_apps", json::Value::array()},
        {"apps_volume", 100u}}},
      {"daemon",
       {{"auto_record", true},
        {"monitor_client", true},
        {"poll_interval_ms", 1000u},
        {"socket_path", nullptr},
        {"log_level", "info"},
        {"save_timeline", true}}},
  };
}

json::Value Recorder::status() const {
  return {{"status", recording_ ? "recording" : "idle"},
          {"is_recording", recording_.has_value()},
          {"current_game_id", nullptr},
          {"client_connected", false}};
}

// updateSettings may have stored settings without this list, so a missing or non-array entry is
// replaced by an empty array first. The reference points into settings_, which makes changes to
// the list visible in getSettings; it must not be kept across a change of the settings.
json::Value& Recorder::sources() {
  json::Value& apps = settings_["audio"]["capture_apps"];
  if (!apps.is_array()) apps = json::Value::array();
  return apps;
}

// A null value means success without data. Some commands take their input from the payload,
// removeAudioSource from the argument inside the command itself.
base::Result<json::Value> Recorder::handle(std::string_view command, const json::Value& argument,
                                           const json::Value* payload) {
  if (command == "getSettings") return settings_;
  if (command == "updateSettings") {
    if (payload == nullptr || !payload->is_object()) {
      return base::err("updateSettings needs the settings as its payload");
    }
    // Replaces the settings whole, without merging: a key absent from the payload is absent from
    // the next getSettings too.
    settings_ = *payload;
    return json::Value(nullptr);
  }
  if (command == "resetSettings") {
    settings_ = default_settings();
    return settings_;
  }
  if (command == "getStatus") return status();
  if (command == "getEncoders") {
    return json::Value{{"available",
                        {{{"id", "jim_nvenc"}, {"is_hardware", true}, {"available", false}},
                         {{"id", "amd_amf_h264"}, {"is_hardware", true}, {"available", false}},
                         {{"id", "x264"}, {"is_hardware", false}, {"available", true}}}},
                       {"current", "x264"}};
  }
  if (command == "getAudioDevices") {
    // A test that needs other devices lays their answer beside the data.
    std::ifstream devices(data_dir_ / "audio-devices.json");
    // Opened anew on each request, so a test may change the file while the program runs. The
    // content is passed on as parsed, with no check of its shape.
    if (devices) {
      return json::parse(
          std::string{std::istreambuf_iterator<char>(devices), std::istreambuf_iterator<char>()});
    }
    return json::Value{
        {"input_devices", {{{"id", "mic-1"}, {"name", "Test Microphone"}, {"is_default", true}}}},
        {"output_devices", {{{"id", "out-1"}, {"name", "Test Speakers"}, {"is_default", true}}}}};
  }
  if (command == "addAudioSource") return add_source(payload);
  if (command == "removeAudioSource") return remove_source(argument);
  if (command == "updateAudioSource") return update_source(payload);
  if (command == "startRecording") return start_recording();
  if (command == "stopRecording") return stop_recording();
  if (command == "shutdown") {
    // Only sets a flag; the serving loop looks at it after the reply to this command has been
    // written.
    shutdown_ = true;
    return json::Value(nullptr);
  }
  return base::err(fmt::format("unknown command {}", command));
}

base::Result<json::Value> Recorder::add_source(const json::Value* payload) {
  if (payload == nullptr || !payload->is_object()) {
    return base::err("addAudioSource needs a source as its payload");
  }
  json::Value source = *payload;
  // A missing id and an empty one are treated alike and get the next "src-" number. The reply does
  // not carry that id, so a client finds it through getSettings.
  if (!source.contains("id") || source["id"] == "") {
    source["id"] = fmt::format("src-{}", next_source_++);
  }
  sources().push_back(source);
  return json::Value(nullptr);
}

base::Result<json::Value> Recorder::update_source(const json::Value* payload) {
  if (payload == nullptr || !payload->is_object() || !payload->contains("id")) {
    return base::err("updateAudioSource needs a source with its id as its payload");
  }
  // The first source with this id is replaced whole, so fields left out of the payload are lost.
  for (json::Value& source : sources()) {
    if (source["id"] == (*payload)["id"]) {
      source = *payload;
      return json::Value(nullptr);
    }
  }
  return base::err(
      fmt::format("no audio source {}", json::write_compact((*payload)["id"]).value_or("")));
}

base::Result<json::Value> Recorder::remove_source(const json::Value& argument) {
  const json::Value* id =
      argument.is_object() && argument.contains("id") ? &argument["id"] : nullptr;
  if (id == nullptr) return base::err("removeAudioSource needs the source's id");
  json::Value& list = sources();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)["id"] == *id) {
      // Erasing invalidates the iterator, so the function returns at once instead of going on with
      // the loop.
      list.erase(it);
      return json::Value(nullptr);
    }
  }
  return base::err(fmt::format("no audio source {}", id->dump()));
}

// Works on a local Recording and stores it in recording_ only at the end, so a start that fails on
// the timeline leaves the recorder idle.
base::Result<json::Value> Recorder::start_recording() {
  if (recording_) return base::err("already recording");
  Recording recording;
  recording.id = os::uuid_v4();
  recording.started = Clock::now();
  const json::Value& output = settings_["output"];
  // A path that is absent or empty falls back to the recordings folder below the data folder.
  std::filesystem::path folder = output.value("path", "");
  if (folder.empty()) folder = data_dir_ / "recordings";
  std::string name =
      expand_pattern(output.value("naming_pattern", "{date}_{time}"), recording.started);
  recording.video = folder / (name + "." + output.value("container", "mp4"));
  // Timelines stay below the data folder even when the settings send the videos elsewhere.
  recording.timeline = data_dir_ / "recordings" / "timelines" / (recording.id + ".json");

  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::create_directories(recording.timeline.parent_path(), error);
  // Creates the video as an empty file, or empties one that already has this name.
  std::ofstream(recording.video, std::ios::binary) << "";
  json::Value timeline = {
      {"recording_id", recording.id},
      {"start_time", rfc3339(recording.started)},
      {"duration_secs", 0},
      {"events", {event(0, 0, "game_start")}},
      {"video_file", recording.video.filename().native()},
      {"video_path", recording.video.native()},
      {"audio_tracks", json::Value::array()},
  };
  if (auto written = write_json(recording.timeline, timeline); !written) {
    return base::err(written.error());
  }
  // The log function is optional. Path and name come from settings a client can change, so control
  // characters are escaped before they reach the log.
  if (log)
    log(fmt::format("recording {} started: {}", recording.id,
                    os::escape_controls(recording.video.native())));
  // Comes last because the move empties the local value that the log line above still reads.
  recording_ = std::move(recording);
  return json::Value(nullptr);
}

base::Result<json::Value> Recorder::stop_recording() {
  if (!recording_) return base::err("not recording");
  Recording recording = std::move(*recording_);
  // Cleared before the steps that can fail, so after an error the recorder is idle and a new
  // recording can start.
  recording_.reset();
  Clock::time_point ended = Clock::now();
  auto length = std::chrono::duration_cast<std::chrono::nanoseconds>(ended - recording.started);
  // Whole seconds are cut off, not rounded: 75.5 s gives 75, and the remaining 500000000 ns go
  // into the event. That remainder stays below one billion and so fits 32 bits.
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(length);
  // Read from disk rather than kept in memory, so events that a test has added to the file in the
  // meantime survive.
  std::ifstream in(recording.timeline);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  json::Value timeline = json::parse(text).value_or(nullptr);
  // A missing file, broken JSON and JSON that is not an object all end up here.
  if (!timeline.is_object()) {
    return base::err("the timeline of " + recording.id + " is gone");
  }
  timeline["end_time"] = rfc3339(ended);
  timeline["duration_secs"] = seconds.count();
  timeline["events"].push_back(
      event(seconds.count(), static_cast<std::int32_t>((length - seconds).count()), "game_end"));
  if (auto written = write_json(recording.timeline, timeline); !written) {
    return base::err(written.error());
  }
  if (log) log(fmt::format("recording {} stopped", recording.id));
  return json::Value{{"path", recording.video.native()}};
}

}  // namespace record_daemon
