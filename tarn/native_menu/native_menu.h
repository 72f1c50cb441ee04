#pragma once

// The application's native menu description. This platform shows no native
// menu bar: the description is checked, what is wrong with it is reported,
// and a valid one is reported once per version as unsupported. Activation
// (an entry chosen by id or title) runs the entry's handler on the main
// thread through the application's request queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "tarn/native_menu/native_menu_error.h"
#include "tarn/states/states.h"

namespace tarn {

struct HandlerCx;

// The two fixed places an entry can go, or a menu named by its title.
enum class NativeMenuPlace : std::uint8_t { Application = 0, Window = 1 };
using NativeMenuLocation = std::variant<NativeMenuPlace, std::string>;

struct NativeMenuEntry {
  std::string id;
  std::string title;
  NativeMenuLocation menu = NativeMenuPlace::Application;
  bool enabled = true;
  bool separator = false;  // its id and title are not used
};

// Who owns the description: the application while it runs, nobody after.
enum class NativeMenuOwner : std::uint8_t { Running = 0, Ended = 2 };

// The description and what became of it, behind one mutex.
struct NativeMenuState {
  std::vector<NativeMenuEntry> entries;
  std::vector<NativeMenuError> errors;
  // Grows whenever the entries are cleared; a handler table holds only for
  // the generation it was made for.
  std::uint64_t generation = 0;
  // The description's version: a sync reports once per version.
  std::uint32_t version = 0;
  NativeMenuOwner owner = NativeMenuOwner::Running;
};

using NativeMenuHandler = std::function<void(const StatesView&, HandlerCx&)>;

// The handlers of the entries, indexed like them, for one generation.
struct NativeMenuHandlers {
  std::uint64_t generation = 0;
  std::vector<NativeMenuHandler> handlers;
};

// The application's share of native menus. The handler mutex is taken after
// the state's.
struct NativeMenuShared {
  std::mutex mutex;
  NativeMenuState state;
  std::mutex handlers_mutex;
  NativeMenuHandlers table;
};

// A job for the main thread; the queue runs it with the application state
// and a handler context, and wakes the event loop.
using NativeMenuJob = std::move_only_function<void(const StatesView&, HandlerCx&)>;
using NativeMenuQueue = std::function<void(NativeMenuJob)>;

// Where reports go; the standard error stream unless a test says.
using NativeMenuReport = std::function<void(std::string_view line)>;

// Owned by the application: syncs the description and, when released,
// ends the application's ownership of it.
class NativeMenuHandle {
 public:
  NativeMenuHandle(std::weak_ptr<NativeMenuShared> shared,
                   std::shared_ptr<const std::function<void(std::uint32_t, std::string)>> activate,
                   NativeMenuReport report);
  NativeMenuHandle(NativeMenuHandle&&) noexcept = default;
  NativeMenuHandle& operator=(NativeMenuHandle&&) noexcept = default;
  NativeMenuHandle(const NativeMenuHandle&) = delete;
  NativeMenuHandle& operator=(const NativeMenuHandle&) = delete;
  ~NativeMenuHandle();

  // Checks the description once per version and reports what it finds.
  void sync();
  // What a platform with native menus calls when an entry is chosen.
  [[nodiscard]] const std::function<void(std::uint32_t, std::string)>& activation() const {
    return *activate_;
  }
  [[nodiscard]] bool synced() const { return synced_; }

 private:
  void release();

  bool synced_ = false;
  std::uint32_t seen_version_ = 0;
  std::weak_ptr<NativeMenuShared> shared_;
  std::shared_ptr<const std::function<void(std::uint32_t, std::string)>> activate_;
  NativeMenuReport report_;
};

// Takes the description over for the application; activations go through
// `queue`.
[[nodiscard]] NativeMenuHandle native_menu_install(const std::shared_ptr<NativeMenuShared>& shared,
                                                   NativeMenuQueue queue,
                                                   NativeMenuReport report = {});

// The first fault of the description, as its reason.
[[nodiscard]] base::Result<void> native_menu_validate(std::span<const NativeMenuEntry> entries);

// The enabled entry named by `key`: by id first, else by a title no other
// entry shares.
[[nodiscard]] std::optional<std::size_t> native_menu_find(std::span<const NativeMenuEntry> entries,
                                                          NativeMenuOwner owner,
                                                          std::string_view key);

// The main-thread half of an activation: runs the handler of the entry
// `id` when the description is still at `version`.
void native_menu_run(NativeMenuShared& shared, std::uint32_t version, std::string_view id,
                     const StatesView& states, HandlerCx& cx);

}  // namespace tarn
