#pragma once

#include <atomic>
#include <memory>
#include <utility>

#include "base/channel.h"
#include "tarn-core/live.h"

namespace tarn {

// What window creation hands the new window: a channel, a wake handle that
// does nothing until the host replaces it, and a shared flag.
template <class Message>
struct WindowMailbox {
  base::Sender<Message> sender;
  base::Receiver<Message> receiver;
  std::shared_ptr<WakeTarget> wake;
  std::shared_ptr<std::atomic<bool>> flag;
};

template <class Message>
WindowMailbox<Message> window_mailbox_new() {
  auto [sender, receiver] = base::channel<Message>();
  return WindowMailbox<Message>{std::move(sender), std::move(receiver),
                                std::make_shared<WakeTarget>([] {}),
                                std::make_shared<std::atomic<bool>>(false)};
}

}  // namespace tarn
