/*
 * Checks the readers of X resources, XSETTINGS properties, window properties and desktop
 * preferences against good and damaged input. Most tests are tables: each row pairs an input with
 * the expected answer, and a loop runs the reader over the rows and streams the row's input or
 * name into the failure message. The XSETTINGS tests build their bytes with one builder, whose
 * byte order must be set before the first write because it is applied as each number is appended.
 * They then pass the bytes either to the lookup of a single integer or to the full parse, which
 * also reports errors.
 */
#include "platform/wsys/x_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using wsys::xft_dpi;
using wsys::xsettings_int;

// The rows fix the rules of the lookup: a repeated entry takes its last value (120 then 192 gives
// 192), a final newline is optional, the colon is required, and the key must match in full, so
// "Xft.dpix" does not count. A value that is not a positive number gives nothing, "nan" included.
TEST(XftDpi, ReadsTheEntryFromResourceLines) {
  struct Case {
    std::string resources;
    std::optional<double> dpi;
  };
  const std::vector<Case> cases = {
      {"Xft.dpi:\t144\n", 144.0},
      {"Xcursor.size: 24\nXft.dpi:  96.5\nXft.hinting: 1\n", 96.5},
      {"Xft.dpi:\t120", 120.0},
      {"Xft.dpi:\t120\nXft.dpi:\t192\n", 192.0},
      {"", std::nullopt},
      {"Xft.dpi\t144\n", std::nullopt},
      {"Xft.dpi:\tlarge\n", std::nullopt},
      {"Xft.dpi:\t0\n", std::nullopt},
      {"Xft.dpi:\t-96\n", std::nullopt},
      {"Xft.dpi:\tnan\n", std::nullopt},
      {"Xft.dpix:\t144\n", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(xft_dpi(c.resources), c.dpi) << c.resources;
}

// XSETTINGS bytes: order byte, three unused, serial, count, then settings.
struct SettingsBytes {
  // Picks the order of every later u16 and u32, and the order byte that header() writes.
  bool big = false;
  std::vector<std::uint8_t> bytes;

  void u8(std::uint8_t v) { bytes.push_back(v); }
  void u16(std::uint16_t v) {
    if (big) {
      u8(static_cast<std::uint8_t>(v >> 8));
      u8(static_cast<std::uint8_t>(v));
    } else {
      u8(static_cast<std::uint8_t>(v));
      u8(static_cast<std::uint8_t>(v >> 8));
    }
  }
  // The low byte goes first in little-endian and the high byte first in big-endian: 250 becomes fa
  // 00 00 00 or 00 00 00 fa.
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      u8(static_cast<std::uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
  }
  // Pads to a multiple of four of the whole buffer, not of the text. The two agree as long as the
  // text starts on such a boundary, which the header's 12 bytes and the 4 bytes before a name
  // ensure. A 13-byte name gets three zeros, a 12-byte text none.
  void padded(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
      u8(0);
  }
  // The count is written as given and never compared with the settings that follow, so a test can
  // make it lie. The serial is fixed at 7, which the full parse is expected to return.
  void header(std::uint32_t count) {
    u8(big ? 1 : 0);
    u8(0);
    u8(0);
    u8(0);
    u32(7);
    u32(count);
  }
  // The start common to all settings: type byte, a zero byte, 16-bit name length, padded name, and
  // a 32-bit serial left at zero. The caller appends the value, or leaves it out to make a damaged
  // setting.
  void name(std::uint8_t type, const std::string& n) {
    u8(type);
    u8(0);
    u16(static_cast<std::uint16_t>(n.size()));
    padded(n);
    u32(0);
  }
  void integer(const std::string& n, std::int32_t value) {
    name(0, n);
    u32(static_cast<std::uint32_t>(value));
  }
  // The length written is that of the text without its padding, so a reader has to round it up to
  // reach the next setting.
  void text(const std::string& n, const std::string& value) {
    name(1, n);
    u32(static_cast<std::uint32_t>(value.size()));
    padded(value);
  }
  // Four 16-bit channels make 8 bytes, so the next setting is aligned without padding.
  void color(const std::string& n) {
    name(2, n);
    for (int i = 0; i < 4; ++i)
      u16(0xffff);
  }
};

TEST(XSettings, FindsAnIntegerPastOtherSettingsInEitherByteOrder) {
  for (const bool big : {false, true}) {
    SettingsBytes s{big, {}};
    // The wanted integer comes last, behind a text, a colour and another integer, so it is found
    // only if each kind is stepped over by its exact size.
    s.header(4);
    s.text("Net/ThemeName", "Adwaita-dark");
    s.color("Gtk/Colour");
    s.integer("Net/CursorBlinkTime", 1200);
    s.integer("Net/DoubleClickTime", 250);
    EXPECT_EQ(xsettings_int(s.bytes, "Net/DoubleClickTime"), 250) << big;
    EXPECT_EQ(xsettings_int(s.bytes, "Net/CursorBlinkTime"), 1200) << big;
    // A name that exists but holds text answers like a name that is missing.
    EXPECT_EQ(xsettings_int(s.bytes, "Net/ThemeName"), std::nullopt) << big;
    EXPECT_EQ(xsettings_int(s.bytes, "Net/Missing"), std::nullopt) << big;
  }
}

TEST(XSettings, BadBytesGiveNothing) {
  SettingsBytes whole;
  whole.header(1);
  whole.integer("Net/DoubleClickTime", 250);
  // Every cut of a valid property falls short somewhere.
  for (std::size_t size = 0; size < whole.bytes.size(); ++size) {
    const std::vector<std::uint8_t> cut(whole.bytes.begin(), whole.bytes.begin() + size);
    EXPECT_EQ(xsettings_int(cut, "Net/DoubleClickTime"), std::nullopt) << size;
  }
  SettingsBytes order = whole;
  order.bytes[0] = 7;
  EXPECT_EQ(xsettings_int(order.bytes, "Net/DoubleClickTime"), std::nullopt);
  // The bytes after the name would read as 250, so only the unknown type 9 can turn the answer
  // into nothing.
  SettingsBytes type;
  type.header(1);
  type.name(9, "Net/DoubleClickTime");
  type.u32(250);
  EXPECT_EQ(xsettings_int(type.bytes, "Net/DoubleClickTime"), std::nullopt);
  // One real setting under a count of 4294967295: the reader has to stop where the bytes end, not
  // where the count says.
  SettingsBytes count;
  count.header(0xffffffff);
  count.integer("Other", 1);
  EXPECT_EQ(xsettings_int(count.bytes, "Net/DoubleClickTime"), std::nullopt);
  // Rounding 0xfffffffe up to a multiple of four wraps to 0 in 32 bits, which would make the text
  // look empty, so the length has to be checked without that wrap.
  SettingsBytes long_text;
  long_text.header(2);
  long_text.name(1, "Net/ThemeName");
  long_text.u32(0xfffffffe);
  EXPECT_EQ(xsettings_int(long_text.bytes, "Net/DoubleClickTime"), std::nullopt);
}

TEST(XSettings, ReadsEveryKindOfSettingInEitherByteOrder) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    SettingsBytes s{big, {}};
    // Four settings are written but three values are expected, since "Net/ThemeName" occurs twice.
    s.header(4);
    s.text("Net/ThemeName", "Adwaita-dark");
    s.color("Gtk/Colour");
    // A negative value shows that the 32 bits are read back as signed.
    s.integer("Net/CursorBlinkTime", -1);
    s.text("Net/ThemeName", "Later");
    const base::Result<wsys::XSettings> settings = wsys::parse_xsettings(s.bytes);
    // Stops the test here on failure, because the lines below dereference the result.
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(settings->serial, 7u);
    ASSERT_EQ(settings->values.size(), 3u);
    EXPECT_EQ(settings->values.at("Net/ThemeName"), wsys::XSettingValue{"Adwaita-dark"})
        << "a name given twice keeps its first value";
    EXPECT_EQ(settings->values.at("Gtk/Colour"),
              (wsys::XSettingValue{wsys::XSettingColor{0xffff, 0xffff, 0xffff, 0xffff}}));
    EXPECT_EQ(settings->values.at("Net/CursorBlinkTime"), wsys::XSettingValue{-1});
  }
}

// Another program wrote the property: every way it can be wrong is an
// error that says where.
TEST(XSettings, BadBytesSayWhereTheyWentWrong) {
  struct Case {
    const char* name;
    std::function<void(SettingsBytes&)> write;
    std::string error;
  };
  // Settings are numbered from 1 in the messages. In the row with too large a count, setting 1 is
  // complete, so the error names setting 2, where the bytes run out.
  const std::vector<Case> cases = {
      {"empty", [](SettingsBytes&) {}, "XSETTINGS: the property is empty"},
      {"an unknown byte order", [](SettingsBytes& s) { s.u8(7); },
       "XSETTINGS: the byte order 7 is unknown"},
      {"a header cut short",
       [](SettingsBytes& s) {
         s.header(1);
         // Two bytes short of the 12-byte header, so the cut falls inside the count.
         s.bytes.resize(10);
       },
       "XSETTINGS: the header is cut short"},
      {"more settings than bytes",
       [](SettingsBytes& s) {
         s.header(0xffffffff);
         s.integer("One", 1);
       },
       "XSETTINGS: setting 2: its header is cut short"},
      {"a name longer than the bytes",
       [](SettingsBytes& s) {
         s.header(1);
         s.u8(0);
         s.u8(0);
         s.u16(0xffff);
         s.padded("Net");
       },
       "XSETTINGS: setting 1: its name is cut short"},
      {"a text longer than the bytes",
       [](SettingsBytes& s) {
         s.header(1);
         s.name(1, "Net/ThemeName");
         s.u32(0xfffffffe);
         s.padded("Adwaita");
       },
       "XSETTINGS: setting 1: its text of 4294967294 bytes is cut short"},
      {"an unknown type",
       [](SettingsBytes& s) {
         s.header(1);
         s.name(9, "Net/ThemeName");
         s.u32(0);
       },
       "XSETTINGS: setting 1: its type 9 is unknown"},
      {"a colour cut short",
       [](SettingsBytes& s) {
         s.header(1);
         s.name(2, "Gtk/Colour");
         // Two of the colour's eight bytes.
         s.u16(1);
       },
       "XSETTINGS: setting 1: its colour is cut short"},
  };
  for (const Case& c : cases) {
    SettingsBytes s;
    c.write(s);
    const base::Result<wsys::XSettings> settings = wsys::parse_xsettings(s.bytes);
    ASSERT_FALSE(settings) << c.name;
    EXPECT_EQ(settings.error(), c.error) << c.name;
  }
}

TEST(SystemTheme, ANameEndingInDarkIsDark) {
  using wsys::SystemTheme;
  struct Case {
    std::optional<wsys::XSettingValue> theme_name;
    std::optional<SystemTheme> theme;
  };
  // The match is on the exact ending "-dark", case included: "Breeze-Dark" and "dark-Adwaita" are
  // light, and so is an empty name. A value that is not text, or no value, gives no theme rather
  // than light.
  const std::vector<Case> cases = {
      {"Adwaita-dark", SystemTheme::Dark},  {"Adwaita", SystemTheme::Light},
      {"-dark", SystemTheme::Dark},         {"Breeze-Dark", SystemTheme::Light},
      {"dark-Adwaita", SystemTheme::Light}, {"", SystemTheme::Light},
      {std::int32_t{1}, std::nullopt},      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    wsys::XSettings settings;
    if (c.theme_name) settings.values.emplace("Net/ThemeName", *c.theme_name);
    // Present in every row with a dark name, so a reader that looked at the wrong key would fail
    // the light rows.
    settings.values.emplace("Net/IconThemeName", "Adwaita-dark");
    // Used only for the failure message; an integer value has no text to print.
    const auto* text = c.theme_name ? std::get_if<std::string>(&*c.theme_name) : nullptr;
    EXPECT_EQ(wsys::system_theme_from(settings), c.theme) << (text ? *text : "no text");
  }
}

TEST(DesktopScale, DpiThenGdkScaleThenOne) {
  struct Case {
    std::optional<double> dpi;
    std::optional<std::string_view> gdk;
    double scale;
  };
  // A DPI is divided by 96, so 144 gives 1.5, and it wins over the GDK value. Without a DPI, a
  // whole number above zero counts, with spaces around it allowed; "0", "1.5" and "x" fall back to
  // 1.
  const std::vector<Case> cases = {
      {144.0, std::nullopt, 1.5}, {144.0, "2", 1.5},
      {std::nullopt, "2", 2.0},   {std::nullopt, " 3 ", 3.0},
      {std::nullopt, "0", 1.0},   {std::nullopt, "1.5", 1.0},
      {std::nullopt, "x", 1.0},   {std::nullopt, std::nullopt, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(wsys::desktop_scale(c.dpi, c.gdk), c.scale) << c.gdk.value_or("-");
  }
}

// Zero, negative and absurdly long settings get the same 400 ms as a missing one.
TEST(DoubleClickTime, SettingElseFourHundredMilliseconds) {
  using std::chrono::milliseconds;
  EXPECT_EQ(wsys::double_click_time_from(250), milliseconds(250));
  EXPECT_EQ(wsys::double_click_time_from(std::nullopt), milliseconds(400));
  EXPECT_EQ(wsys::double_click_time_from(0), milliseconds(400));
  EXPECT_EQ(wsys::double_click_time_from(-5), milliseconds(400));
  EXPECT_EQ(wsys::double_click_time_from(1'000'000), milliseconds(400));
}

// Xlib hands a format-32 property over as one `long` per item; a peer may
// have written any bytes, or too few.
TEST(ActiveWindowProperties, TheFirstItemNamesTheWindowAndTheProcess) {
  // Copies the long in the machine's own byte order, then keeps only the first `keep` bytes to
  // imitate a short property.
  const auto item = [](long value, std::size_t keep = sizeof(long)) {
    std::vector<std::uint8_t> bytes(sizeof(long));
    std::memcpy(bytes.data(), &value, sizeof value);
    bytes.resize(keep);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::uint64_t> window;
    std::optional<std::uint32_t> pid;
  };
  // The two readers have different limits. 0x20000000 needs a 30th bit, one more than an X
  // resource id has, yet it fits a 32-bit pid; 0x100000000 fits neither.
  const std::vector<Case> cases = {
      {"a window and a pid", item(0x1200007), 0x1200007, 0x1200007u},
      {"none", item(0), std::nullopt, std::nullopt},
      {"negative", item(-4), std::nullopt, std::nullopt},
      {"cut short", item(42, 3), std::nullopt, std::nullopt},
      {"empty", {}, std::nullopt, std::nullopt},
      {"beyond a window id", item(0x20000000L), std::nullopt, 0x20000000u},
      {"beyond a pid", item(0x100000000L), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wsys::active_window_from(c.bytes), c.window) << c.name;
    EXPECT_EQ(wsys::wm_pid_from(c.bytes), c.pid) << c.name;
  }
}

// A window's _NET_WM_STATE lists atoms; a peer may have written any
// bytes, and a trailing part item is not an atom.
TEST(WindowStateAtoms, AnAtomIsListedOnlyAsAWholeItem) {
  // `cut` drops bytes from the end, so the last item becomes a partial one.
  const auto items = [](std::vector<long> values, std::size_t cut = 0) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(long));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    bytes.resize(bytes.size() - cut);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool listed;
  };
  // With 8-byte longs, {5, 77} less one byte is 15 bytes: one whole item, 5, and seven bytes of
  // the 77, which must not match.
  const std::vector<Case> cases = {
      {"alone", items({77}), true},
      {"after others", items({5, 6, 77}), true},
      {"absent", items({5, 6}), false},
      {"in a part item", items({5, 77}, 1), false},
      {"empty", {}, false},
      {"a byte short of one item", items({77}, 1), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wsys::atom_listed(c.bytes, 77), c.listed) << c.name;
}

}  // namespace
