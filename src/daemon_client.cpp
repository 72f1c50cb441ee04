/*
 * Moves requests to the recorder onto a worker thread, so the main thread does not wait for the
 * pipe. A job goes through send and the job channel to carry_out; its reply is queued, the waker
 * is called, and drain_replies collects it. One worker takes the jobs in turn, so replies keep the
 * order of the jobs, after a first Connect reply that no job asked for.
 */
#include "src/daemon_client.h"

#include <system_error>
#include <thread>

#include "base/fatal.h"
#include "base/thread_name.h"
#include "src/daemon_dirs.h"
#include "src/settings_reply.h"

namespace morvex {
namespace {

// The worker's Connect job answers null on success.
base::Result<json::Value> connect(const DaemonLink& link) {
  TRY(ensure_daemon_running(link.config, link.launch));
  return json::Value(nullptr);
}

base::Result<json::Value> read_log() {
  return json::Value(TRY(read_daemon_log_tail(200)));
}

// Settings come straight from the reply's text, with no value between;
// a reply that does not read so goes on as its data.
DaemonReply settings_request(const DaemonLink& link, DaemonJob job) {
  // The moves empty only command and payload; op is still valid for the replies below.
  auto line = ipc_exchange(link.config, std::move(job.command), std::move(job.payload));
  if (!line) return DaemonReply{base::err(std::move(line.error())), job.op};
  if (std::optional<Settings> settings = read_settings_straight(*line))
    return DaemonReply{json::Value(nullptr), job.op, std::move(*settings)};
  return DaemonReply{reply_data(*line), job.op};
}

// Operations without a case of their own go out as plain requests, so a new one needs a case only
// when it does more than that.
DaemonReply carry_out(const DaemonLink& link, DaemonJob job) {
  switch (job.op) {
    case DaemonOp::Connect:
      return DaemonReply{connect(link), job.op};
    case DaemonOp::ReadLog:
      return DaemonReply{read_log(), job.op};
    case DaemonOp::GetSettings:
    case DaemonOp::ResetSettings:
      return settings_request(link, std::move(job));
    default:
      return DaemonReply{ipc_request(link.config, std::move(job.command), std::move(job.payload)),
                         job.op};
  }
}

}  // namespace

DaemonLink DaemonLink::from_env() {
  return {IpcConfig::from_env(), DaemonLaunch::from_process()};
}

DaemonClient DaemonClient::spawn(bool demo) {
  return demo ? spawn(true, DaemonLink{}) : spawn(false, DaemonLink::from_env());
}

DaemonClient DaemonClient::spawn(bool demo, DaemonLink link) {
  auto [job_sender, job_receiver] = base::channel<DaemonJob>();
  auto [reply_sender, reply_receiver] = base::channel<DaemonReply>();
  auto replies = std::make_shared<ReplyQueue>(std::move(reply_receiver));
  // Shared because the detached worker may outlive the client and still lock the slot.
  auto waker = std::make_shared<WakerSlot>();
  if (!demo) {
    try {
      std::thread(daemon_worker_main, std::move(reply_sender), std::move(job_receiver), waker,
                  std::move(link))
          .detach();
    } catch (const std::system_error&) {
      // Without a worker no reply would ever come, so a thread that cannot start is fatal.
      base::fatal("spawn daemon worker");
    }
  }
  // In demo mode the worker's ends are dropped here: sends go nowhere and
  // no reply ever arrives.
  return DaemonClient(std::move(job_sender), std::move(replies), std::move(waker), demo);
}

void DaemonClient::send(DaemonOp op, Command command, std::optional<json::Value> payload) const {
  if (demo_) return;
  jobs_.send(DaemonJob{std::move(command), std::move(payload), op});
}

std::vector<DaemonReply> DaemonClient::drain_replies() const {
  std::lock_guard lock(replies_->mutex);
  std::vector<DaemonReply> out;
  // try_recv does not wait, so an empty queue gives an empty vector at once.
  while (auto reply = replies_->receiver.try_recv())
    out.push_back(std::move(*reply));
  return out;
}

void DaemonClient::set_waker(Waker wake) const {
  // Declared before the lock so that it is destroyed after the unlock: a wake function whose
  // destructor came back to this slot would otherwise deadlock.
  std::optional<Waker> old;
  std::lock_guard lock(waker_->mutex);
  old = std::exchange(waker_->wake, std::move(wake));
}

void DaemonClient::wake_ui(WakerSlot& slot) {
  std::lock_guard lock(slot.mutex);
  if (slot.wake) (*slot.wake)();
}

void daemon_worker_main(base::Sender<DaemonReply> replies, base::Receiver<DaemonJob> jobs,
                        std::shared_ptr<WakerSlot> waker, DaemonLink link) {
  base::set_thread_name("daemon-ipc");
  // Jobs sent meanwhile wait in the channel until the recorder answers or the attempt fails. A
  // failure does not end the worker; later jobs are still tried and report their own errors.
  replies.send(DaemonReply{connect(link), DaemonOp::Connect});
  DaemonClient::wake_ui(*waker);
  while (auto job = jobs.recv()) {
    // A reply nobody can take any more is dropped; the queue is still
    // worked off.
    replies.send(carry_out(link, std::move(*job)));
    // Waking must follow the send: the other way round, the event loop could drain an empty queue
    // and miss the reply.
    DaemonClient::wake_ui(*waker);
  }
}

}  // namespace morvex
