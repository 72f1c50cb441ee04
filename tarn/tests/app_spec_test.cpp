#include "tarn/app/app_spec.h"

#include <gtest/gtest.h>

#include "tarn/app/dev_args.h"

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

AppSpec<Counter> spec() {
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
    AppBuilder<Counter> builder(spec());
    builder.start_hidden(hidden, remember);
    WindowHandle window;
    builder.window_created()(window);
    ASSERT_EQ(remembered().size(), 1u);
    EXPECT_EQ(window.requests(), hidden ? std::vector<WindowRequest>{WindowRequest::Hide}
                                        : std::vector<WindowRequest>{});
  }
}

TEST(AppBuilder, TheRunReadsTheBuildersArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string_view error;
  };
  const Case cases[] = {
      {{"app"}, kNoWindowHost},
      {{"app", "--snap=out.png"}, kNoWindowHost},
      {{"app", "--tree", "t.txt"}, kNoAgentTooling},
  };
  for (const Case& c : cases) {
    AppBuilder<Counter> builder(spec());
    builder.with_args(c.args);
    EXPECT_EQ(app_spec_run(std::move(builder)), base::err(std::string(c.error)));
  }
}

}  // namespace
}  // namespace tarn
