#include "src/probe.h"

#include <gtest/gtest.h>

#include <thread>

#include "morvex_programs.h"
#include "platform/json/reader.h"
#include "testing/command_run.h"
#include "testing/fake_recorder.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {

using namespace std::chrono_literals;
using testing::CommandRun;
using testing::FakeAnswer;
using testing::FakeRecorder;
using testing::FakeRequest;
using testing::run_command;

// A private recorder world for one morvex process.
std::string env(const testing::TempFolder& dir) {
  return "env RECORD_DAEMON_HOME=" + (dir / "home").native() +
         " XDG_RUNTIME_DIR=" + dir.path().native() + " ";
}

constexpr std::string_view kStatus =
    R"(status: {"client_connected":false,"current_game_id":null,"is_recording":false,"status":"idle"})";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

void expect_full_probe(const CommandRun& probe) {
  EXPECT_EQ(probe.code, 0);
  auto printed = lines(probe.out);
  ASSERT_EQ(printed.size(), 6u) << probe.out;
  EXPECT_EQ(printed[0], "daemon: ready");
  EXPECT_EQ(printed[1], kStatus);
  EXPECT_TRUE(printed[2].starts_with(R"(settings: {"audio":{"apps_volume":100,)")) << printed[2];
  EXPECT_TRUE(printed[3].starts_with(R"(encoders: {"available":[)")) << printed[3];
  EXPECT_TRUE(printed[4].starts_with(R"(audioDevices: {"input_devices":[)")) << printed[4];
  EXPECT_EQ(printed[5], "parsed: 60 fps, High, 0 application sources, encoder x264");
}

TEST(ProbeMode, WithoutARecorderPrintsOneLine) {
  testing::TempFolder dir;
  CommandRun probe = run_command(env(dir) + MORVEX_EXE " --probe");
  EXPECT_EQ(probe.code, 0);
  EXPECT_EQ(probe.out,
            "daemon: record-daemon was not found next to the app or in record-daemon/target\n");
}

TEST(ProbeMode, AgainstARunningRecorderPrintsSixLines) {
  testing::TempFolder dir;
  ASSERT_EQ(run_command(env(dir) + RECORD_DAEMON_EXE).code, 0) << "it detaches itself";
  for (int i = 0; i < 400 && !std::filesystem::exists(dir / "record-daemon-scratch"); ++i) {
    std::this_thread::sleep_for(5ms);
  }
  expect_full_probe(run_command(env(dir) + MORVEX_EXE " --probe"));
  IpcConfig config{dir / "record-daemon-scratch"};
  EXPECT_TRUE(ipc_request(config, CommandName::shutdown, std::nullopt));
}

TEST(ProbeMode, StartsTheRecorderBesideTheApp) {
  testing::TempFolder dir;
  std::filesystem::create_directories(dir / "app");
  std::filesystem::copy_file(MORVEX_EXE, dir / "app/morvex");
  std::filesystem::create_symlink(RECORD_DAEMON_EXE, dir / "app/record-daemon");
  expect_full_probe(run_command(env(dir) + (dir / "app/morvex").native() + " --probe"));
  IpcConfig config{dir / "record-daemon-scratch"};
  EXPECT_TRUE(ipc_request(config, CommandName::shutdown, std::nullopt));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "home/data/logs"));
}

TEST(ProbeMode, ModesAreChosenByWholeArgumentsInScanOrder) {
  testing::TempFolder dir;
  struct Case {
    std::string args;
    bool probes;
  };
  const Case cases[] = {
      {"--probe --games", false},  // --games is scanned for first
      {"--fetch-ffmpeg --probe", true},
      {"--probe=1 --gamesx", false},
      {"", false},
  };
  for (const Case& c : cases) {
    CommandRun result = run_command(env(dir) + MORVEX_EXE " " + c.args + " 2>/dev/null");
    EXPECT_EQ(result.out.starts_with("daemon: "), c.probes) << c.args << ": " << result.out;
    if (c.probes) {
      EXPECT_EQ(result.code, 0) << c.args;
    }
  }
}

class ProbeLines : public ::testing::Test {
 protected:
  testing::TempFolder dir_;
  FakeRecorder recorder_{dir_ / "rd"};
  std::vector<std::string> printed_;

  void probe() {
    std::filesystem::create_directories(dir_ / "app");
    DaemonLink link{IpcConfig{dir_ / "rd", 10s, 1ms}, DaemonLaunch{dir_ / "app", 50ms, 1ms}};
    run_probe(link, [&](const std::string& line) { printed_.push_back(line); });
  }
};

TEST_F(ProbeLines, FailedRequestsAndUnreadableSettingsAreShown) {
  recorder_.on("getStatus", [](const FakeRequest& r) { return FakeAnswer::data(r, {}); });
  recorder_.on("getEncoders",
               [](const FakeRequest& r) { return FakeAnswer::failure(r, "encoders busy"); });
  recorder_.on("getSettings", [](const FakeRequest& r) {
    return FakeAnswer::data(r, *json::parse(R"({"video":{"frame_rate":60.0}})"));
  });
  probe();
  const std::vector<std::string> expected = {
      "daemon: ready",
      "status: null",
      R"(settings: {"video":{"frame_rate":60.0}})",
      "encoders: error: encoders busy",
      "audioDevices: error: unknown command getAudioDevices",
      "parsed: failed: settings did not parse: invalid type: floating point `60.0`, expected u32",
  };
  EXPECT_EQ(printed_, expected);
}

TEST_F(ProbeLines, TheRecordersTextsArePrintedWithControlsEscaped) {
  recorder_.on("getStatus", [](const FakeRequest& r) { return FakeAnswer::no_data(r); });
  recorder_.on("getEncoders", [](const FakeRequest& r) {
    return FakeAnswer::failure(r, "\x1b]0;owned\a\x1b[2Jgone\nfake: line\r");
  });
  recorder_.on("getSettings", [](const FakeRequest& r) {
    return FakeAnswer::data(r, json::Value("tab\there \x1b[31m"));
  });
  probe();
  ASSERT_GE(printed_.size(), 4u);
  EXPECT_EQ(printed_[3], "encoders: error: \\u001b]0;owned\\u0007\\u001b[2Jgone\\nfake: line\\r");
  // JSON's own escapes stay as they are.
  EXPECT_EQ(printed_[2], R"(settings: "tab\there \u001b[31m")");
  for (const std::string& line : printed_) {
    for (char c : line)
      EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
  }
}

// A settings record whose texts hold a quotation mark, a backslash, a
// control, a C1 control and bidi controls prints as JSON that reads back
// as the record the recorder sent.
TEST_F(ProbeLines, ARecordLineReadsBackAsTheRecordsJson) {
  const json::Value sent = {
      {"output", {{"naming_pattern", "6\"0\\ \x01 \u0085 \u202e\u2066x\u2069 \u200f"}}}};
  recorder_.on("getStatus", [](const FakeRequest& r) { return FakeAnswer::no_data(r); });
  recorder_.on("getSettings", [&](const FakeRequest& r) { return FakeAnswer::data(r, sent); });
  probe();
  ASSERT_GE(printed_.size(), 3u);
  const std::string& line = printed_[2];
  ASSERT_TRUE(line.starts_with("settings: ")) << line;
  EXPECT_NE(line.find(R"(6\"0\\)"), std::string::npos) << line;
  for (const char* raw : {"\u0085", "\u202e", "\u2066", "\u2069", "\u200f", "\x01"})
    EXPECT_EQ(line.find(raw), std::string::npos) << line;
  auto read = json::parse(line.substr(std::string_view("settings: ").size()));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, sent);
}

TEST_F(ProbeLines, TheSummaryReadsItsOwnSecondRequest) {
  int settings_requests = 0;
  recorder_.on("getStatus", [](const FakeRequest& r) { return FakeAnswer::no_data(r); });
  recorder_.on("getSettings", [&](const FakeRequest& r) {
    ++settings_requests;
    if (settings_requests == 1) return FakeAnswer::data(r, json::Value::object());
    return FakeAnswer::data(r, *json::parse(R"({"settings":{"video":{
        "frame_rate":30,"quality":"ultra","encoder_preset":{"type":"amf"}},
        "audio":{"capture_apps":[{"name":"a","type":"application","device":"a.exe"}]}}})"));
  });
  probe();
  ASSERT_EQ(printed_.size(), 6u);
  EXPECT_EQ(printed_[2], "settings: {}");
  EXPECT_EQ(printed_[5], "parsed: 30 fps, Ultra, 1 application sources, encoder amd_amf_h264");
}

TEST_F(ProbeLines, SecondSettingsRequestFailing) {
  int settings_requests = 0;
  recorder_.on("getStatus", [](const FakeRequest& r) { return FakeAnswer::no_data(r); });
  recorder_.on("getSettings", [&](const FakeRequest& r) {
    return ++settings_requests == 1 ? FakeAnswer::data(r, json::Value::object())
                                    : FakeAnswer::failure(r, std::nullopt);
  });
  probe();
  ASSERT_EQ(printed_.size(), 6u);
  EXPECT_EQ(printed_[5], "parsed: daemon returned an error");
}

}  // namespace
}  // namespace morvex
