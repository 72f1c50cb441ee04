/*
 * Moves an offline AppState between screens with open_screen, go_to_screen and go_back, then
 * checks the current screen, the back stack and which screen state survives. Opening a different
 * screen pushes the one being left, going back pops it, and going to a screen cuts the stack to
 * History alone, or to nothing when History is the target. Scripted players record their commands,
 * which shows what is paused on the way.
 */
#include <gtest/gtest.h>

#include "src/tests/app_fixture.h"

namespace morvex {
namespace {

using app_testing::AppTest;
using tarn::PlayerCommand;

class NavigationTest : public AppTest {};

enum class Op { Open, GoTo, Back };

// A Back step does not read its target, so its rows pass {}.
struct Step {
  Op op;
  Screen target;
};

struct NavigationCase {
  const char* name;
  std::vector<Step> steps;
  Screen screen;
  std::vector<Screen> stack;
  bool clip_kept;
  bool review_kept;
};

TEST_F(NavigationTest, BackStackRules) {
  // Each case starts on History with an empty stack. Reopening Review removes its older entry, so
  // History, Review becomes History, Clip; Settings and Clips may repeat. The review is kept in
  // the cases that go nowhere, because no move has closed it.
  const NavigationCase cases[] = {
      {"review then clip",
       {{Op::Open, Screen::Review}, {Op::Open, Screen::Clip}},
       Screen::Clip,
       {Screen::History, Screen::Review},
       true,
       true},
      {"back from clip drops the clip",
       {{Op::Open, Screen::Review}, {Op::Open, Screen::Clip}, {Op::Back, {}}},
       Screen::Review,
       {Screen::History},
       false,
       true},
      {"back twice closes the review",
       {{Op::Open, Screen::Review}, {Op::Open, Screen::Clip}, {Op::Back, {}}, {Op::Back, {}}},
       Screen::History,
       {},
       false,
       false},
      {"review again from clip removes the older entry",
       {{Op::Open, Screen::Review}, {Op::Open, Screen::Clip}, {Op::Open, Screen::Review}},
       Screen::Review,
       {Screen::History, Screen::Clip},
       true,
       true},
      {"open the current screen does nothing",
       {{Op::Open, Screen::History}},
       Screen::History,
       {},
       false,
       true},
      {"settings repeat on the stack",
       {{Op::GoTo, Screen::Settings},
        {Op::Open, Screen::Clips},
        {Op::Open, Screen::Settings},
        {Op::Open, Screen::Clips}},
       Screen::Clips,
       {Screen::History, Screen::Settings, Screen::Clips, Screen::Settings},
       false,
       false},
      {"back on an empty stack", {{Op::Back, {}}}, Screen::History, {}, false, true},
      {"go to history from clip",
       {{Op::Open, Screen::Review}, {Op::Open, Screen::Clip}, {Op::GoTo, Screen::History}},
       Screen::History,
       {},
       false,
       false},
      {"go to clip keeps the clip but closes the review",
       {{Op::Open, Screen::Review}, {Op::Open, Screen::Clip}, {Op::GoTo, Screen::Clip}},
       Screen::Clip,
       {Screen::History},
       true,
       false},
  };
  for (const NavigationCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppState state = offline();
    // Set before the first step, so a null player at the end means that a step closed the review.
    state.review.player = std::make_shared<tarn::testing::ScriptedPlayer>();
    for (const Step& step : c.steps) {
      // open_screen takes only the screen, so the clip's state is put in place first.
      if (step.op == Op::Open && step.target == Screen::Clip)
        state.clip = ClipScreenState{edit_state_with_text("c"), "c", nullptr};
      if (step.op == Op::Open) state.open_screen(step.target);
      if (step.op == Op::GoTo) state.go_to_screen(step.target);
      if (step.op == Op::Back) state.go_back();
    }
    EXPECT_EQ(state.screen, c.screen);
    EXPECT_EQ(state.back_stack, c.stack);
    // The clip state is only kept where the Clip screen is reachable.
    EXPECT_EQ(state.clip.has_value(), c.clip_kept);
    EXPECT_EQ(state.review.player != nullptr, c.review_kept);
  }
}

TEST_F(NavigationTest, LeavingAScreenPausesItsPlayers) {
  AppState state = offline();
  // The test shares ownership of the players, so their commands can still be read after the state
  // drops its own pointers.
  auto video = std::make_shared<tarn::testing::ScriptedPlayer>();
  auto track = std::make_shared<tarn::testing::ScriptedPlayer>();
  auto clip = std::make_shared<tarn::testing::ScriptedPlayer>();
  state.open_screen(Screen::Review);
  state.review.player = video;
  state.review.tracks.push_back(ReviewTrack{track, 0, true, "Game"});
  state.clip = ClipScreenState{edit_state_with_text("c"), "c", clip};
  state.open_screen(Screen::Clip);
  // Comparing the whole list requires exactly one pause for the video and one for the separate
  // audio track. The clip being opened must get no command.
  EXPECT_EQ(video->commands, std::vector{PlayerCommand::pause()});
  EXPECT_EQ(track->commands, std::vector{PlayerCommand::pause()});
  EXPECT_TRUE(clip->commands.empty());
  // Leaving the clip pauses its player and also drops the clip state.
  state.go_to_screen(Screen::History);
  EXPECT_EQ(clip->commands, std::vector{PlayerCommand::pause()});
  EXPECT_FALSE(state.clip);
}

// There is one notice at a time, and the error flag is replaced along with the text: false after
// show_notice, true after show_error_text.
TEST_F(NavigationTest, ANoticeReplacesTheOneBefore) {
  AppState state = offline();
  state.show_error("first");
  state.show_notice("second");
  EXPECT_EQ(state.notice, (Notice{"second", false}));
  state.show_error_text("third");
  EXPECT_EQ(state.notice, (Notice{"third", true}));
}

}  // namespace
}  // namespace morvex
