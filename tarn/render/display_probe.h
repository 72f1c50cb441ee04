#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tarn {

// The PCI ids of a display adapter.
struct DisplayAdapterId {
  std::uint32_t vendor_id = 0;
  std::uint32_t device_id = 0;
  bool operator==(const DisplayAdapterId&) const = default;
};

// A sysfs id file's text: hexadecimal with an optional "0x", at most 32
// bits, surrounding white space ignored.
[[nodiscard]] std::optional<std::uint32_t> parse_pci_id(std::string_view text);

// The PCI adapters of the DRM cards under `sysfs_root` with a connected
// connector, distinct, the boot VGA device first, the others in card order.
// An unreadable entry is passed over; nothing fails.
[[nodiscard]] std::vector<DisplayAdapterId> probe_display_gpus(
    const std::filesystem::path& sysfs_root = "/sys");

// The primary display's vendor id, probed once per process; absent when no
// display adapter was found. Concurrent first callers wait for the probe.
[[nodiscard]] std::optional<std::uint32_t> primary_display_vendor();

// Probes the primary display's vendor on a detached "tarn-display-vendor"
// thread so window creation finds it ready; when the thread cannot start,
// the first reader probes instead.
void start_display_vendor_thread();

}  // namespace tarn
