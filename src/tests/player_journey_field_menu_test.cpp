// A player's journeys through the text fields' own menu: a right click in
// any field opens Cut, Copy, Paste and Select All, and in the clip's title
// a misspelt word is marked and fixed from that menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "morvex_paths.h"
#include "src/app/clip_screen_state.h"
#include "src/clips.h"
#include "src/settings.h"
#include "src/tests/morvex_journey.h"
#include "src/ui/popup_menu_look.h"
#include "tarn-spell/spelling_service.h"
#include "tarn/popup_menu/popup_menu_view.h"
#include "testing/command_run.h"
#include "testing/scoped_env.h"
#include "testing/wait_until.h"

namespace morvex::app_testing {
namespace {

namespace fs = std::filesystem;

tarn::PopupMenuRow field_menu_item(std::string id, std::string label, bool enabled = true) {
  tarn::PopupMenuRow row;
  row.id = std::move(id);
  row.label = std::move(label);
  row.enabled = enabled;
  return row;
}

// The menu's clipboard rows: Cut and Copy only with a selection.
std::vector<tarn::PopupMenuRow> clipboard_rows(bool selected = false) {
  return {field_menu_item("cut", "Cut", selected), field_menu_item("copy", "Copy", selected),
          field_menu_item("paste", "Paste"), field_menu_item("select-all", "Select All")};
}

// The spelling rows over a misspelt word, then the clipboard's. The fixes
// are the ones Enchant offers this process, which has the program's
// environment and so its dictionaries.
std::vector<tarn::PopupMenuRow> spelling_rows(std::string_view word) {
  std::vector<tarn::PopupMenuRow> rows;
  const std::vector<std::string> fixes = tarn::spelling_suggestions(word);
  for (std::size_t n = 0; n < fixes.size(); ++n)
    rows.push_back(field_menu_item("suggestion-" + std::to_string(n), fixes[n]));
  if (fixes.empty()) rows.push_back(field_menu_item("no-guesses", "No Guesses Found", false));
  tarn::PopupMenuRow separator;
  separator.kind = tarn::PopupMenuRowKind::Separator;
  rows.push_back(separator);
  rows.push_back(field_menu_item("learn-spelling", "Learn Spelling"));
  rows.push_back(separator);
  for (tarn::PopupMenuRow& row : clipboard_rows(true))
    rows.push_back(std::move(row));
  return rows;
}

// The driver's screen with the field menu of `rows` open at `at`, as the
// window draws it: its picture, the menu's box and each row's box.
struct FieldMenuPicture {
  tarn::RgbaImage picture;
  tarn::Rect menu;
  std::vector<tarn::Rect> rows;
};

FieldMenuPicture field_menu_picture(MorvexJourney& journey, std::vector<tarn::PopupMenuRow> rows,
                                    tarn::Point at) {
  auto view = std::make_shared<tarn::PopupMenuView>();
  view->rows = std::move(rows);
  view->anchor = {at.x, at.y, 0.0f, 0.0f};
  view->dark = true;
  tarn::testing::SceneRun run(journey.driver->hooks(), window_scene(journey.scale));
  run.runtime().window.popup_menu = {view, kit_popup_menu};
  run.runtime().commit.dirty = 1;
  (void)run.settle();
  FieldMenuPicture out{run.picture(), {}, std::vector<tarn::Rect>(view->rows.size())};
  const tarn::Runtime& rt = run.runtime();
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  for (std::size_t i = 0; i < rt.tree.nodes.size() && i < rt.paint.painted.size(); ++i) {
    const std::optional<std::string>& key = rt.tree.nodes[i].key;
    if (!key || !key->starts_with("tarn-popup-item")) continue;
    const std::size_t n = std::stoul(key->substr(15));
    const tarn::Rect& r = rt.paint.painted[i].rect;
    if (n < out.rows.size()) out.rows[n] = r;
    left = std::min(left, r.x);
    top = std::min(top, r.y);
    right = std::max(right, r.x + r.width);
    bottom = std::max(bottom, r.y + r.height);
  }
  out.menu = {left, top, right - left, bottom - top};
  return out;
}

// Where a press at the centre of `r` lands, in window points, as the
// pointer is put there.
tarn::Point centre_point(const tarn::Rect& r) {
  return {std::round(r.x + r.width / 2), std::round(r.y + r.height / 2)};
}

// Waits for the window to show the menu as the copy draws it.
::testing::AssertionResult window_shows_menu(MorvexJourney& journey, const FieldMenuPicture& menu,
                                             std::string_view what) {
  return window_shows(journey, what, menu.picture, journey_region(menu.menu));
}

// Morvex started on Settings' Recording tab, showing the recorder's naming
// pattern, clicked: the pattern field's box; none, with the failure told,
// when it never shows.
std::optional<tarn::Rect> clicked_naming_field(MorvexJourney& journey) {
  journey.start({});
  if (journey.driver == nullptr) return std::nullopt;
  open_recording_settings(journey);
  if (::testing::Test::HasFatalFailure()) return std::nullopt;
  const std::optional<tarn::Rect> field = journey.box("naming/naming/input", true);
  if (!field) {
    ADD_FAILURE() << "no naming pattern field";
    return std::nullopt;
  }
  const ::testing::AssertionResult shown =
      ::testing::journey_wait(*journey.session, "the form shows the recorder's pattern", [&] {
        return wait_for_picture(journey.x(), journey.window, window_picture(*journey.driver),
                                journey_region(*field), 0ms)
            .empty();
      });
  if (!shown) {
    ADD_FAILURE() << shown.message();
    return std::nullopt;
  }
  journey.point_at(*field);
  journey.x().click(1);
  return field;
}

// A player presses Save once the header says "Unsaved changes": pressed
// before the edit has reached the form, it has nothing to save. The
// naming pattern the recorder then hears.
std::optional<std::string> saved_naming_pattern(MorvexJourney& journey) {
  journey.driver->state().settings_form.dirty = true;
  const std::optional<tarn::Rect> header = journey.box("header/save-actions", true);
  if (!header) return std::nullopt;
  const ::testing::AssertionResult edited =
      ::testing::journey_wait(*journey.session, "the header shows the edit", [&] {
        return wait_for_picture(journey.x(), journey.window, window_picture(*journey.driver),
                                journey_region(*header), 0ms)
            .empty();
      });
  if (!edited || !journey.click("save")) {
    ADD_FAILURE() << edited.message();
    return std::nullopt;
  }
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "a save reached the recorder", [&] {
    return sent_output_text(journey, "naming_pattern").has_value();
  }));
  return sent_output_text(journey, "naming_pattern");
}

// The player right-clicks the naming pattern: the menu offers Cut and
// Copy (off, nothing is selected), Paste and Select All; Select All
// selects the whole pattern, so the name typed next replaces it, and Save
// sends that name.
TEST(PlayerJourneyFieldMenu, SelectAllFromTheMenuSelectsTheWholeNamingPattern) {
  MorvexJourney journey;
  const std::optional<tarn::Rect> field = clicked_naming_field(journey);
  ASSERT_TRUE(field);
  journey.x().click(3);
  const FieldMenuPicture menu = field_menu_picture(journey, clipboard_rows(), centre_point(*field));
  ASSERT_TRUE(window_shows_menu(journey, menu, "the field's menu"));
  journey.point_at(menu.rows[3]);
  journey.x().click(1);
  ASSERT_TRUE(journey.x().type_text("Solo"));
  EXPECT_EQ(saved_naming_pattern(journey), "Solo") << journey.printed();
}

// The clipboard as another program reads it.
std::string field_menu_clipboard(MorvexJourney& journey) {
  return ::testing::run_command("DISPLAY=" + journey.x().display() +
                                " timeout 5 xclip -o -selection clipboard")
      .out;
}

// Opens the menu over `field` and picks its row `n` (Cut and Copy on when
// `selected`), then waits for the menu to close, as a player sees it go
// before the next click.
::testing::AssertionResult pick_from_field_menu(MorvexJourney& journey, const tarn::Rect& field,
                                                bool selected, std::size_t n,
                                                std::string_view what) {
  journey.point_at(field);
  journey.x().click(3);
  const FieldMenuPicture menu =
      field_menu_picture(journey, clipboard_rows(selected), centre_point(field));
  const ::testing::AssertionResult shown = window_shows_menu(journey, menu, what);
  if (!shown) return shown;
  journey.point_at(menu.rows[n]);
  journey.x().click(1);
  return ::testing::journey_wait(*journey.session, "the menu closes", [&] {
    return !wait_for_picture(journey.x(), journey.window, menu.picture, journey_region(menu.menu),
                             0ms)
                .empty();
  });
}

// A player who sees a paste missing from what was saved presses Save
// again: the naming pattern the recorder hears once it is `want`.
::testing::AssertionResult saves_pasted_pattern(MorvexJourney& journey, const std::string& want) {
  const ::testing::AssertionResult heard =
      ::testing::journey_wait(*journey.session, "the recorder hears the paste", [&] {
        return journey.click("save") && ::testing::wait_until(
                                            [&] {
                                              return sent_output_text(journey, "naming_pattern") ==
                                                     want;
                                            },
                                            2s);
      });
  if (heard) return heard;
  return ::testing::AssertionFailure()
         << heard.message() << ": "
         << sent_output_text(journey, "naming_pattern").value_or("(no save)");
}

// The player right-clicks the naming pattern and picks Select All, Copy,
// Cut and Paste from the field's menu in turn: Copy and Cut put the whole
// pattern on the clipboard, Cut empties the field, and Paste puts in what
// another program copied, which Save sends.
TEST(PlayerJourneyFieldMenu, CutCopyAndPasteFromTheMenuGoThroughTheClipboard) {
  MorvexJourney journey;
  const std::optional<tarn::Rect> field = clicked_naming_field(journey);
  ASSERT_TRUE(field);
  const std::string pattern = Settings::defaults().output.naming_pattern;
  // The copy follows the player's edits, so its menus stand over the same
  // field: rounded corners show what is behind them.
  const auto copy = [&]() -> tarn::EditBuffer& {
    return journey.driver->state().settings_form.naming_pattern.make_mut();
  };
  ASSERT_TRUE(pick_from_field_menu(journey, *field, false, 3, "the menu before Select All"));
  copy().set_selection(0, copy().text.size());
  ASSERT_TRUE(pick_from_field_menu(journey, *field, true, 1, "the menu before Copy"));
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "Copy put the pattern on the clipboard",
                                      [&] { return field_menu_clipboard(journey) == pattern; }))
      << field_menu_clipboard(journey);
  const fs::path other = journey.session->folder() / "copied.txt";
  std::ofstream(other) << "Solo";
  ASSERT_TRUE(pick_from_field_menu(journey, *field, true, 0, "the menu before Cut"));
  copy().set_text("");
  // Cut's copy is taken over by another program's, once Cut has made its own.
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "Cut put the pattern on the clipboard",
                                      [&] { return field_menu_clipboard(journey) == pattern; }));
  auto owner = journey.session->launch(
      {"xclip", "-quiet", "-i", "-selection", "clipboard", other.string()}, "xclip");
  ASSERT_TRUE(owner) << owner.error();
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the other program's copy", [&] {
    return field_menu_clipboard(journey) == "Solo";
  }));
  ASSERT_TRUE(pick_from_field_menu(journey, *field, false, 2, "the menu before Paste"));
  // The paste arrives from the clipboard thread.
  EXPECT_TRUE(saves_pasted_pattern(journey, "Solo"));
}

// Another program copies a rich fragment, as a browser does, with a script
// in it and no plain text: the player selects the whole naming pattern
// from its menu and picks Paste there; the field takes the fragment's text
// without the script, and Save sends it.
TEST(PlayerJourneyFieldMenu, PastingAnotherProgramsHtmlFromTheMenuGivesItsText) {
  MorvexJourney journey;
  const std::optional<tarn::Rect> field = clicked_naming_field(journey);
  ASSERT_TRUE(field);
  const fs::path html = journey.session->folder() / "copied.html";
  std::ofstream(html) << "<b>Ranked</b> <script>x()</script>game";
  auto owner = journey.session->launch(
      {"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", "text/html", html.string()},
      "xclip");
  ASSERT_TRUE(owner) << owner.error();
  ASSERT_TRUE(::testing::journey_wait(*journey.session, "the other program's copy", [&] {
    return ::testing::run_command("DISPLAY=" + journey.x().display() +
                                  " timeout 5 xclip -o -selection clipboard -t text/html")
        .out.starts_with("<b>");
  }));
  ASSERT_TRUE(pick_from_field_menu(journey, *field, false, 3, "the menu before Select All"));
  tarn::EditBuffer& copy = journey.driver->state().settings_form.naming_pattern.make_mut();
  copy.set_selection(0, copy.text.size());
  ASSERT_TRUE(pick_from_field_menu(journey, *field, true, 2, "the menu before Paste"));
  EXPECT_TRUE(saves_pasted_pattern(journey, "Ranked game"));
}

// A right click in each of Settings' fields opens the same menu: Cut and
// Copy off with nothing selected, Paste and Select All.
TEST(PlayerJourneyFieldMenu, ARightClickInEverySettingsFieldOpensTheClipboardMenu) {
  struct Case {
    SettingsTab tab;
    const char* tab_key;
    bool dialog;
    const char* field;
  };
  const Case cases[] = {
      {SettingsTab::Recording, "Recording", false, "naming/naming/input"},
      {SettingsTab::Advanced, "Advanced", false, "poll-interval/poll-interval/input"},
      {SettingsTab::Advanced, "Advanced", false, "audio-bitrate/audio-bitrate/input"},
      {SettingsTab::Audio, "Audio", true, "add-name/add-name/input"},
      {SettingsTab::Audio, "Audio", true, "add-process/add-process/input"},
  };
  MorvexJourney journey;
  journey.start({});
  ASSERT_NE(journey.driver, nullptr);
  ASSERT_NO_FATAL_FAILURE(open_recording_settings(journey));
  AppState& state = journey.driver->state();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    if (state.settings_tab != c.tab) {
      ASSERT_TRUE(journey.click(c.tab_key));
      state.settings_tab = c.tab;
      state.settings_form.load(Settings::defaults());
    }
    if (c.dialog && !state.settings_form.add_dialog_open) {
      const std::optional<tarn::Rect> add = journey.box("add-source", true);
      ASSERT_TRUE(add);
      ASSERT_TRUE(::testing::journey_wait(*journey.session, "the Applications card", [&] {
        return wait_for_picture(journey.x(), journey.window, window_picture(*journey.driver),
                                journey_region(*add), 0ms)
            .empty();
      }));
      ASSERT_TRUE(journey.click("add-source"));
      state.settings_form.add_dialog_open = true;
    }
    const std::optional<tarn::Rect> field = journey.box(c.field, true);
    ASSERT_TRUE(field);
    ASSERT_TRUE(::testing::journey_wait(*journey.session, "the field shows", [&] {
      return wait_for_picture(journey.x(), journey.window, window_picture(*journey.driver),
                              journey_region(*field), 0ms)
          .empty();
    }));
    journey.point_at(*field);
    journey.x().click(1);
    journey.x().click(3);
    const FieldMenuPicture menu =
        field_menu_picture(journey, clipboard_rows(), centre_point(*field));
    EXPECT_TRUE(window_shows_menu(journey, menu, "the field's menu"));
    journey.x().tap_key("Escape");
    EXPECT_TRUE(::testing::journey_wait(*journey.session, "the menu closes", [&] {
      return !wait_for_picture(journey.x(), journey.window, menu.picture, journey_region(menu.menu),
                               0ms)
                  .empty();
    }));
  }
}

std::string spelling_fixture(const char* name) {
  std::ifstream in(fs::path(MORVEX_SOURCE_DIR) / "tarn-spell/tests/dictionary" / name);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// The player's own folders hold a small English dictionary, so that
// spelling runs on a machine without one of its own; and one clip, cut
// from the recording "rec".
void spelling_world(::testing::DesktopSession& session) {
  const fs::path dictionaries = session.home() / ".config/enchant/hunspell";
  fs::create_directories(dictionaries);
  std::ofstream(dictionaries / "en_US.aff") << spelling_fixture("xx_TEST.aff");
  std::ofstream(dictionaries / "en_US.dic") << spelling_fixture("xx_TEST.dic");
  const fs::path clips = session.recordings() / "clips";
  fs::create_directories(clips);
  fs::create_directories(session.recordings() / "timelines");
  const ::testing::CommandRun made = ::testing::run_command(
      "ffmpeg -nostdin -v error -f lavfi -i color=c=gray:s=64x36:r=10:d=3 -c:v libx264 "
      "-preset ultrafast '" +
      (clips / "rec-clip.mp4").string() + "' 2>&1");
  ASSERT_EQ(made.code, 0) << made.out;
  ASSERT_TRUE(write_clip_metadata(clips / "rec-clip.mp4", "rec"));
  std::ofstream(session.recordings() / "timelines/rec.json")
      << R"({"recording_id": "rec", "start_time": "2026-11-22T20:31:08Z", )"
         R"("end_time": "2026-11-22T20:41:08Z", "duration_secs": 600, "video_file": "rec.mp4"})";
}

// The columns of `r` (window points at scale 1) that hold a pixel of the
// spelling marks' opaque red: the leftmost and rightmost, none when empty.
std::optional<std::pair<std::uint32_t, std::uint32_t>> red_columns(const tarn::RgbaImage& shot,
                                                                   const tarn::Rect& r) {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> found;
  const auto x0 = static_cast<std::uint32_t>(std::max(r.x, 0.0f));
  const auto y0 = static_cast<std::uint32_t>(std::max(r.y, 0.0f));
  const auto x1 = std::min(static_cast<std::uint32_t>(r.x + r.width), shot.width);
  const auto y1 = std::min(static_cast<std::uint32_t>(r.y + r.height), shot.height);
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) {
      const std::uint8_t* p = &shot.pixels[(std::size_t{y} * shot.width + x) * 4];
      if (p[0] != 255 || p[1] != 0 || p[2] != 0) continue;
      if (!found) found = std::pair{x, x};
      found->first = std::min(found->first, x);
      found->second = std::max(found->second, x);
    }
  return found;
}

// Opens the one clip from Clips; the title box where the copy lays it out.
std::optional<tarn::Rect> open_the_clip(MorvexJourney& journey) {
  AppState& state = journey.driver->state();
  journey.driver->scene("history");
  if (!journey.click("open-clips")) return std::nullopt;
  state.go_to_screen(Screen::Clips);
  state.reload_clips();
  if (state.clips.size() != 1) return std::nullopt;
  const std::optional<tarn::Rect> header = journey.box("clips-title");
  if (!header || !::testing::journey_wait(*journey.session, "the Clips screen lists the clip", [&] {
        return wait_for_picture(journey.x(), journey.window, window_picture(*journey.driver),
                                journey_region(*header), 0ms)
            .empty();
      }))
    return std::nullopt;
  if (!journey.click("clip-0")) return std::nullopt;
  open_clip(state, state.clips.front().name);
  return journey.box("title-box");
}

// The title's marks once the window draws them: the red columns in the
// title box, after `what` shows.
std::optional<std::pair<std::uint32_t, std::uint32_t>> marks_once_shown(
    MorvexJourney& journey, const tarn::Rect& box, std::string_view what,
    const std::function<bool(std::pair<std::uint32_t, std::uint32_t>)>& fits) {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> marks;
  (void)::testing::journey_wait(*journey.session, what, [&] {
    const auto shot = journey.x().grab(journey.window);
    marks = shot ? red_columns(*shot, box) : std::nullopt;
    return marks && fits(*marks);
  });
  return marks;
}

// Whether the title box shows no red at all, waiting for it.
bool no_marks_once_shown(MorvexJourney& journey, const tarn::Rect& box, std::string_view what) {
  return ::testing::journey_wait(*journey.session, what, [&] {
    const auto shot = journey.x().grab(journey.window);
    return shot && !red_columns(*shot, box);
  });
}

// Languages from the player's locale: English, which the one dictionary
// serves.
struct EnglishLocale {
  testing::ScopedEnv language{"LANGUAGE", std::nullopt};
  testing::ScopedEnv all{"LC_ALL", std::nullopt};
  testing::ScopedEnv messages{"LC_MESSAGES", std::nullopt};
  testing::ScopedEnv lang{"LANG", "en_US.UTF-8"};
};

// The player types a misspelt title: the window draws the red zigzag
// under the word, a right click on it offers "recording" first, picking
// it fixes the word and the marks go; Enter renames the clip so.
TEST(PlayerJourneySpelling, AMisspeltTitleIsMarkedAndFixedFromTheMenu) {
  const EnglishLocale english;
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.before_launch = spelling_world;
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  const std::optional<tarn::Rect> box = open_the_clip(journey);
  ASSERT_TRUE(box);
  ASSERT_TRUE(journey.click("title-field"));
  journey.x().tap_chord({"Control_L"}, "a");
  // The word under the caret is left unmarked while it is typed: the
  // space after it moves the caret off.
  ASSERT_TRUE(journey.x().type_text("Recordign "));
  const auto marks = marks_once_shown(journey, *box, "the zigzag under the word",
                                      [](auto m) { return m.second - m.first > 30; });
  ASSERT_TRUE(marks) << journey.printed();

  const tarn::Rect word{static_cast<float>(marks->first), box->y + 2.0f,
                        static_cast<float>(marks->second - marks->first), box->height - 4.0f};
  journey.point_at(word);
  journey.x().click(3);
  const std::vector<tarn::PopupMenuRow> rows = spelling_rows("Recordign");
  ASSERT_EQ(rows.front().label, "Recording");
  const FieldMenuPicture menu = field_menu_picture(journey, rows, centre_point(word));
  ASSERT_TRUE(window_shows_menu(journey, menu, "the menu offers \"Recording\" first"))
      << journey.printed();
  journey.point_at(menu.rows[0]);
  journey.x().click(1);
  EXPECT_TRUE(no_marks_once_shown(journey, *box, "the marks go"));
  journey.x().tap_key("End");
  journey.x().tap_key("BackSpace");
  journey.x().tap_key("Return");
  const fs::path clips = journey.session->recordings() / "clips";
  EXPECT_TRUE(::testing::journey_wait(*journey.session, "the clip is renamed", [&] {
    return fs::exists(clips / "Recording.mp4");
  })) << journey.printed();
}

// Learn Spelling keeps a word: its mark goes at once, and in the next run
// of the program, with the same home, the word is not marked again while
// a misspelt one beside it is.
TEST(PlayerJourneySpelling, ALearnedWordStaysLearnedAfterARestart) {
  const EnglishLocale english;
  MorvexJourney journey;
  MorvexJourney::Setup setup;
  setup.before_launch = spelling_world;
  journey.start(setup);
  ASSERT_NE(journey.driver, nullptr);
  std::optional<tarn::Rect> box = open_the_clip(journey);
  ASSERT_TRUE(box);
  ASSERT_TRUE(journey.click("title-field"));
  journey.x().tap_chord({"Control_L"}, "a");
  ASSERT_TRUE(journey.x().type_text("Morvex recordign "));
  const float text_left = box->x + 8.0f;
  // Both words marked: red from the start of the text to past its middle.
  const auto both = marks_once_shown(journey, *box, "both words marked", [&](auto m) {
    return m.first < text_left + 4.0f && m.second - m.first > 80;
  });
  ASSERT_TRUE(both) << journey.printed();
  const tarn::Rect first_word{text_left + 4.0f, box->y + 2.0f, 12.0f, box->height - 4.0f};
  journey.point_at(first_word);
  journey.x().click(3);
  const std::vector<tarn::PopupMenuRow> rows = spelling_rows("Morvex");
  const auto learn =
      std::ranges::find(rows, std::string("learn-spelling"), &tarn::PopupMenuRow::id);
  ASSERT_NE(learn, rows.end());
  const FieldMenuPicture menu = field_menu_picture(journey, rows, centre_point(first_word));
  ASSERT_TRUE(window_shows_menu(journey, menu, "the menu offers Learn Spelling"))
      << journey.printed();
  journey.point_at(menu.rows[static_cast<std::size_t>(learn - rows.begin())]);
  journey.x().click(1);
  const auto second_only = marks_once_shown(journey, *box, "only the second word marked",
                                            [&](auto m) { return m.first > text_left + 30.0f; });
  ASSERT_TRUE(second_only) << journey.printed();
  const std::uint32_t second_word_left = second_only->first;
  std::ifstream personal(journey.session->home() / ".config/enchant/en_US.dic");
  std::stringstream learned;
  learned << personal.rdbuf();
  EXPECT_NE(learned.str().find("Morvex"), std::string::npos) << learned.str();

  journey.x().send_close(journey.window);
  ASSERT_EQ(journey.morvex.wait_exit(20s), 0);
  const testing::TempFolder ready;
  auto again = journey.session->launch({MORVEX_EXE, "--snap=e2e", "--live"}, "morvex-again",
                                       {{"TARN_READY_DIR", ready.path().string()}});
  ASSERT_TRUE(again) << again.error();
  journey.morvex = std::move(*again);
  ASSERT_FALSE(wait_ready(ready.path(), 30s).empty());
  auto found = journey.x().find_window("Morvex");
  ASSERT_TRUE(found) << found.error();
  journey.window = *found;
  journey.driver = std::make_unique<AppDriver>(std::vector<std::string>{"--snap=e2e"});
  leave_caption_room(*journey.driver);
  box = open_the_clip(journey);
  ASSERT_TRUE(box);
  ASSERT_TRUE(journey.click("title-field"));
  journey.x().tap_chord({"Control_L"}, "a");
  ASSERT_TRUE(journey.x().type_text("Morvex recordign "));
  const auto after = marks_once_shown(journey, *box, "the misspelt word marked",
                                      [](auto m) { return m.second - m.first > 30; });
  ASSERT_TRUE(after) << journey.printed();
  EXPECT_GE(after->first + 2, second_word_left) << "the learned word is marked again";
}

}  // namespace
}  // namespace morvex::app_testing
