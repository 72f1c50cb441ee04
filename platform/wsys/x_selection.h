#pragma once

// The CLIPBOARD selection on a connection and an unmapped window of its
// own, for the one thread that serves the clipboard: it owns the selection
// with a set of targets and answers other programs' requests for them
// (ICCCM 2.2, INCR for large data), and reads the targets another owner
// offers. Every wait on a peer has a time limit; nothing a peer sends
// stops the program.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace wsys {

// One target the owner offers, with its bytes.
struct SelectionTarget {
  std::string name;
  std::shared_ptr<const std::string> data;
};

// The sizes a transfer keeps to: a property holds at most a chunk, larger
// data goes by INCR; a transfer over the cap is abandoned; a peer that
// stops sending or deleting is given up after the idle limit. Every chunk
// costs the requestor and the owner a round trip each, so a chunk is as
// large as the server takes in one request, up to 1 MiB, which every
// requestor reads in one go (xsel reads at most 4,000,000 bytes a time).
inline constexpr std::size_t kSelectionChunk = 1024 * 1024;
inline constexpr std::size_t kSelectionCap = 64 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kSelectionIdleLimit{2000};

class XSelection {
 public:
  // Connects to the display the environment names; fails without one.
  static base::Result<std::unique_ptr<XSelection>> open();
  ~XSelection();
  XSelection(const XSelection&) = delete;
  XSelection& operator=(const XSelection&) = delete;

  // The connection's file descriptor, for the owner's poll.
  [[nodiscard]] int fd() const;

  // Takes the selection with these targets (TARGETS and TIMESTAMP are
  // answered besides); everything offered before is dropped.
  base::Result<void> own(std::vector<SelectionTarget> targets);
  // Gives the selection up when this connection holds it.
  base::Result<void> disown();
  // Moved by every own, disown and loss of the selection to another
  // program.
  [[nodiscard]] std::uint64_t sequence() const;
  // This connection holds the selection, by its own record and by the
  // server's answer.
  [[nodiscard]] bool owned();

  // The targets the current owner offers; none when there is no owner or
  // it does not answer in time.
  [[nodiscard]] std::optional<std::vector<std::string>> read_targets();
  // One target's bytes, INCR included; none when the owner refuses, stops
  // answering for the idle limit or sends more than the cap.
  [[nodiscard]] std::optional<std::string> read(std::string_view target);

  // Handles every event that has arrived: requests for the offered
  // targets, INCR chunks, the loss of the selection.
  void dispatch();
  // When the next transfer in progress is given up, for the owner's poll.
  [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> next_deadline() const;

  // Hands the offered targets to the clipboard manager, when one runs
  // (SAVE_TARGETS on CLIPBOARD_MANAGER), serving its requests until it
  // answers or `limit` passes; true when it took them.
  bool save_to_manager(std::chrono::milliseconds limit);

  struct State;

 private:
  explicit XSelection(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

// The 32-bit items of a format-32 property, None left out; trailing bytes
// that make no whole item are ignored.
[[nodiscard]] std::vector<std::uint32_t> property_atoms(std::string_view bytes);
// MULTIPLE's target and property pairs, in order; an odd last item is
// ignored.
[[nodiscard]] std::vector<std::pair<std::uint32_t, std::uint32_t>> atom_pairs(
    std::string_view bytes);

// An INCR transfer coming in: chunks until an empty one, abandoned past the
// cap.
struct IncrReceive {
  std::string data;
  bool done = false;
  bool failed = false;
};
void incr_receive_chunk(IncrReceive& transfer, std::string_view chunk, std::size_t cap);

// Text as the STRING target carries it (ISO 8859-1), and back; characters
// beyond Latin-1 become "?".
[[nodiscard]] std::string latin1_from_utf8(std::string_view text);
[[nodiscard]] std::string utf8_from_latin1(std::string_view bytes);

}  // namespace wsys
