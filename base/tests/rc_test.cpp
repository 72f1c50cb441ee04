#include "base/rc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::Rc;

TEST(Rc, MakeMutCopiesWhenShared) {
  auto a = Rc<std::vector<int>>::make(std::vector<int>{1, 2});
  auto b = a;
  a.make_mut().push_back(3);
  EXPECT_EQ(*a, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(*b, (std::vector<int>{1, 2}));
  EXPECT_FALSE(Rc<std::vector<int>>::ptr_eq(a, b));
  EXPECT_EQ(a.strong_count(), 1u);
  EXPECT_EQ(b.strong_count(), 1u);
}

TEST(Rc, MakeMutKeepsSoleOwnerInPlace) {
  auto a = Rc<std::string>::make("x");
  const std::string* before = a.get();
  a.make_mut() += "y";
  EXPECT_EQ(a.get(), before);
  EXPECT_EQ(*a, "xy");
}

TEST(Rc, MakeMutDetachesWeakOnlyOwners) {
  auto a = Rc<std::string>::make("x");
  auto weak = a.downgrade();
  a.make_mut() = "changed";
  EXPECT_EQ(*a, "changed");
  EXPECT_FALSE(weak.upgrade().has_value());
  EXPECT_EQ(a.weak_count(), 0u);
}

TEST(Rc, WeakUpgradesOnlyWhileAStrongOwnerLives) {
  base::Weak<std::string> weak;
  EXPECT_FALSE(weak.upgrade().has_value());
  {
    auto a = Rc<std::string>::make("alive");
    weak = a.downgrade();
    auto again = weak.upgrade();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(**again, "alive");
    EXPECT_EQ(a.strong_count(), 2u);
  }
  EXPECT_FALSE(weak.upgrade().has_value());
  EXPECT_EQ(weak.strong_count(), 0u);
}

TEST(Rc, ValueDestroyedWithLastStrongOwnerEvenWithWeaks) {
  struct Probe {
    int* destroyed;
    ~Probe() { ++*destroyed; }
  };
  int destroyed = 0;
  base::Weak<Probe> weak;
  {
    auto a = Rc<Probe>::make(Probe{&destroyed});
    destroyed = 0;  // the temporary moved into the box is gone
    weak = a.downgrade();
  }
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
