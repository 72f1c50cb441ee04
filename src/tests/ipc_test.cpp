/*
 * Runs ipc_request against a scripted recorder on a socket in a temporary folder and compares the
 * returned data or error text. The helpers build a configuration, a reply line and a printable
 * result; the session table combines them to cover replies, and later tests look at the request
 * lines the recorder received and at failures to connect, write or serialize. The last test leaves
 * sockets aside and reads the configuration from environment variables. Error texts start with the
 * stage that failed, such as "read: " or "parse response: ", so they also show how far a request
 * got.
 */
#include "src/ipc.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/json/reader.h"
#include "testing/fake_recorder.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {

using namespace std::chrono_literals;
using testing::FakeAnswer;
using testing::FakeMode;
using testing::FakeRecorder;
using testing::FakeRequest;

// Generous deadlines for answers that come; the time-out cases shorten them.
IpcConfig test_config(const std::filesystem::path& socket) {
  // Positional order: the pipe's path, the time-out for the request, the pause between tries on a
  // busy pipe.
  return IpcConfig{socket, 10s, 1ms};
}

// Results compare as text so that a mismatch prints readably.
std::string outcome(const base::Result<json::Value>& result) {
  // The prefix keeps data and an error with the same wording from comparing equal.
  return result ? "data " + *json::write_compact(*result) : "error " + result.error();
}

// The body continues after the comma and brings its own closing brace and line feed, so a case can
// leave either out. The opening takes 18 characters: a body's first character is column 19 in the
// parser's errors.
std::string reply(std::string_view body) {
  return "{\"request_id\":\"r\"," + std::string(body);
}

struct Session {
  const char* name;
  FakeAnswer answer;
  base::Result<json::Value> expected;
  // Cases that expect an answer keep this default; the one that never gets an answer sets 30 ms,
  // so the test doesn't sit out the full ten seconds.
  std::chrono::milliseconds timeout = 10s;
};

TEST(IpcRequest, ScriptedRecorderSessions) {
  // The NUL case passes its length, 30, because a string built from the bare literal would stop at
  // the NUL and lose the garbage behind it. That count takes in the NUL and the final line feed.
  const Session sessions[] = {
      {"data", FakeAnswer::raw(reply("\"success\":true,\"data\":{\"b\":[1,-2,2.5]}}\n")),
       *json::parse(R"({"b":[1,-2,2.5]})")},
      {"no data", FakeAnswer::raw(reply("\"success\":true}\n")), json::Value(nullptr)},
      {"null data", FakeAnswer::raw(reply("\"success\":true,\"data\":null}\n")),
       json::Value(nullptr)},
      {"crlf", FakeAnswer::raw(reply("\"success\":true,\"data\":7}\r\n")), json::Value(7u)},
      {"no line feed", FakeAnswer::raw(reply("\"success\":true,\"data\":7}")), json::Value(7u)},
      {"blank after", FakeAnswer::raw(reply("\"success\":true,\"data\":7} \t \n")),
       json::Value(7u)},
      {"second line ignored",
       FakeAnswer::raw(reply("\"success\":true,\"data\":1}\n") + reply("\"success\":false}\n")),
       json::Value(1u)},
      {"other id, unknown keys",
       FakeAnswer::raw(R"({"x":{"y":[]},"request_id":"other","success":true,"data":"ok"})"
                       "\n"),
       json::Value("ok")},
      {"error text", FakeAnswer::raw(reply("\"success\":false,\"error\":\"no game\"}\n")),
       base::err("no game")},
      {"error null", FakeAnswer::raw(reply("\"success\":false,\"error\":null}\n")),
       base::err("daemon returned an error")},
      {"error absent", FakeAnswer::raw(reply("\"success\":false,\"data\":1}\n")),
       base::err("daemon returned an error")},
      {"trailing characters", FakeAnswer::raw(reply("\"success\":true} x\n")),
       base::err("parse response: trailing characters at line 1 column 35")},
      {"NUL then garbage",
       FakeAnswer::raw(reply(std::string("\"success\":true}\0 not JSON {{{\n", 30))),
       base::err("parse response: trailing characters at line 1 column 34")},
      {"duplicate key", FakeAnswer::raw(reply("\"success\":true,\"success\":true}\n")),
       base::err("parse response: duplicate field `success` at line 1 column 43")},
      {"missing success", FakeAnswer::raw(reply("\"data\":1}\n")),
       base::err("parse response: missing field `success` at line 1 column 27")},
      {"success as text", FakeAnswer::raw(reply("\"success\":\"yes\"}\n")),
       base::err("parse response: invalid type: string \"yes\", expected a boolean at line 1 "
                 "column 33")},
      {"not utf-8", FakeAnswer::raw(reply("\"success\":true,\"data\":\"\xff\"}\n")),
       base::err("read: stream did not contain valid UTF-8")},
      {"closed at once", FakeAnswer::close(),
       base::err("the daemon closed the pipe without answering")},
      {"never answers", FakeAnswer::never(), base::err("the daemon did not answer in time"), 30ms},
  };
  for (const Session& session : sessions) {
    testing::TempFolder dir;
    FakeRecorder recorder(dir / "rd");
    // Captures the session by reference, which holds because the recorder is gone before the loop
    // moves to the next session.
    recorder.on_any([&](const FakeRequest&) { return session.answer; });
    IpcConfig config = test_config(dir / "rd");
    config.request_timeout = session.timeout;
    EXPECT_EQ(outcome(ipc_request(config, CommandName::getStatus, std::nullopt)),
              outcome(session.expected))
        << session.name;
  }
}

TEST(IpcRequest, ReplyLinesHaveASizeCap) {
  testing::TempFolder dir;
  FakeRecorder recorder(dir / "rd");
  // One character over the cap and without a line feed, so the length alone has to end the read.
  // The handler moves the text out instead of copying 16 MiB, so it can serve one request only.
  auto line = std::make_shared<std::string>(kMaxReplyLine + 1, ' ');
  recorder.on_any([&](const FakeRequest&) { return FakeAnswer::raw(std::move(*line)); });
  EXPECT_EQ(outcome(ipc_request(test_config(dir / "rd"), CommandName::getStatus, std::nullopt)),
            "error read: the reply line is longer than 16 MiB");
}

TEST(IpcRequest, RequestLineCarriesTheEnvelope) {
  testing::TempFolder dir;
  FakeRecorder recorder(dir / "rd");
  recorder.on_any([](const FakeRequest& request) { return FakeAnswer::no_data(request); });
  auto config = test_config(dir / "rd");
  ASSERT_TRUE(ipc_request(config, CommandName::getStatus, std::nullopt));
  ASSERT_TRUE(ipc_request(config, Command::remove_audio_source("src-1"), std::nullopt));
  ASSERT_TRUE(ipc_request(config, CommandName::updateSettings,
                          *json::parse(R"({"video":{"frame_rate":30}})")));
  // The requests ran one after another, so indexes 0 to 2 follow the order of the calls above.
  auto requests = recorder.requests();
  ASSERT_EQ(requests.size(), 3u);

  const json::Value& status = requests[0].message;
  // Three keys only: without a payload the key is left out, not sent as null.
  EXPECT_EQ(status.size(), 3u);
  EXPECT_EQ(status["type"], "request");
  EXPECT_EQ(status["command"], "getStatus");
  std::string id = status["id"].get<std::string>();
  // Comparing the raw line also fixes the key order and the absence of spaces, which the parsed
  // message can't show. The id differs from run to run, so it is taken from the message itself.
  EXPECT_EQ(requests[0].line, R"({"type":"request","id":")" + id + R"(","command":"getStatus"})");
  EXPECT_NE(requests[1].message["id"], status["id"]) << "each request has a fresh id";

  // A command with arguments travels as an object keyed by its name, where getStatus above is a
  // bare string.
  EXPECT_EQ(requests[1].message["command"],
            *json::parse(R"({"removeAudioSource":{"id":"src-1"}})"));
  EXPECT_FALSE(requests[1].message.contains("payload"));
  EXPECT_EQ(requests[2].message["payload"], *json::parse(R"({"video":{"frame_rate":30}})"));
}

TEST(IpcRequest, ConnectFailures) {
  testing::TempFolder dir;
  EXPECT_EQ(ipc_request(test_config(dir / "absent"), CommandName::getStatus, std::nullopt),
            base::err("cannot connect to daemon: No such file or directory (os error 2)"));

  auto busy = std::make_unique<FakeRecorder>(dir / "busy", FakeMode::busy);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ipc_request(test_config(dir / "busy"), CommandName::getStatus, std::nullopt),
            base::err("daemon pipe busy: Resource temporarily unavailable (os error 11)"));
  // A lower bound only: the busy error may come no sooner than kBusyRetries pauses of 1 ms, which
  // shows that the request kept trying.
  EXPECT_GE(std::chrono::steady_clock::now() - started, kBusyRetries * 1ms);

  // The 60 ms pause is longer than the whole 40 ms allowance, so the deadline passes during the
  // waiting and the time-out is reported in place of the busy error.
  IpcConfig slow{dir / "busy", 40ms, 60ms};
  EXPECT_EQ(ipc_request(slow, CommandName::getStatus, std::nullopt),
            base::err("connecting to the daemon timed out"));
}

TEST(IpcRequest, WriteAndSerializeFailures) {
  testing::TempFolder dir;
  FakeRecorder recorder(dir / "rd", FakeMode::hang_up);
  // More than the socket buffer holds, so the write is still going when the
  // recorder hangs up.
  json::Value payload(std::string(1024 * 1024, 'x'));
  auto result = ipc_request(test_config(dir / "rd"), CommandName::updateSettings, payload);
  ASSERT_FALSE(result);
  // Which of the two errors the system reports depends on how the hang-up meets the write, so both
  // count.
  EXPECT_TRUE(result.error() == "write: Broken pipe (os error 32)" ||
              result.error() == "write: Connection reset by peer (os error 104)")
      << result.error();

  // The byte 0xff can't occur in UTF-8, so the payload has no JSON text. The recorder still hangs
  // up on connections, so the prefix shows that serializing failed before any write did.
  auto bad = ipc_request(test_config(dir / "rd"), CommandName::updateSettings, json::Value("\xff"));
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("serialize: ")) << bad.error();
}

TEST(IpcConfig, RecordDaemonHomeSelectsTheScratchPipe) {
  // Pins the runtime folder so that the expected paths don't depend on the machine. The inner
  // blocks end one RECORD_DAEMON_HOME override before the next is set.
  testing::ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/7");
  {
    testing::ScopedEnv home("RECORD_DAEMON_HOME", "");
    EXPECT_EQ(IpcConfig::from_env().pipe, "/run/user/7/record-daemon");
  }
  {
    testing::ScopedEnv home("RECORD_DAEMON_HOME", std::nullopt);
    EXPECT_EQ(IpcConfig::from_env().pipe, "/run/user/7/record-daemon");
  }
  testing::ScopedEnv home("RECORD_DAEMON_HOME", "/srv/rd");
  IpcConfig config = IpcConfig::from_env();
  // The home only selects the "-scratch" name; its own path, /srv/rd, doesn't appear in the
  // pipe's.
  EXPECT_EQ(config.pipe, "/run/user/7/record-daemon-scratch");
  EXPECT_EQ(config.request_timeout, 5s);
  EXPECT_EQ(config.busy_pause, 100ms);
}

}  // namespace
}  // namespace morvex
