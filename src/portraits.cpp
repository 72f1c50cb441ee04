/*
 * Finds champion portraits on disk for the UI and downloads the ones that are absent on a
 * background thread. A lookup turns the display name into an id through the shared catalog, then
 * checks for the image file; when either is absent, the name goes into a channel. The thread first
 * makes sure there is a catalog, then takes names from the channel, saves each image and calls
 * `wake` so that the UI can look again. The catalog slot is shared and read or replaced under its
 * mutex, which is not held during downloads. Dropping the Portraits object closes the channel and
 * so ends the thread.
 */
#include "src/portraits.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/json/reader.h"
#include "platform/json/value.h"
#include "platform/os/environment.h"
#include "platform/os/https.h"
#include "platform/os/read_file.h"
#include "platform/os/xdg.h"
#include "src/clips.h"
#include "src/format.h"
#include "tarn-core/first_frame_signal.h"
#include "tarn-image/image_key.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kDefaultStaticDataUrl = "https://ddragon.leagueoflegends.com";
constexpr std::size_t kMaxReply = 16 * 1024 * 1024;
constexpr std::size_t kMaxCatalogFile = 16 * 1024 * 1024;
// How long the catalog waits for the first frame: a window started hidden
// shows none until it is opened.
constexpr std::chrono::milliseconds kFirstFrameWait = 2s;

// Ids and versions come from the network: as file and address parts they
// may hold nothing that names another folder.
fs::path portrait_path(const fs::path& folder, const std::string& id) {
  return folder / (safe_file_name(id) + ".png");
}

// Looks at the path itself without following links, so a symbolic link does not count. An error,
// such as an absent file, gives false instead of throwing.
bool is_plain_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(fs::symlink_status(path, error));
}

bool write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the stream is tested only afterwards: the result covers
  // opening, writing and the final flush.
  out.close();
  return static_cast<bool>(out);
}

// Writes through a temporary "part" file so that a torn write never stands
// under the final name.
bool save(const fs::path& target, std::string_view bytes) {
  // The temporary file is in the target's folder, so the rename stays within one folder and
  // replaces an older file in one step. "catalog.json" is written as "catalog.part".
  fs::path part = target;
  part.replace_extension("part");
  if (!write_file(part, bytes)) return false;
  std::error_code error;
  fs::rename(part, target, error);
  return !error;
}

// All or nothing: one id that is not a string rejects the whole catalog, and the caller goes on as
// if none were cached.
std::optional<Catalog> catalog_from_values(const json::Value& version, const json::Value& ids) {
  if (!version.is_string() || !ids.is_object()) return std::nullopt;
  Catalog catalog;
  catalog.version = version.get<std::string>();
  for (const auto& [name, id] : ids.items()) {
    if (!id.is_string()) return std::nullopt;
    catalog.ids.emplace(name, id.get<std::string>());
  }
  return catalog;
}

// `wake` runs after the lock is released, since a callback that looked up a portrait would lock
// the same mutex again and hang.
void install(CatalogSlot& slot, Catalog catalog, const std::function<void()>& wake) {
  {
    std::lock_guard lock(slot.mutex);
    slot.catalog = std::move(catalog);
  }
  wake();
}

// Two requests in a fixed order, because the version from the first is part of the second one's
// address. A failure at any step gives nothing.
std::optional<Catalog> fetch_catalog(const std::string& base_url) {
  auto versions = fetch_bytes(base_url + "/api/versions.json");
  if (!versions) return std::nullopt;
  auto version = parse_version_list(*versions);
  if (!version) return std::nullopt;
  auto champions = fetch_bytes(
      fmt::format("{}/cdn/{}/data/en_US/champion.json", base_url, safe_file_name(*version)));
  if (!champions) return std::nullopt;
  return catalog_from_champion_list(*version, *champions);
}

// Tries the cheapest source first: the slot, which start_portraits may have filled, then the
// cached file, then the network. When all fail the slot stays empty, and names taken from the
// channel later are dropped.
void catalog_phase(const fs::path& folder, CatalogSlot& slot, const std::function<void()>& wake,
                   const std::string& base_url) {
  {
    std::lock_guard lock(slot.mutex);
    if (slot.catalog) return;
  }
  if (auto cached = read_catalog(folder)) {
    install(slot, std::move(*cached), wake);
    return;
  }
  auto catalog = fetch_catalog(base_url);
  if (!catalog) {
    std::fputs("champion list unavailable; drawing initials instead\n", stderr);
    return;
  }
  // The result is not checked: if the file cannot be written, this run still has its catalog and
  // the next start downloads it again.
  save(folder / "catalog.json", catalog_json(*catalog));
  install(slot, std::move(*catalog), wake);
}

void fetch_portrait(const fs::path& folder, CatalogSlot& slot, const std::function<void()>& wake,
                    const std::string& base_url, const std::string& name) {
  // Id and version are copied out under the lock so that the UI's lookups need not wait for a
  // download that can last 20 seconds.
  std::string id, version;
  {
    std::lock_guard lock(slot.mutex);
    if (!slot.catalog) return;
    auto found = slot.catalog->ids.find(name);
    if (found == slot.catalog->ids.end()) return;
    id = found->second;
    version = slot.catalog->version;
  }
  fs::path target = portrait_path(folder, id);
  // A file already on disk is not fetched again, even if it came from an older version.
  if (is_plain_file(target)) return;
  auto image = fetch_bytes(fmt::format("{}/cdn/{}/img/champion/{}.png", base_url,
                                       safe_file_name(version), safe_file_name(id)));
  // An empty body is not saved, as the file would then pass for a finished portrait in later runs.
  if (!image || image->empty()) return;
  if (save(target, *image)) wake();
}

// Unnamed: of the application's threads only the recorder worker has a name.
// The catalog's download starts once the first frame is shown: loading the
// network library holds the dynamic loader's lock for the whole load, and
// every thread the window starts meanwhile waited for it (10 to 240 ms
// before the first window, with no catalog cached).
void portraits_thread_main(fs::path folder, std::shared_ptr<CatalogSlot> catalog,
                           std::function<void()> wake, base::Receiver<std::string> names,
                           std::string base_url) {
  (void)tarn::wait_for_first_frame_shown(kFirstFrameWait);
  load_portraits(folder, catalog, wake, names, base_url);
}

}  // namespace

fs::path portraits_dir() {
  if (auto cache = os::cache_home()) return *cache / "Morvex" / "Morvex" / "cache" / "portraits";
  return fs::path(".") / "portraits";
}

std::string static_data_url() {
  const std::optional<std::string> url = os::environment_value("MORVEX_STATIC_DATA_URL");
  // A variable set to the empty string counts as unset.
  if (!url || url->empty()) return std::string(kDefaultStaticDataUrl);
  std::string_view text = *url;
  // Callers append parts that begin with a slash, so all trailing ones go, not just one.
  while (text.ends_with('/'))
    text.remove_suffix(1);
  return std::string(text);
}

std::optional<Catalog> parse_catalog(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::nullopt;
  // The array form holds the version first and the map second; an array of another length fails in
  // the member lookups below.
  if (value->is_array() && value->size() == 2) return catalog_from_values((*value)[0], (*value)[1]);
  const json::Value* version = json::member(*value, "version");
  const json::Value* ids = json::member(*value, "ids");
  if (version == nullptr || ids == nullptr) return std::nullopt;
  return catalog_from_values(*version, *ids);
}

std::optional<Catalog> read_catalog(const fs::path& folder) {
  auto text = os::read_file(folder / "catalog.json", kMaxCatalogFile);
  if (!text) return std::nullopt;
  return parse_catalog(*text);
}

std::string catalog_json(const Catalog& catalog) {
  json::Object ids;
  for (const auto& [name, id] : catalog.ids)
    ids.emplace(name, id);
  // Keys go in the order "version", "ids", whatever the value's own order.
  auto version = json::write_compact(json::Value(catalog.version));
  auto map = json::write_compact(json::Value(std::move(ids)));
  // "{}" has neither member, so parse_catalog reads it as no catalog and the next start downloads
  // one.
  if (!version || !map) return "{}";
  return fmt::format("{{\"version\":{},\"ids\":{}}}", *version, *map);
}

std::optional<std::string> parse_version_list(std::string_view text) {
  auto value = json::parse(text);
  if (!value || !value->is_array() || value->empty()) return std::nullopt;
  // Only the first entry is used, but one entry that is not a string rejects the list as
  // malformed.
  for (const json::Value& entry : *value) {
    if (!entry.is_string()) return std::nullopt;
  }
  return (*value)[0].get<std::string>();
}

std::optional<Catalog> catalog_from_champion_list(std::string version, std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::nullopt;
  const json::Value* data = json::member(*value, "data");
  if (data == nullptr || !data->is_object()) return std::nullopt;
  Catalog catalog;
  catalog.version = std::move(version);
  // Members come in key order, so a name given twice keeps the last key.
  for (const auto& [id, entry] : data->items()) {
    // An unusable entry is skipped and the rest are kept, unlike in catalog_from_values.
    if (!entry.is_object() || entry.empty()) continue;
    const json::Value* name = json::member(entry, "name");
    if (name == nullptr || !name->is_string()) continue;
    // The service keys entries by id, and the catalog needs the reverse: the entry "MonkeyKing"
    // with the name "Wukong" is stored as "Wukong" to "MonkeyKing".
    catalog.ids.insert_or_assign(name->get<std::string>(), id);
  }
  // An empty result counts as failure, so it is neither saved nor installed.
  if (catalog.ids.empty()) return std::nullopt;
  return catalog;
}

std::optional<std::string> fetch_bytes(const std::string& url) {
  auto body = os::https_get({.url = url, .timeout = 20s, .verify = true}, kMaxReply);
  if (!body) return std::nullopt;
  return std::move(*body);
}

// images_ takes the member wake_, as the parameter has been moved from by then. This relies on
// wake_ being declared before images_ in the class.
Portraits::Portraits(fs::path folder, std::optional<base::Sender<std::string>> names,
                     std::function<void()> wake, std::shared_ptr<CatalogSlot> catalog)
    : folder_(std::move(folder)),
      names_(std::move(names)),
      wake_(std::move(wake)),
      catalog_(std::move(catalog)),
      images_(wake_) {}

std::optional<tarn::CachedImage> Portraits::lookup(std::string_view name, float size, float scale) {
  std::optional<fs::path> file = portrait_file(name);
  if (!file) return std::nullopt;
  return tarn::load_file_image(images_, *file, size, scale);
}

std::optional<fs::path> Portraits::portrait_file(std::string_view name) {
  // The trimmed name is used for both the catalog and the queue, so spaces around a name cause no
  // second request.
  std::string trimmed(trim_white_space(name));
  if (trimmed.empty()) return std::nullopt;
  fs::path path;
  {
    std::unique_lock lock(catalog_->mutex);
    if (!catalog_->catalog) {
      // Released before queueing, so the catalog's mutex and the request mutex are not held
      // together.
      lock.unlock();
      request(trimmed);
      return std::nullopt;
    }
    auto found = catalog_->catalog->ids.find(trimmed);
    // A name the catalog does not know is not queued, because the thread could not find an id for
    // it either.
    if (found == catalog_->catalog->ids.end()) return std::nullopt;
    path = portrait_path(folder_, found->second);
  }
  if (!is_plain_file(path)) {
    request(trimmed);
    return std::nullopt;
  }
  return path;
}

void Portraits::request(std::string name) {
  {
    std::lock_guard lock(requested_mutex_);
    // Marked before it is sent and not unmarked on failure, so calling this on each frame queues a
    // name once, and a failed download is not tried again in this run.
    if (!requested_.insert(name).second) return;
  }
  // Without a thread there is no sender, and the name is merely remembered.
  if (names_) names_->send(std::move(name));
}

std::unique_ptr<Portraits> start_portraits(std::function<void()> wake) {
  fs::path folder = portraits_dir();
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  auto catalog = std::make_shared<CatalogSlot>();
  // Needs no lock, as the thread that shares the slot does not exist yet. With a cached catalog
  // the very first lookup can already succeed.
  catalog->catalog = read_catalog(folder);

  auto [sender, receiver] = base::channel<std::string>();
  std::optional<base::Sender<std::string>> names;
  try {
    std::thread(portraits_thread_main, folder, catalog, wake, std::move(receiver),
                static_data_url())
        .detach();
    // Reached only if the thread started. Otherwise `names` stays empty, and portraits already on
    // disk are still shown.
    names = std::move(sender);
  } catch (const std::system_error&) {
    std::fputs("portrait downloads are unavailable\n", stderr);
  }
  return std::make_unique<Portraits>(std::move(folder), std::move(names), std::move(wake),
                                     std::move(catalog));
}

void load_portraits(const fs::path& folder, const std::shared_ptr<CatalogSlot>& catalog,
                    const std::function<void()>& wake, const base::Receiver<std::string>& names,
                    const std::string& base_url) {
  // Names queued meanwhile wait in the channel, so each is looked up only after the catalog has
  // had its chance to arrive.
  catalog_phase(folder, *catalog, wake, base_url);
  while (auto name = names.recv())
    fetch_portrait(folder, *catalog, wake, base_url, *name);
}

}  // namespace morvex
