#include "tarn/native_menu/native_menu.h"

#include <cstdio>
#include <set>
#include <utility>

#include "base/utf8.h"
#include "tarn/states/handler_cx.h"

namespace tarn {
namespace {

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Nothing is left after trimming white space.
bool blank(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const base::Utf8Char c = base::decode_utf8(text, at);
    if (!is_white_space(c.code_point)) return false;
    at += c.length;
  }
  return true;
}

void to_stderr(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

// Empties the description for good: old handler tables stop matching.
void clear_entries(NativeMenuState& state) {
  state.entries.clear();
  ++state.generation;
}

}  // namespace

base::Result<void> native_menu_validate(std::span<const NativeMenuEntry> entries) {
  std::set<std::string_view> ids;
  for (const NativeMenuEntry& e : entries) {
    if (const auto* title = std::get_if<std::string>(&e.menu); title && blank(*title))
      return base::err("empty menu title");
    if (e.separator) continue;
    if (blank(e.id) || blank(e.title)) return base::err("empty id or title");
    if (!ids.insert(e.id).second) return base::err("duplicate id " + e.id);
  }
  return {};
}

std::optional<std::size_t> native_menu_find(std::span<const NativeMenuEntry> entries,
                                            NativeMenuOwner owner, std::string_view key) {
  if (owner == NativeMenuOwner::Ended) return std::nullopt;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < entries.size() && !found; ++i)
    if (!entries[i].separator && entries[i].id == key) found = i;
  if (!found) {
    std::size_t titled = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].separator || entries[i].title != key) continue;
      found = i;
      ++titled;
    }
    if (titled != 1) found.reset();
  }
  if (found && !entries[*found].enabled) return std::nullopt;
  return found;
}

void native_menu_run(NativeMenuShared& shared, std::uint32_t version, std::string_view id,
                     const StatesView& states, HandlerCx& cx) {
  NativeMenuHandler handler;
  {
    const std::scoped_lock lock(shared.mutex);
    const NativeMenuState& s = shared.state;
    if (s.owner == NativeMenuOwner::Ended || s.version != version) return;
    const std::optional<std::size_t> at = native_menu_find(s.entries, s.owner, id);
    if (!at) return;
    const std::scoped_lock table_lock(shared.handlers_mutex);
    const NativeMenuHandlers& t = shared.table;
    if (t.generation != s.generation || *at >= t.handlers.size()) return;
    handler = t.handlers[*at];
  }
  if (handler) handler(states, cx);
}

NativeMenuHandle native_menu_install(const std::shared_ptr<NativeMenuShared>& shared,
                                     NativeMenuQueue queue, NativeMenuReport report) {
  std::weak_ptr<NativeMenuShared> weak = shared;
  auto activate = std::make_shared<const std::function<void(std::uint32_t, std::string)>>(
      [weak, queue = std::move(queue)](std::uint32_t version, std::string id) {
        if (weak.expired()) return;
        queue([weak, version, id = std::move(id)](const StatesView& states, HandlerCx& cx) {
          if (const std::shared_ptr<NativeMenuShared> s = weak.lock())
            native_menu_run(*s, version, id, states, cx);
        });
      });
  {
    const std::scoped_lock lock(shared->mutex);
    NativeMenuState& s = shared->state;
    s.owner = NativeMenuOwner::Running;
    if (base::Result<void> valid = native_menu_validate(s.entries); !valid) {
      clear_entries(s);
      s.errors.emplace_back(native_menu_error::InvalidMenu{std::move(valid.error())});
    }
  }
  NativeMenuHandle handle(weak, std::move(activate), report ? std::move(report) : to_stderr);
  handle.sync();
  return handle;
}

NativeMenuHandle::NativeMenuHandle(
    std::weak_ptr<NativeMenuShared> shared,
    std::shared_ptr<const std::function<void(std::uint32_t, std::string)>> activate,
    NativeMenuReport report)
    : shared_(std::move(shared)), activate_(std::move(activate)), report_(std::move(report)) {}

NativeMenuHandle::~NativeMenuHandle() {
  release();
}

void NativeMenuHandle::sync() {
  const std::shared_ptr<NativeMenuShared> shared = shared_.lock();
  if (!shared) return;
  std::vector<NativeMenuEntry> entries;
  std::uint32_t version = 0;
  {
    const std::scoped_lock lock(shared->mutex);
    if (synced_ && seen_version_ == shared->state.version) return;
    entries = shared->state.entries;
    version = shared->state.version;
  }
  synced_ = true;
  seen_version_ = version;
  base::Result<void> valid = native_menu_validate(entries);
  if (valid && entries.empty()) return;
  NativeMenuError error = native_menu_error::Unsupported{};
  if (!valid) error = native_menu_error::InvalidMenu{std::move(valid.error())};
  report_("tarn: " + native_menu_error_text(error));
  const std::scoped_lock lock(shared->mutex);
  shared->state.errors.push_back(std::move(error));
}

void NativeMenuHandle::release() {
  if (const std::shared_ptr<NativeMenuShared> shared = shared_.lock()) {
    const std::scoped_lock lock(shared->mutex);
    shared->state.owner = NativeMenuOwner::Ended;
    clear_entries(shared->state);
  }
  shared_.reset();
  activate_.reset();
}

}  // namespace tarn
