/*
 * Finds the PCI graphics cards that have a connected display by reading sysfs, and lists their ids
 * with the boot card first. Card directories are filtered and sorted by number, then reduced to
 * distinct ids. primary_display_vendor keeps the first vendor for the life of the process, and
 * start_display_vendor_thread can fill that value ahead of its first reader.
 */
#include "tarn/render/display_probe.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

#include "base/thread_name.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// None means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> read_small_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  // sysfs attributes are a page at most; a longer file is not one.
  text.resize(4096);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// "card<N>" exactly: connectors ("card0-HDMI-A-1") and render nodes differ.
std::optional<unsigned> card_number(std::string_view name) {
  if (!name.starts_with("card") || name.size() == 4) return std::nullopt;
  unsigned number = 0;
  const char* first = name.data() + 4;
  const char* last = name.data() + name.size();
  // The number must reach the end of the name: "card0-HDMI-A-1" stops at the dash and is refused.
  const auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc{} || end != last) return std::nullopt;
  return number;
}

bool on_pci_bus(const fs::path& card) {
  std::error_code error;
  // The link's last path component names the bus; a missing link sets the error and counts as not
  // PCI.
  const fs::path subsystem = fs::read_symlink(card / "device" / "subsystem", error);
  return !error && subsystem.filename() == "pci";
}

bool has_connected_connector(const fs::path& drm, std::string_view card) {
  std::error_code error;
  // The dash keeps the connectors of card10 from counting for card1.
  const std::string prefix = std::string(card) + "-";
  for (fs::directory_iterator it(drm, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const auto status = read_small_file(it->path() / "status");
    // Compared whole, because "disconnected" also contains the word.
    if (status && trimmed(*status) == "connected") return true;
  }
  return false;
}

std::optional<std::uint32_t> read_id(const fs::path& path) {
  const auto text = read_small_file(path);
  if (!text) return std::nullopt;
  return parse_pci_id(*text);
}

struct ProbedCard {
  unsigned number = 0;
  DisplayAdapterId id;
  bool primary = false;
};

std::vector<ProbedCard> probed_cards(const fs::path& drm) {
  std::vector<ProbedCard> cards;
  std::error_code error;
  for (fs::directory_iterator it(drm, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const auto number = card_number(name);
    if (!number || !on_pci_bus(it->path()) || !has_connected_connector(drm, name)) continue;
    const fs::path device = it->path() / "device";
    const auto vendor = read_id(device / "vendor");
    const auto id = read_id(device / "device");
    if (!vendor || !id) continue;
    // Optional, unlike the two ids: without the file the card is kept but is not primary.
    const auto boot_vga = read_small_file(device / "boot_vga");
    cards.push_back({*number, {*vendor, *id}, boot_vga && trimmed(*boot_vga) == "1"});
  }
  // Directory order is unspecified. Sorting by number rather than name puts card2 before card10.
  std::ranges::sort(cards, {}, &ProbedCard::number);
  return cards;
}

}  // namespace

std::optional<std::uint32_t> parse_pci_id(std::string_view text) {
  text = trimmed(text);
  // from_chars takes no prefix in base 16 and would stop at the x. "0x1a2b\n" gives 6699; "0x"
  // alone, trailing characters or a value over 32 bits give none.
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<DisplayAdapterId> probe_display_gpus(const fs::path& sysfs_root) {
  std::vector<DisplayAdapterId> ids;
  for (const ProbedCard& card : probed_cards(sysfs_root / "class" / "drm")) {
    if (card.primary) {
      // Erased first so that an id already listed moves to the front instead of appearing twice.
      // Cards A, B (primary), A give B, A.
      std::erase(ids, card.id);
      ids.insert(ids.begin(), card.id);
    } else if (std::ranges::find(ids, card.id) == ids.end()) {
      ids.push_back(card.id);
    }
  }
  return ids;
}

std::optional<std::uint32_t> primary_display_vendor() {
  // Initialised once even when threads race: later callers wait for the running probe. A result of
  // none is kept too, so a display connected afterwards goes unnoticed.
  static const std::optional<std::uint32_t> vendor = [] {
    const auto ids = probe_display_gpus();
    return ids.empty() ? std::nullopt : std::optional(ids.front().vendor_id);
  }();
  return vendor;
}

void start_display_vendor_thread() {
  try {
    // Detached, as nothing waits for it; the call's only purpose is to fill the static value.
    std::thread([] {
      base::set_thread_name("tarn-display-vendor");
      (void)primary_display_vendor();
    }).detach();
  } catch (const std::system_error&) {
    // The first reader probes instead.
  }
}

}  // namespace tarn
