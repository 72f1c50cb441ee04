#pragma once

// Champion portraits: a catalog that maps each champion's display name to
// its id and the static-data version, and one image per champion, both
// downloaded once from the game's static-data service and kept in a cache
// folder. All network and file work runs on the portrait thread; the UI
// only looks up what is on disk and queues the rest.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/channel.h"
#include "tarn-image/image_cache.h"

namespace morvex {

struct Catalog {
  // The static-data version the catalog was built from.
  std::string version;
  // Display name → champion id.
  std::unordered_map<std::string, std::string> ids;
};

// The mutex-guarded catalog shared by the UI and the thread.
struct CatalogSlot {
  std::mutex mutex;
  std::optional<Catalog> catalog;
};

// <XDG cache home>/Morvex/Morvex/cache/portraits, else "./portraits".
std::filesystem::path portraits_dir();

// The static-data service's base address, without a trailing slash:
// $MORVEX_STATIC_DATA_URL, else the game's public service.
std::string static_data_url();

// {"version":…,"ids":{…}}, or the two values as a two-element array.
std::optional<Catalog> parse_catalog(std::string_view text);
std::optional<Catalog> read_catalog(const std::filesystem::path& folder);
std::string catalog_json(const Catalog& catalog);

// The first entry of the service's version list.
std::optional<std::string> parse_version_list(std::string_view text);
// Every entry of the champion list's "data" with a string "name"; nothing
// when none has.
std::optional<Catalog> catalog_from_champion_list(std::string version, std::string_view text);

// One HTTPS GET with a 20-second limit; the body, or nothing.
std::optional<std::string> fetch_bytes(const std::string& url);

class Portraits {
 public:
  Portraits(std::filesystem::path folder, std::optional<base::Sender<std::string>> names,
            std::function<void()> wake, std::shared_ptr<CatalogSlot> catalog);

  // The portrait file of a champion when it is on disk; otherwise nothing,
  // and the name is queued when its portrait (or the catalog) may come.
  std::optional<std::filesystem::path> portrait_file(std::string_view name);

  // The portrait at `size` points and display `scale` from the portraits'
  // own image cache, decoded on the image workers (a decode wakes the event
  // loop), or nothing: draw initials then.
  std::optional<tarn::CachedImage> lookup(std::string_view name, float size, float scale);

  // Queues a name for download, at most once per run.
  void request(std::string name);

 private:
  std::filesystem::path folder_;
  std::optional<base::Sender<std::string>> names_;
  std::function<void()> wake_;
  std::shared_ptr<CatalogSlot> catalog_;
  tarn::ImageCache images_;
  std::mutex requested_mutex_;
  std::unordered_set<std::string> requested_;
};

// Reads the cached catalog and starts the thread; it ends once the handle
// is dropped.
std::unique_ptr<Portraits> start_portraits(std::function<void()> wake);

// The thread's body: the catalog phase once, then one queued name at a
// time until the channel closes.
void load_portraits(const std::filesystem::path& folder,
                    const std::shared_ptr<CatalogSlot>& catalog, const std::function<void()>& wake,
                    const base::Receiver<std::string>& names, const std::string& base_url);

}  // namespace morvex
