#include "tarn-notify/notification.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(ActivationTest, OneHandlerAtATime) {
  EXPECT_FALSE(dispatch_activation({}));
  int first = 0;
  int second = 0;
  set_activation_handler([&](const ToastActivation&) { ++first; });
  set_activation_handler([&](const ToastActivation&) { ++second; });
  EXPECT_TRUE(dispatch_activation({"arg", {}}));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  set_activation_handler(nullptr);
}

TEST(NotificationTest, StartsWithoutBodyOrLists) {
  Notification n("recording-started", "Recording started");
  EXPECT_EQ(n.tag, "recording-started");
  EXPECT_TRUE(n.body.empty());
  EXPECT_TRUE(n.actions.empty() && n.inputs.empty());
}

}  // namespace
}  // namespace tarn
