#pragma once

// The main thread's handle on the recorder worker "daemon-ipc": jobs go out
// on one channel, replies come back on another, and the worker wakes the
// event loop after each reply.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "platform/json/value.h"
#include "src/daemon.h"
#include "src/ipc.h"
#include "src/settings.h"

namespace morvex {

// The tag a job carries and its reply returns.
enum class DaemonOp : std::uint8_t {
  // Runs ensure_daemon_running; the job's command is ignored.
  Connect = 0,
  GetSettings = 1,
  UpdateSettings = 2,
  ResetSettings = 3,
  GetStatus = 4,
  GetEncoders = 5,
  GetAudioDevices = 6,
  AddAudioSource = 7,
  RemoveAudioSource = 8,
  UpdateAudioSource = 9,
  StartRecording = 10,
  StopRecording = 11,
  Shutdown = 12,
  // Reads the last 200 lines of the recorder's log; the command is ignored.
  ReadLog = 13,
};

struct DaemonJob {
  // Sent unchanged; never compared with the op.
  Command command;
  std::optional<json::Value> payload;
  DaemonOp op;
};

struct DaemonReply {
  // The reply's data (a JSON string with the text for ReadLog, null for
  // Connect), or the error text of the step that failed.
  base::Result<json::Value> result;
  DaemonOp op;
  // The settings of a settings reply the worker read straight from its
  // line (its data then null). Without them the settings are read from the
  // data, which also names why they do not read.
  std::optional<Settings> settings = std::nullopt;
};

// Asks the event loop to run an update soon; callable from any thread.
using Waker = std::function<void()>;

struct WakerSlot {
  std::mutex mutex;
  std::optional<Waker> wake;
};

// What the worker talks to: the recorder's pipe and where to find the
// program when it has to be started.
struct DaemonLink {
  IpcConfig config;
  DaemonLaunch launch;

  static DaemonLink from_env();
};

class DaemonClient {
 public:
  // Starts the worker thread, unless `demo` is set: then nothing is started
  // and the recorder is never contacted.
  static DaemonClient spawn(bool demo);
  static DaemonClient spawn(bool demo, DaemonLink link);

  // Queues a job and returns at once; dropped in demo mode or once the
  // worker has gone.
  void send(DaemonOp op, Command command, std::optional<json::Value> payload = std::nullopt) const;

  // Every reply waiting now, in the order the worker sent them.
  std::vector<DaemonReply> drain_replies() const;

  // Replaces (and releases) the wake function the worker calls.
  void set_waker(Waker wake) const;

  // Calls the stored wake function, if any, while holding the slot's lock:
  // the function must not touch the slot.
  static void wake_ui(WakerSlot& slot);

 private:
  struct ReplyQueue {
    explicit ReplyQueue(base::Receiver<DaemonReply> r) : receiver(std::move(r)) {}
    std::mutex mutex;
    base::Receiver<DaemonReply> receiver;
  };

  DaemonClient(base::Sender<DaemonJob> jobs, std::shared_ptr<ReplyQueue> replies,
               std::shared_ptr<WakerSlot> waker, bool demo)
      : jobs_(std::move(jobs)),
        replies_(std::move(replies)),
        waker_(std::move(waker)),
        demo_(demo) {}

  base::Sender<DaemonJob> jobs_;
  std::shared_ptr<ReplyQueue> replies_;
  std::shared_ptr<WakerSlot> waker_;
  bool demo_;
};

// The body of the "daemon-ipc" thread: makes sure the recorder runs, then
// carries out one job at a time until the job channel is closed and empty.
void daemon_worker_main(base::Sender<DaemonReply> replies, base::Receiver<DaemonJob> jobs,
                        std::shared_ptr<WakerSlot> waker, DaemonLink link);

}  // namespace morvex
