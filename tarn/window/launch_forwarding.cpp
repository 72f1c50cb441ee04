#include "tarn/window/launch_forwarding.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/os/url_scheme.h"
#include "tarn/runtime/open_url/incoming.h"
#include "tarn/runtime/open_url/instance_message.h"

namespace tarn {
namespace {

constexpr std::size_t kRecentLaunchIds = 64;
constexpr auto kForwardAge = std::chrono::seconds(5);

struct Links {
  std::mutex mutex;
  LaunchLinks links;
};

Links& links() {
  static Links held;
  return held;
}

struct RecentIds {
  std::mutex mutex;
  std::deque<std::string> ids;
};

RecentIds& recent_ids() {
  static RecentIds ring;
  return ring;
}

struct Pending {
  std::mutex mutex;
  std::vector<PendingLaunch> launches;
  bool closed = false;
  bool pending = false;
};

Pending& pending() {
  static Pending held;
  return held;
}

LaunchLinks current_links() {
  std::lock_guard lock(links().mutex);
  return links().links;
}

void relaunch(std::vector<std::string> args) {
  if (auto start = current_links().relaunch_for_handed_launch) start(std::move(args));
}

// True when the id was seen; otherwise remembered.
bool seen_before(const std::string& id) {
  RecentIds& ring = recent_ids();
  std::lock_guard lock(ring.mutex);
  if (std::ranges::find(ring.ids, id) != ring.ids.end()) return true;
  ring.ids.push_back(id);
  if (ring.ids.size() > kRecentLaunchIds) ring.ids.pop_front();
  return false;
}

// The check and the record share one lock: a launch recorded after the
// quit took the list would never start its new instance.
bool keep_pending(const std::vector<std::string>& args) {
  std::lock_guard lock(pending().mutex);
  if (pending().closed) return false;
  pending().launches.push_back(PendingLaunch{std::chrono::steady_clock::now(), args});
  pending().pending = true;
  return true;
}

}  // namespace

void set_launch_links(LaunchLinks given) {
  std::lock_guard lock(links().mutex);
  links().links = std::move(given);
}

bool launch_quit_running() {
  auto running = current_links().quit_running;
  return !running || running();
}

bool act_on_launch(std::vector<std::string> args) {
  std::vector<std::string> rest;
  std::optional<std::string> launch_id;
  for (std::string& arg : args) {
    if (arg.starts_with(kLaunchIdArgument)) {
      if (!launch_id) launch_id = arg;
    } else {
      rest.push_back(std::move(arg));
    }
  }
  if (launch_id && seen_before(*launch_id)) return false;
  if (!launch_quit_running() || !keep_pending(rest)) {
    relaunch(std::move(rest));
    return true;
  }
  bool any_url = false;
  for (const std::string& arg : rest) {
    if (!os::has_url_scheme(arg)) continue;
    any_url = true;
    incoming_push(arg);
  }
  if (any_url) return true;
  auto waker = current_links().launch_waker;
  if (!waker || !waker()) forward_pending_launches();
  return true;
}

void forward_pending_launches() {
  std::vector<PendingLaunch> taken;
  {
    std::lock_guard lock(pending().mutex);
    pending().closed = true;
    pending().pending = false;
    taken = std::exchange(pending().launches, {});
  }
  const auto now = std::chrono::steady_clock::now();
  for (PendingLaunch& launch : taken)
    if (now - launch.received < kForwardAge) relaunch(std::move(launch.args));
}

void clear_pending_launches() {
  std::lock_guard lock(pending().mutex);
  pending().launches.clear();
  pending().pending = false;
}

bool launches_pending() {
  std::lock_guard lock(pending().mutex);
  return pending().pending;
}

std::vector<PendingLaunch> pending_launches() {
  std::lock_guard lock(pending().mutex);
  return pending().launches;
}

}  // namespace tarn
