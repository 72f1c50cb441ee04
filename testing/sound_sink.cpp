/*
 * Runs a private sound server and a recorder as child processes, and measures tones in what was
 * recorded. PulseSink starts both through spawn and ends them through stop; the recorder's
 * standard output goes to a file, which recorded() reads back as samples. The asoundrc functions
 * only build configuration text, which the caller has to put where ALSA reads it. stepped_second
 * rests on tone_amplitude, run once for each candidate tone.
 */
#include "testing/sound_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string_view>
#include <thread>

extern char** environ;

namespace testing {
namespace {

using namespace std::chrono_literals;

// The test's environment with `storage`'s variables in place of its own
// of those names: a variable listed twice would be read at its first
// place, and the sound server would write into the test's home.
std::vector<char*> environment_with(std::vector<std::string>& storage) {
  const auto overridden = [&storage](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    for (const std::string& s : storage)
      if (std::string_view(s).substr(0, s.find('=')) == name) return true;
    return false;
  };
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (!overridden(*e)) env.push_back(*e);
  // These pointers lead into `storage`'s own strings, so the caller must keep it alive and
  // unchanged until the child is spawned.
  for (std::string& s : storage)
    env.push_back(s.data());
  env.push_back(nullptr);
  return env;
}

// Returns the child's pid, or -1 when it could not be spawned. `out` is truncated on opening, so
// each start discards the output of the one before.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> extra_env,
            const std::filesystem::path& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (std::string& a : argv)
    args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> env = environment_with(extra_env);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Allows about 2 s (200 waits of 10 ms) after SIGTERM, then uses SIGKILL. Either way the child is
// reaped and `pid` becomes -1, which makes a second stop do nothing.
void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace

PulseSink::PulseSink(const std::filesystem::path& folder) : folder_(folder) {
  std::filesystem::create_directories(folder / "home");
  std::filesystem::create_directories(folder / "run");
  const std::filesystem::path socket = folder / "run" / "native";
  server_ = "unix:" + socket.string();
  recording_ = folder / "monitor.raw";
  // With --daemonize=no the spawned pid stays the server's own, so stop reaches it; the idle time
  // of -1 keeps it running while no client is connected.
  daemon_ =
      spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "--log-target=stderr", "-L",
             "module-native-protocol-unix socket=" + socket.string() + " auth-anonymous=1", "-L",
             "module-null-sink sink_name=sink rate=48000 channels=1", "-L", "module-always-sink"},
            {"HOME=" + (folder / "home").string(), "XDG_RUNTIME_DIR=" + (folder / "run").string(),
             "PULSE_RUNTIME_PATH=" + (folder / "run").string()},
            folder / "pulseaudio.out");
  if (daemon_ <= 0) {
    ADD_FAILURE() << "pulseaudio did not start";
    return;
  }
  for (int i = 0; i < 1000 && !std::filesystem::exists(socket); ++i)
    std::this_thread::sleep_for(10ms);
  if (!std::filesystem::exists(socket)) ADD_FAILURE() << "pulseaudio made no socket";
}

PulseSink::~PulseSink() {
  // The recorder is the daemon's client, so it ends first.
  stop(recorder_);
  stop(daemon_);
}

std::string PulseSink::asoundrc() const {
  return "pcm.!default { type pulse server \"" + server_ +
         "\" }\nctl.!default { type pulse server \"" + server_ + "\" }\n";
}

void PulseSink::start_recording() {
  // An earlier recorder must be gone before the spawn truncates the file they would otherwise
  // share.
  stop(recorder_);
  recorder_ = spawn({"parec", "--raw", "--format=float32le", "--rate=48000", "--channels=1",
                     "--latency-msec=20", "--device=sink.monitor", "--server=" + server_},
                    {"HOME=" + (folder_ / "home").string()}, recording_);
  ASSERT_GT(recorder_, 0) << "parec did not start";
}

void PulseSink::stop_recording() {
  stop(recorder_);
}

std::vector<float> PulseSink::recorded() const {
  std::ifstream in(recording_, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The division drops an incomplete last sample, which a recorder still writing can leave: 10
  // bytes give 2 samples.
  std::vector<float> samples(bytes.size() / sizeof(float));
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

std::string file_sink_asoundrc(const std::filesystem::path& path) {
  return "pcm.!default { type file slave.pcm \"null\" file \"" + path.string() +
         "\" format \"raw\" }\n";
}

std::string missing_device_asoundrc() {
  return "pcm.!default { type hw card 97 }\nctl.!default { type hw card 97 }\n";
}

double tone_amplitude(std::span<const float> samples, double rate, double hertz) {
  if (samples.empty()) return 0.0;
  const double w = 2.0 * std::numbers::pi * hertz / rate;
  const double coefficient = 2.0 * std::cos(w);
  double s1 = 0.0;
  double s2 = 0.0;
  for (float x : samples) {
    const double s0 = x + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // For a full-scale sine with whole cycles in 48000 samples the root of this is 24000, and 2 ·
  // 24000 / 48000 gives 1. Rounding can push a power near zero below it, hence the clamp before
  // the root.
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
}

std::optional<int> stepped_second(std::span<const float> samples, double rate) {
  int best = -1;
  double best_amplitude = 0.0;
  double total = 0.0;
  // Second 3 stands for 500 Hz, and the range ends at 1100 Hz. The tones lie 100 Hz apart, so a
  // window of a multiple of 10 ms (480 samples at 48000) holds whole cycles of each and keeps them
  // from leaking into one another.
  for (int second = 0; second < 10; ++second) {
    const double a = tone_amplitude(samples, rate, 200.0 + 100.0 * second);
    total += a;
    if (a > best_amplitude) {
      best_amplitude = a;
      best = second;
    }
  }
  // In silence nothing exceeds 0 and `best` stays -1. Otherwise the strongest tone needs an
  // amplitude of 0.05 and 60% of the sum of all ten: 0.5 beside 0.2 passes (0.6 · 0.7 = 0.42),
  // while 0.5 beside 0.4, as in a window across a step, does not (0.6 · 0.9 = 0.54).
  if (best < 0 || best_amplitude < 0.05 || best_amplitude < 0.6 * total) return std::nullopt;
  return best;
}

}  // namespace testing
