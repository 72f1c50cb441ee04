/*
 * Remembers which server id belongs to which notification tag and turns an invoked action into the
 * activation its handler receives. Tags link a new notification to the one it replaces, and server
 * ids link a signal back to its notification. Entries stand oldest first, with at most one for
 * each tag.
 */
#include "tarn-notify/shown_notifications.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/siphash.h"

namespace tarn {
namespace {

// "é" is C3 A9 in UTF-8: C3 counts and A9 does not, so it makes one character.
std::size_t scalar_count(std::string_view text) {
  // Continuation bytes do not start a character.
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string notification_tag(std::string_view id) {
  if (scalar_count(id) <= 64) return std::string(id);
  std::vector<std::uint8_t> bytes(id.begin(), id.end());
  bytes.push_back(0xFF);
  return fmt::format("{:016x}", base::sip_hash_1_3(base::SipKey{}, bytes));
}

std::optional<std::uint32_t> ShownNotifications::replaces(std::string_view tag) const {
  for (const ShownNotification& shown : entries_)
    if (shown.tag == tag) return shown.server_id;
  return std::nullopt;
}

void ShownNotifications::record(ShownNotification shown) {
  // Done before the size check, so that showing a known tag again in a full list pushes out no
  // other entry.
  std::erase_if(entries_, [&](const ShownNotification& old) { return old.tag == shown.tag; });
  if (entries_.size() >= kMostShown) entries_.erase(entries_.begin());
  entries_.push_back(std::move(shown));
}

// The pointer goes into the vector and holds only until the next record().
const ShownNotification* ShownNotifications::find(std::uint32_t server_id) const {
  for (const ShownNotification& shown : entries_)
    if (shown.server_id == server_id) return &shown;
  return nullptr;
}

std::optional<ToastActivation> activation_for(const ShownNotification& shown,
                                              std::string_view action_key) {
  if (std::ranges::find(shown.actions, action_key) == shown.actions.end()) return std::nullopt;
  ToastActivation activation{shown.id, shown.params};
  if (action_key != "default") {
    activation.args.emplace_back("tarn.action", std::string(action_key));
    activation.args.emplace_back("tarn.id", shown.id);
  }
  // Pairs compare by key and then value, so the added "tarn." entries are sorted in among the
  // params.
  std::ranges::sort(activation.args);
  return activation;
}

}  // namespace tarn
