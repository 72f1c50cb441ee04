/*
 * Turns X11 property bytes and resource text into desktop settings, keeping nothing between calls.
 * For XSETTINGS, parse_xsettings takes the byte order from the first byte, then moves one
 * bounds-checked cursor through the header and the settings in wire order; the theme and animation
 * lookups work on the map this yields. Numbers in text must fill the whole trimmed value, and
 * window properties are read as native longs. Input that does not fit gives none, an error or a
 * default.
 */
#include "platform/wsys/x_settings.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace wsys {

namespace {

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// The XSETTINGS wire format, as freedesktop.org publishes it (version 0.5):
// a byte-order byte, three unused bytes, a serial and a count, then the
// settings, each padded to four bytes.
class SettingsReader {
 public:
  // The reader borrows the bytes, so they must outlive it and the views padded() returns. A read
  // that fails leaves the position where it was.
  explicit SettingsReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Must be set before the first u16 or u32, since both assemble their value by it.
  bool big_endian = false;

  std::optional<std::uint8_t> u8() {
    if (at_ + 1 > bytes_.size()) return std::nullopt;
    return bytes_[at_++];
  }
  std::optional<std::uint16_t> u16() {
    if (at_ + 2 > bytes_.size()) return std::nullopt;
    const std::uint16_t a = bytes_[at_], b = bytes_[at_ + 1];
    at_ += 2;
    return static_cast<std::uint16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  }
  std::optional<std::uint32_t> u32() {
    if (at_ + 4 > bytes_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // The most significant byte is taken first: index 0 upwards for big-endian, 3 downwards for
      // little-endian. The bytes 01 00 00 00 give 1 in little-endian order and 0x01000000 in
      // big-endian.
      const std::uint32_t byte = bytes_[at_ + (big_endian ? i : 3 - i)];
      value = (value << 8) | byte;
    }
    at_ += 4;
    return value;
  }
  // `length` bytes and the padding to the next multiple of four.
  std::optional<std::string_view> padded(std::size_t length) {
    // A length of 5 takes 8 bytes, a length of 8 takes 8, and 0 takes none. The test below for a
    // result under `length` catches the sum wrapping where size_t has 32 bits.
    const std::size_t padded_length = (length + 3) / 4 * 4;
    if (padded_length < length || padded_length > bytes_.size() - at_) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += padded_length;
    return text;
  }
  bool skip(std::size_t count) {
    if (count > bytes_.size() - at_) return false;
    at_ += count;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

enum class SettingType : std::uint8_t { Integer = 0, String = 1, Color = 2 };

}  // namespace

std::optional<double> xft_dpi(std::string_view resources) {
  std::optional<double> found;
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    // Without a newline `end` is npos, so substr takes the rest as the last line and the next
    // statement empties `resources`, which ends the loop.
    std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "Xft.dpi") continue;
    const std::string_view value = trim(line.substr(colon + 1));
    double dpi = 0.0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), dpi);
    // The number must reach the end of the value, so "96" counts and "96 dpi" does not. A line
    // skipped here leaves an earlier good entry in place.
    if (ec != std::errc() || ptr != value.data() + value.size()) continue;
    // The last entry wins, as in an Xrm database.
    if (std::isfinite(dpi) && dpi > 0.0 && dpi < 10'000.0) found = dpi;
  }
  return found;
}

namespace {

// One setting's value after its name and serial.
base::Result<XSettingValue> setting_value(SettingsReader& reader, std::uint8_t type) {
  switch (static_cast<SettingType>(type)) {
    case SettingType::Integer: {
      const auto value = reader.u32();
      if (!value) return base::err("its integer is cut short");
      // The wire value is unsigned; the cast restores the sign, so 0xFFFFFFFF becomes -1.
      return XSettingValue{static_cast<std::int32_t>(*value)};
    }
    case SettingType::String: {
      const auto length = reader.u32();
      if (!length) return base::err("its text length is cut short");
      const auto text = reader.padded(*length);
      if (!text) return base::err("its text of " + std::to_string(*length) + " bytes is cut short");
      return XSettingValue{std::string(*text)};
    }
    case SettingType::Color: {
      XSettingColor color;
      // The wire order is red, blue, green, alpha.
      for (std::uint16_t* channel : {&color.red, &color.blue, &color.green, &color.alpha}) {
        const auto value = reader.u16();
        if (!value) return base::err("its colour is cut short");
        *channel = *value;
      }
      return XSettingValue{color};
    }
  }
  return base::err("its type " + std::to_string(type) + " is unknown");
}

}  // namespace

base::Result<XSettings> parse_xsettings(std::span<const std::uint8_t> bytes) {
  SettingsReader reader(bytes);
  const auto order = reader.u8();
  if (!order) return base::err("XSETTINGS: the property is empty");
  // MSBFirst is 1 in Xlib's byte-order constants.
  if (*order != 0 && *order != 1) {
    return base::err("XSETTINGS: the byte order " + std::to_string(*order) + " is unknown");
  }
  reader.big_endian = *order == 1;
  XSettings settings;
  const bool header = reader.skip(3);
  const auto serial = reader.u32();
  const auto count = reader.u32();
  // The three reads are tested together, which works because a failed read returns none and moves
  // nothing.
  if (!header || !serial || !count) return base::err("XSETTINGS: the header is cut short");
  settings.serial = *serial;
  // Every setting takes at least eight bytes, so a count beyond what the
  // bytes hold fails at its first missing setting.
  for (std::uint32_t i = 0; i < *count; ++i) {
    // Numbers settings from one and puts the place before the reason, as in "XSETTINGS: setting 3:
    // its type 7 is unknown".
    const auto fail = [i](std::string_view why) {
      return base::err("XSETTINGS: setting " + std::to_string(i + 1) + ": " + std::string(why));
    };
    const auto type = reader.u8();
    const bool unused = reader.skip(1);
    const auto name_length = reader.u16();
    if (!type || !unused || !name_length) return fail("its header is cut short");
    const auto name = reader.padded(*name_length);
    if (!name) return fail("its name is cut short");
    // The setting's own serial is read to move past it and is not kept.
    if (!reader.u32()) return fail("its serial is cut short");
    base::Result<XSettingValue> value = setting_value(reader, *type);
    if (!value) return fail(value.error());
    // The name is copied because the view points into the caller's bytes; emplace leaves an entry
    // that already exists unchanged.
    settings.values.emplace(std::string(*name), std::move(*value));
  }
  return settings;
}

std::optional<std::int32_t> xsettings_int(std::span<const std::uint8_t> bytes,
                                          std::string_view name) {
  // The whole property is parsed for one lookup, so a malformed setting anywhere gives none, even
  // when the wanted one came before it.
  const base::Result<XSettings> settings = parse_xsettings(bytes);
  if (!settings) return std::nullopt;
  const auto found = settings->values.find(name);
  if (found == settings->values.end()) return std::nullopt;
  const auto* value = std::get_if<std::int32_t>(&found->second);
  return value ? std::optional(*value) : std::nullopt;
}

std::optional<SystemTheme> system_theme_from(const XSettings& settings) {
  const auto found = settings.values.find("Net/ThemeName");
  if (found == settings.values.end()) return std::nullopt;
  const auto* name = std::get_if<std::string>(&found->second);
  if (name == nullptr) return std::nullopt;
  // The suffix must match exactly, and an empty name counts as light.
  return name->ends_with("-dark") ? SystemTheme::Dark : SystemTheme::Light;
}

std::optional<std::string> theme_name_from(const XSettings& settings) {
  const auto found = settings.values.find("Net/ThemeName");
  if (found == settings.values.end()) return std::nullopt;
  const auto* name = std::get_if<std::string>(&found->second);
  if (name == nullptr) return std::nullopt;
  return *name;
}

bool animations_off_from(const XSettings& settings) {
  const auto found = settings.values.find("Gtk/EnableAnimations");
  if (found == settings.values.end()) return false;
  const auto* on = std::get_if<std::int32_t>(&found->second);
  // A missing setting, or one that is not an integer, leaves animations on.
  return on != nullptr && *on == 0;
}

double desktop_scale(std::optional<double> dpi, std::optional<std::string_view> gdk_scale) {
  // A known dpi wins over GDK_SCALE: 144 gives 1.5 whatever the variable says.
  if (dpi) return *dpi / 96.0;
  if (gdk_scale) {
    int scale = 0;
    const std::string_view text = trim(*gdk_scale);
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
    // Only a whole number from 1 to 16 counts: "2" gives 2.0, while "1.5" stops at the point and
    // falls through to 1.0.
    if (ec == std::errc() && ptr == text.data() + text.size() && scale >= 1 && scale <= 16) {
      return scale;
    }
  }
  return 1.0;
}

std::chrono::milliseconds double_click_time_from(std::optional<std::int32_t> setting) {
  // Zero, negative values and anything above ten seconds take the default.
  if (setting && *setting > 0 && *setting <= 10'000) return std::chrono::milliseconds(*setting);
  return std::chrono::milliseconds(400);
}

namespace {

std::optional<long> first_item(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < sizeof(long)) return std::nullopt;
  long item = 0;
  // Copied with memcpy because a byte span need not be aligned for a long.
  std::memcpy(&item, bytes.data(), sizeof item);
  return item;
}

}  // namespace

std::optional<std::uint32_t> wm_pid_from(std::span<const std::uint8_t> bytes) {
  const std::optional<long> pid = first_item(bytes);
  // The range is checked while the value is still a long, so the cast below cannot cut off high
  // bits.
  if (!pid || *pid <= 0 || *pid > static_cast<long>(UINT32_MAX)) return std::nullopt;
  return static_cast<std::uint32_t>(*pid);
}

bool atom_listed(std::span<const std::uint8_t> bytes, std::uint64_t atom) {
  // `at` grows only when a whole item was left, so it never passes the size and the subtraction
  // cannot wrap. With 8-byte longs, 20 bytes give items at 0 and 8, and the last 4 end the loop.
  for (std::size_t at = 0; bytes.size() - at >= sizeof(long); at += sizeof(long)) {
    const std::optional<long> item = first_item(bytes.subspan(at));
    if (item && static_cast<std::uint64_t>(*item) == atom) return true;
  }
  return false;
}

std::optional<std::uint64_t> active_window_from(std::span<const std::uint8_t> bytes) {
  const std::optional<long> window = first_item(bytes);
  // X11 ids have 29 bits; anything else is not a window.
  if (!window || *window <= 0 || *window > 0x1fffffffL) return std::nullopt;
  return static_cast<std::uint64_t>(*window);
}

}  // namespace wsys
