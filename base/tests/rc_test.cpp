/*
 * Exercises shared ownership with copy on write, weak handles, the optional form in one pointer,
 * and the reuse of boxes through a free list. A value dies with its last strong owner, but its box
 * returns to the list only once no weak handle is left either. The tests prove sharing and reuse
 * by comparing addresses, counts and the list's size.
 */
#include "base/rc.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/free_list.h"

namespace {

using base::Rc;

// The list belongs to one box type and one thread. Tests that check its size use a type local to
// the test, so boxes dropped by other tests can't change the count.
template <class T>
using BoxList = base::ThreadFreeList<base::detail::RcBox<T>>;

TEST(Rc, MakeMutCopiesWhenShared) {
  auto a = Rc<std::vector<int>>::make(std::vector<int>{1, 2});
  auto b = a;
  // Two owners share the vector here, so a must move to its own copy before the push or b would
  // see the 3.
  a.make_mut().push_back(3);
  EXPECT_EQ(*a, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(*b, (std::vector<int>{1, 2}));
  EXPECT_FALSE(Rc<std::vector<int>>::ptr_eq(a, b));
  EXPECT_EQ(a.strong_count(), 1u);
  EXPECT_EQ(b.strong_count(), 1u);
}

TEST(Rc, MakeMutKeepsSoleOwnerInPlace) {
  auto a = Rc<std::string>::make("x");
  // An unchanged address shows that a sole owner is edited without a copy.
  const std::string* before = a.get();
  a.make_mut() += "y";
  EXPECT_EQ(a.get(), before);
  EXPECT_EQ(*a, "xy");
}

TEST(Rc, MakeMutDetachesWeakOnlyOwners) {
  auto a = Rc<std::string>::make("x");
  auto weak = a.downgrade();
  // The weak handle stays with the old value, which dies here, rather than following the change.
  // The new box therefore starts with no weak handles.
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
    // A successful upgrade is a strong owner in its own right, hence the count of 2. Both owners
    // end with this scope.
    auto again = weak.upgrade();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(**again, "alive");
    EXPECT_EQ(a.strong_count(), 2u);
  }
  EXPECT_FALSE(weak.upgrade().has_value());
  EXPECT_EQ(weak.strong_count(), 0u);
}

TEST(Rc, ValueDestroyedWithLastStrongOwnerEvenWithWeaks) {
  // Declaring a destructor suppresses the implicit move constructor, so Probe is copied into the
  // box, and each copy adds to the same counter when it dies.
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

// The box of a value just dropped holds the next value of its type.
TEST(Rc, NextMakeReusesTheBoxJustDropped) {
  struct Row {
    int n;
  };
  const Row* first = nullptr;
  {
    auto a = Rc<Row>::make(Row{1});
    first = a.get();
  }
  EXPECT_EQ(BoxList<Row>::size(), 1u);
  auto b = Rc<Row>::make(Row{2});
  EXPECT_EQ(b.get(), first);
  EXPECT_EQ(b->n, 2);
  EXPECT_EQ(BoxList<Row>::size(), 0u);
}

TEST(Rc, WeakKeepsTheBoxOutOfTheList) {
  struct Row {
    int n;
  };
  base::Weak<Row> weak;
  {
    auto a = Rc<Row>::make(Row{1});
    weak = a.downgrade();
  }
  // The value is gone, but the weak handle must still be able to ask the box whether it lives, so
  // the box can't be handed out again yet.
  EXPECT_EQ(BoxList<Row>::size(), 0u);
  EXPECT_FALSE(weak.upgrade().has_value());
  // Assigning an empty handle drops the last reference, which frees the box for reuse.
  weak = base::Weak<Row>();
  EXPECT_EQ(BoxList<Row>::size(), 1u);
}

TEST(Rc, ThrowingConstructorReturnsTheBox) {
  struct Refuses {
    explicit Refuses(int) { throw std::runtime_error("refused"); }
  };
  // The box is taken before the constructor runs, so the throw must hand it back or it would leak.
  EXPECT_THROW((void)Rc<Refuses>::make(1), std::runtime_error);
  EXPECT_EQ(BoxList<Refuses>::size(), 1u);
}

#if defined(__SANITIZE_ADDRESS__)
// Reusing boxes must not hide a read through a pointer that outlived its
// last owner.
// The empty form and a present value, through every way a slot is
// filled, emptied, copied and handed to an optional holder.
TEST(OptRc, HoldsAValueOrNothingInOnePointer) {
  static_assert(sizeof(base::OptRc<std::string>) == sizeof(void*));
  using Slot = base::OptRc<std::string>;
  const Slot empty;
  EXPECT_FALSE(empty.has_value());
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.get(), nullptr);
  EXPECT_FALSE(Slot(empty).has_value()) << "a copy of nothing";
  EXPECT_FALSE(static_cast<std::optional<Rc<std::string>>>(empty).has_value());
  EXPECT_FALSE(Slot(std::optional<Rc<std::string>>{}).has_value());

  auto value = Rc<std::string>::make("x");
  // From here the count tracks each step: value and a make 2, the copy b makes 3, moving b into c
  // keeps 3, held makes 4, and moving held into back keeps 4.
  Slot a = value;
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(**a, "x");
  EXPECT_EQ(a.get(), value.get());
  EXPECT_EQ(a->strong_count(), 2u);

  Slot b = a;
  EXPECT_TRUE(Rc<std::string>::ptr_eq(*a, *b)) << "a copy shares the record";
  EXPECT_EQ(value.strong_count(), 3u);
  Slot c = std::move(b);
  EXPECT_FALSE(b.has_value()) << "moved from";
  EXPECT_EQ(value.strong_count(), 3u);

  std::optional<Rc<std::string>> held = c;
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(Rc<std::string>::ptr_eq(*held, value));
  EXPECT_EQ(value.strong_count(), 4u);
  Slot back = std::move(held);
  EXPECT_EQ(back.get(), value.get());
  EXPECT_EQ(value.strong_count(), 4u);

  // Three ways of emptying a slot each release one owner, leaving only value.
  c = std::nullopt;
  back.reset();
  a = empty;
  EXPECT_FALSE(c || back || a);
  EXPECT_EQ(value.strong_count(), 1u);
  a.emplace(Rc<std::string>::make("y"));
  EXPECT_EQ(*a.get(), "y");
  EXPECT_EQ(base::get_or_null(a), a.get());
  EXPECT_EQ(base::get_or_null(std::optional<Rc<std::string>>{value}), value.get());
}

TEST(RcDeathTest, ReadingADroppedValueIsReported) {
  struct Row {
    int n;
  };
  const Row* dangling = nullptr;
  {
    auto a = Rc<Row>::make(Row{7});
    dangling = a.get();
  }
  // The dropped box stays allocated in the free list but poisoned, so the report is
  // use-after-poison rather than heap-use-after-free. The volatile keeps the read from being
  // optimised away.
  EXPECT_DEATH(
      {
        volatile int n = dangling->n;
        (void)n;
      },
      "use-after-poison");
}
#endif

}  // namespace
