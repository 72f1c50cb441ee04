#include "tarn/app/app_run.h"

#include <gtest/gtest.h>

#include "tarn/tooling/dev_options.h"

namespace tarn {
namespace {

struct Counter {
  int value = 0;
};

std::vector<WindowHandle>& remembered() {
  static std::vector<WindowHandle> handles;
  return handles;
}

void remember(WindowHandle handle) {
  remembered().push_back(handle);
}

AppSpec<Counter> counter_spec() {
  AppSpec<Counter> s;
  s.title = "Counter";
  s.init = [] { return Counter{}; };
  return s;
}

// Once the window exists its handle is kept, and a hidden start asks the
// window to hide.
TEST(AppBuilder, WindowCreatedRemembersAndHidesWhenAsked) {
  for (bool hidden : {false, true}) {
    remembered().clear();
    AppBuilder<Counter> builder(counter_spec());
    builder.start_hidden(hidden, remember);
    WindowHandle window;
    builder.window_created()(window);
    ASSERT_EQ(remembered().size(), 1u);
    EXPECT_EQ(window.requests(), hidden ? std::vector<WindowRequest>{WindowRequest::Hide}
                                        : std::vector<WindowRequest>{});
  }
}

// A request for agent tooling is refused before any window exists.
TEST(AppBuilder, TheRunRefusesAgentToolingFromTheBuildersArguments) {
  const std::vector<std::string> cases[] = {
      {"app", "--tree", "t.txt"},
      {"app", "--snap", "out.png"},
      {"app", "--scene", "history", "--list-scenes"},
  };
  for (const std::vector<std::string>& args : cases) {
    AppBuilder<Counter> builder(counter_spec());
    builder.with_args(args);
    EXPECT_EQ(app_spec_run(std::move(builder)), base::err(std::string(kNoAgentTooling)));
  }
}

// The developer options a window is opened with: the values of the
// options the window reads, the last one given winning.
TEST(AppBuilder, DeveloperOptionsCarryTheSceneThemeAndWindow) {
  auto options = read_dev_options(
      {"app", "--scene", "clips", "--theme", "light", "--scene", "history", "--window", "main"});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->scene, "history");
  EXPECT_EQ(options->theme, "light");
  EXPECT_EQ(options->window, "main");
  auto none = read_dev_options({"app", "--snap=demo"});
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(none->scene, std::nullopt);
}

// A scene the table lacks ends the process with every name of the table.
TEST(SceneLookupDeathTest, AnUnknownSceneEndsWithTheNamesAndStatusTwo) {
  const std::vector<AppScene<Counter>> scenes = {{"one", [](Counter& c) { c.value = 1; }},
                                                 {"two", [](Counter& c) { c.value = 2; }}};
  EXPECT_EQ(scene_lookup(scenes, Counter{}, std::nullopt).value, 0);
  EXPECT_EQ(scene_lookup(scenes, Counter{}, std::string("two")).value, 2);
  EXPECT_EXIT((void)scene_lookup(scenes, Counter{}, std::string("n\"ope")),
              ::testing::ExitedWithCode(2), "^no scene \"n\\\\\"ope\"; scenes: one, two\n$");
}

}  // namespace
}  // namespace tarn
