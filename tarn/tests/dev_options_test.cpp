/*
 * Checks the development command line from raw strings to typed options. Tables drive
 * parse_dev_command_line, which returns the options together with the arguments it did not claim,
 * and then the tooling decision and the loopback endpoint reader. Stops are checked through two
 * entries: read_dev_command_line returns them as values, while parse_dev_command_line ends the
 * process and so runs inside death tests. DevOptions::parse also publishes its unclaimed arguments
 * process-wide, state that outlives a single test.
 */
#include "tarn/tooling/dev_options.h"
#include "tarn/runtime/tooling/interaction/endpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace tarn {
namespace {

using Args = std::vector<std::string>;
// The ceiling for counts: a value too large for 64 bits, such as --frames 1e30, is expected to
// stop here instead of wrapping.
constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

TEST(DevOptions, NoArgumentsLeaveEveryFieldAtItsDefault) {
  const ParsedCommandLine parsed = parse_dev_command_line({});
  const DevOptions& o = parsed.options;
  EXPECT_TRUE(parsed.unclaimed.empty());
  // These fields tell "not given" apart from any given value, so --frames 0 still counts as given.
  // The fields checked below hold a usable default instead.
  EXPECT_FALSE(o.snap || o.scene || o.playground || o.variant || o.crop_key || o.at || o.size ||
               o.scale || o.theme || o.frames || o.window || o.cpu_boot);
  EXPECT_EQ(o.scroll_bars, ScrollBarsOption::NotGiven);
  EXPECT_EQ(o.fps, 60.0);
  EXPECT_EQ(o.start, 0.0);
  // The duration has three states: monostate when not given, AutoDuration for the word auto, and a
  // number such as 1.5.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(o.duration));
  EXPECT_EQ(o.keys, KeysCorner::Off);
  EXPECT_EQ(o.keys_theme, KeysTheme::Auto);
  EXPECT_EQ(o.every, 1u);
  EXPECT_EQ(o.cols, 10u);
  EXPECT_EQ(o.cpu_boot_threads, 6u);
  EXPECT_FALSE(o.wants_agent_tooling());
}

// One row of the scan table. The predicate looks only at the fields its row is about, while
// unclaimed is compared whole, so an empty list there demands that the scan consumed every
// argument of the row.
struct ScanCase {
  Args args;
  std::function<bool(const DevOptions&)> holds;
  Args unclaimed;
};

TEST(DevOptions, TheScanReadsEachOptionByItsRule) {
  // Options with an optional value decide by the next string: --playground leaves --snap to be
  // read as an option but takes "-x" and even "" as its value. Counts with a floor turn 0, -3 and
  // nan into 1, whereas --frames keeps 0 and cuts 2.9 down to 2. Options are matched by their
  // exact spelling, so --scene=history stays unclaimed.
  const ScanCase cases[] = {
      {{"--scene", "--snap"}, [](auto& o) { return o.scene == "--snap" && !o.snap; }, {}},
      {{"--playground", "--snap", "a.png"},
       [](auto& o) { return o.playground == PlaygroundOption{} && o.snap == "a.png"; },
       {}},
      {{"--playground", "-x"}, [](auto& o) { return o.playground == PlaygroundOption{"-x"}; }, {}},
      {{"--playground", ""}, [](auto& o) { return o.playground == PlaygroundOption{""}; }, {}},
      {{"--keys", "--snap", "a.png"},
       [](auto& o) { return o.keys == KeysCorner::BottomLeft && o.snap == "a.png"; },
       {}},
      {{"--keys", "top"}, [](auto& o) { return o.keys == KeysCorner::Top; }, {}},
      {{"--keys"}, [](auto& o) { return o.keys == KeysCorner::BottomLeft; }, {}},
      {{"--every", "0", "--cols", "-3", "--cpu-boot-threads", "nan"},
       [](auto& o) { return o.every == 1 && o.cols == 1 && o.cpu_boot_threads == 1; },
       {}},
      {{"--frames", "2.9"}, [](auto& o) { return o.frames == 2u; }, {}},
      {{"--frames", "1e30"}, [](auto& o) { return o.frames == kMaxCount; }, {}},
      {{"--frames", "0"}, [](auto& o) { return o.frames == 0u; }, {}},
      {{"--fps", " +INFINITY "}, [](auto& o) { return std::isinf(o.fps) && o.fps > 0; }, {}},
      {{"--fps", "-1.5e1"}, [](auto& o) { return o.fps == -15.0; }, {}},
      {{"--scale", "1e-40"}, [](auto& o) { return o.scale && *o.scale > 0.0f; }, {}},
      {{"--size", " 800 x600"},
       [](auto& o) {
         // Spaces around either number are dropped, so " 800 x600" reads as 800 by 600; the
         // separator itself must be a lower-case x.
         return o.size == std::pair<float, float>{800.0f, 600.0f};
       },
       {}},
      {{"--crop", "1,2,3,4", "--crop", " 5, 6 ,7,8 "},
       [](auto& o) {
         // Each --crop with four numbers adds a rectangle, unlike --html-widths, where a second
         // list replaces the first. A value that is not four numbers, such as "5", becomes
         // crop_key.
         return o.crops == std::vector<CropRect>{{1, 2, 3, 4}, {5, 6, 7, 8}} && !o.crop_key;
       },
       {}},
      {{"--crop", "5", "--snap", "a.png"}, [](auto& o) { return o.crop_key == "5"; }, {}},
      {{"--at", "mark:intro+0.5", "--at", "3"},
       [](auto& o) { return o.at == 3.0 && !o.at_mark; },
       {}},
      {{"--at", "2", "--at", "mark:"}, [](auto& o) { return !o.at && o.at_mark == ""; }, {}},
      {{"--start", "2", "--start", "mark:go"},
       [](auto& o) { return o.start == 2.0 && o.start_mark == "go"; },
       {}},
      {{"--duration", "auto"},
       [](auto& o) { return std::holds_alternative<AutoDuration>(o.duration); },
       {}},
      {{"--duration", "1.5"}, [](auto& o) { return o.duration == DurationOption(1.5); }, {}},
      {{"--scroll-bars", " always "},
       [](auto& o) { return o.scroll_bars == ScrollBarsOption::Always; },
       {}},
      {{"--scroll-bars", "auto"},
       [](auto& o) { return o.scroll_bars == ScrollBarsOption::Automatic; },
       {}},
      {{"--keys-theme", "dark"}, [](auto& o) { return o.keys_theme == KeysTheme::Dark; }, {}},
      {{"--html-widths", "360,640", "--html-widths", "1000"},
       [](auto& o) { return o.html_widths == std::vector<float>{1000.0f}; },
       {}},
      {{"--whole-window", "--playground", "--snap", "a.png"},
       [](auto& o) { return o.entire_window; },
       {}},
      {{"--scene=history", "window", "--", "", "--live"},
       [](auto& o) { return !o.scene; },
       {"--scene=history", "window", "--", "", "--live"}},
      {{"--theme", "Light", "--window", "main", "--theme", "dark"},
       [](auto& o) { return o.theme == "dark" && o.window == "main"; },
       {}},
  };
  // Each row gets a parse of its own. For repeated options the rows differ: a later --at replaces
  // the earlier one in either form, so "3" clears the mark, but --start keeps both its seconds and
  // its mark.
  for (const ScanCase& c : cases) {
    const ParsedCommandLine parsed = parse_dev_command_line(c.args);
    EXPECT_TRUE(c.holds(parsed.options)) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.unclaimed, c.unclaimed) << ::testing::PrintToString(c.args);
  }
}

TEST(DevOptions, AgentToolingIsAskedByOutputsAndByScriptsOutsideNativeRuns) {
  // Output options such as --tree ask for tooling even with --native. --script, --duration and
  // --frames ask only without it, and the position of --native does not matter. Being given is
  // what counts, so --frames 0 asks as well.
  const std::pair<Args, bool> cases[] = {
      {{"--snap", "a.png"}, true},
      {{"--tree", "t.json", "--native"}, true},
      {{"--list-scenes"}, true},
      {{"--first-pixels"}, true},
      {{"--script", "s.json"}, true},
      {{"--duration", "auto"}, true},
      {{"--frames", "0"}, true},
      {{"--native", "--script", "s.json", "--trace", "t", "--out", "d", "--frames", "3"}, false},
      {{"--duration", "2", "--native"}, false},
      {{"--snap=demo", "--scene", "history", "--size", "800x600"}, false},
  };
  for (const auto& [args, agent] : cases) {
    EXPECT_EQ(parse_dev_command_line(args).options.wants_agent_tooling(), agent)
        << ::testing::PrintToString(args);
  }
}

// The message as a regular expression that matches only itself.
std::string regex_quoted(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Without the backslash, the plus in "not a number: +-1" would mean "one or more spaces" and
    // the pattern would miss the very message it was built from.
    if (std::string_view("+()[]{}.*?^$|\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// GoogleTest runs suites whose name ends in DeathTest ahead of the others, which keeps the child
// processes clear of threads that other tests might start.
TEST(DevOptionsDeathTest, UsageErrorsEndTheRunWithTheirMessageAndStatusTwo) {
  // Some rows fail on a value, others on a missing partner: "--crop key" is well formed but needs
  // --snap. The last row fixes the order of stops: the bad --every value comes before -h, so the
  // error wins over the help.
  const std::pair<Args, std::string> cases[] = {
      {{"--scene"}, "--scene needs a value"},
      {{"--live", "--snap"}, "--snap needs a value"},
      {{"--scale", "0"}, "--scale is a number above 0: 0"},
      {{"--scale", "-1"}, "--scale is a number above 0: -1"},
      {{"--scale", "inf"}, "--scale is a number above 0: inf"},
      {{"--size", "800X600"}, "--size is WxH, both above 0: 800X600"},
      {{"--size", "800x0"}, "--size is WxH, both above 0: 800x0"},
      {{"--size", "x600"}, "--size is WxH, both above 0: x600"},
      {{"--crop", "1,2,3"}, "--crop is x,y,w,h in points, or an element's key or path"},
      {{"--crop", "key"}, "--crop KEY needs --snap"},
      {{"--at", "0x10"}, "not a number: 0x10"},
      {{"--fps", "1,5"}, "not a number: 1,5"},
      {{"--fps", "+-1"}, "not a number: +-1"},
      {{"--fps", "nan(1)"}, "not a number: nan(1)"},
      {{"--duration", " auto"}, "not a number:  auto"},
      {{"--scroll-bars", "never"}, "--scroll-bars is when-scrolling, always or automatic: never"},
      {{"--keys-theme", " dark"}, "--keys-theme is auto, light or dark"},
      {{"--html-widths", "360,,640"}, "--html-widths is a list of widths above 0: 360,,640"},
      {{"--html-widths", "360,"}, "--html-widths is a list of widths above 0: 360,"},
      {{"--variant", "2"}, "--variant needs --playground"},
      {{"--snap", "a.png", "--whole-window"}, "--whole-window needs --playground and --snap"},
      {{"--cpu-boot", "dir"}, "--cpu-boot needs --snap"},
      {{"--hot"}, "live editing requires the tarn/hot feature; use scripts/tarn-dev"},
      {{"--every", "x", "-h"}, "not a number: x"},
  };
  for (const auto& [args, message] : cases) {
    // Read without ending the process, the error is a value with the message.
    const auto read = read_dev_command_line(args);
    // Must end the test on failure, since the lines below read error(), which a successful result
    // does not have.
    ASSERT_FALSE(read) << ::testing::PrintToString(args);
    EXPECT_EQ(read.error().kind, DevStop::Kind::UsageError);
    EXPECT_EQ(read.error().message, message);
    // The exit happens in a child process, so the loop goes on. The pattern is searched for in the
    // child's stderr; the anchors at both ends make it match only when the message and its newline
    // are all that was written.
    EXPECT_EXIT((void)parse_dev_command_line(args), ::testing::ExitedWithCode(2),
                "^" + regex_quoted(message) + "\n$")
        << ::testing::PrintToString(args);
  }
}

TEST(DevOptionsDeathTest, HelpWritesTheWholeUsageTextWithStatusZero) {
  // Counts the lines of the usage text, so adding or removing one there means changing this number
  // too.
  EXPECT_EQ(std::count(kDevUsage.begin(), kDevUsage.end(), '\n'), 57);
  for (const char* help : {"-h", "--help"}) {
    // The help option sits before a --scale value that would be a usage error by itself. Getting
    // Help back shows that the earlier stop wins.
    const auto read = read_dev_command_line({"--scene", "x", help, "--scale", "0"});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, DevStop::Kind::Help);
    EXPECT_EXIT((void)parse_dev_command_line({"--scene", "x", help, "--scale", "0"}),
                ::testing::ExitedWithCode(0), "^usage: <app> \\[window\\]\n");
  }
}

// In a process of its own, so that no earlier parse has set the list.
TEST(DevOptionsDeathTest, TheFirstParsePublishesTheUnclaimedArguments) {
  // The threadsafe style starts the test binary again for the child and runs only this test there.
  // The fast style would fork with whatever list earlier parses had already set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first parse claims "--scene a" and leaves --own and x. The second leaves --other, which
  // must not replace them. The child exits with 0 only if the list was also empty at the start.
  EXPECT_EXIT(
      {
        const bool empty_before = tooling::extra_args().empty();
        (void)DevOptions::parse({"--own", "--scene", "a", "x"});
        (void)DevOptions::parse({"--other"});
        std::exit(empty_before && tooling::extra_args() == Args{"--own", "x"} ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DevOptions, OnlyLoopbackEndpointsWithAPortAreRead) {
  const std::pair<std::string_view, std::optional<LoopbackEndpoint>> cases[] = {
      {" http://localhost:27686/v1/traces ", LoopbackEndpoint{"127.0.0.1", 27686}},
      {"127.1.2.3:80", LoopbackEndpoint{"127.1.2.3", 80}},
      {"[::1]:4318", LoopbackEndpoint{"::1", 4318}},
      {"localhost", std::nullopt},
      {"10.0.0.1:80", std::nullopt},
      {"[::2]:80", std::nullopt},
      {"https://127.0.0.1:80", std::nullopt},
      {"127.0.0.1:70000", std::nullopt},
  };
  for (const auto& [text, endpoint] : cases) {
    EXPECT_EQ(loopback_endpoint(text), endpoint) << text;
  }
}

}  // namespace
}  // namespace tarn
