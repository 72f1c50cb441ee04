/*
 * Tests El as a value: copies share side records until one of them is modified, modifiers hand
 * back the element they were called on, and child lists are copied, reused and destroyed. A named
 * element is changed with `e = std::move(e).modifier(...)`, which has to work although source and
 * target are the same object. Many checks compare record addresses rather than contents, since an
 * equal address shows sharing and a changed one shows a clone. The deep-tree and list-reuse tests
 * run on threads of their own, because they depend on stack size and on storage kept per thread.
 */
#include "tarn/el/el.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tarn/states/roles.h"

namespace tarn {
namespace {

constexpr Color kRed{1, 0, 0, 1};
// Zero alpha. Modifiers given this colour create no record on a bare element, but still overwrite
// a colour that is already there.
constexpr Color kClear{0, 0, 0, 0};

TEST(El, DefaultsAndTextConstructors) {
  El plain;
  EXPECT_EQ(plain.role_byte, kRoleGroup);
  EXPECT_EQ(plain.flags, 0);
  EXPECT_FALSE(plain.decor || plain.visual || plain.text || plain.handlers || plain.semantics ||
               plain.memo);
  // opacity() writes this field, so 1 is its neutral value.
  EXPECT_EQ(plain.aux_factor, 1.0f);

  // The three constructors differ in how they take the string but must produce the same defaults.
  for (El t : {el::text(""), el::text_owned("abc"), el::text_cloned(std::string("x"))}) {
    EXPECT_EQ(t.role_byte, kRoleText);
    ASSERT_TRUE(t.text);
    const TextSpec& spec = **t.text;
    EXPECT_EQ(spec.style.size, 13.0f);
    EXPECT_EQ(spec.style.weight, 400.0f);
    EXPECT_EQ(spec.color, kWhite);
    EXPECT_EQ(spec.line_height, 1.5f);
    EXPECT_EQ(spec.aux_limit, -1.0f);
    EXPECT_EQ(spec.color_set, 0);
  }
  // Empty text still gets a record: the filled slot, not the length of the string, makes this a
  // text element.
  EXPECT_EQ((*el::text("").text)->text, "");
}

TEST(El, CopyOnWriteIsolatesEverySideRecord) {
  // Each modifier writes one side record; applied to a copy, the original
  // must keep its record untouched.
  struct Case {
    const char* name;
    El (*base)();
    El (*modify)(El);
    // Inspects the original after its copy was modified. True means that the write did not reach
    // it.
    bool (*same_as_fresh)(const El& original);
  };
  // Each base already holds the record its modifier writes; otherwise there would be nothing
  // shared to clone. The behaviour row goes one level deeper: cloning Semantics alone would leave
  // both elements pointing at the same Behaviour, and the original would lose its focusable value
  // of 1.
  const Case cases[] = {
      {"decor", [] { return El{}.background(kRed); },
       [](El e) { return std::move(e).background(kWhite); },
       [](const El& o) { return (*o.decor)->fill_color == kRed; }},
      {"text", [] { return el::text("a"); }, [](El e) { return std::move(e).color(kRed); },
       [](const El& o) { return (*o.text)->color == kWhite && (*o.text)->color_set == 0; }},
      {"visual", [] { return El{}.vertical_gradient(kRed, kRed); },
       [](El e) { return std::move(e).transitions(0.2f, 0, 0.4f, 0); },
       [](const El& o) { return !(*o.visual)->transition_pair; }},
      {"semantics", [] { return El{}.label("one"); },
       [](El e) { return std::move(e).label("two"); },
       [](const El& o) { return (*o.semantics)->label == "one"; }},
      {"behaviour", [] { return El{}.focusable(true); },
       [](El e) { return std::move(e).focusable(false); },
       [](const El& o) { return (*(*o.semantics)->behaviour)->focusable == 1; }},
      {"handlers", [] { return El{}.on_press([](int&) {}); },
       [](El e) { return std::move(e).on_double_press([](int&) {}); },
       [](const El& o) { return !(*o.handlers)->on_double_press; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    El original = c.base();
    El copy = original;
    // Moving hands over only the reference held by `copy`. `original` still holds the other one,
    // so the record is shared at the moment the modifier writes.
    El modified = c.modify(std::move(copy));
    EXPECT_TRUE(c.same_as_fresh(original));
  }
}

// Each side record slot tells an absent record from a present one through
// copies and moves, and a copy shares the record rather than copying it.
TEST(El, SideRecordSlotsKeepAbsentApartFromPresent) {
  using Slots = std::array<const void*, 8>;
  // Takes the raw address in each slot, null when empty. Two equal arrays therefore mean the same
  // records, not merely records with equal contents.
  const auto slots = [](const El& e) -> Slots {
    return {e.decor.get(), e.visual.get(),    e.text.get(), e.handlers.get(),
            e.memo.get(),  e.semantics.get(), e.list.get(), e.extras.get()};
  };
  // Entry i must fill the slot that `slots` lists at position i, since the loop below pairs them
  // by index.
  const std::function<void(El&)> fill[] = {
      [](El& e) { e.decor_mut(); },
      [](El& e) { e.visual_mut(); },
      [](El& e) { e.text_mut(); },
      [](El& e) { e.handlers_mut(); },
      [](El& e) { e.memo = base::Rc<MemoRecord>::make(); },
      [](El& e) { e.semantics_mut(); },
      [](El& e) { e.list = base::Rc<ListSpec>::make(); },
      [](El& e) { e.element_extras_mut(); },
  };
  // Guards the length of the two tables only. Their order has to be kept in step by hand.
  static_assert(std::size(fill) == std::tuple_size_v<Slots>);
  for (std::size_t i = 0; i < std::size(fill); ++i) {
    SCOPED_TRACE(i);
    El e;
    fill[i](e);
    const Slots filled = slots(e);
    // Filling one slot must leave the other seven empty.
    for (std::size_t j = 0; j < filled.size(); ++j)
      EXPECT_EQ(filled[j] != nullptr, i == j) << "slot " << j;
    El copy = e;
    EXPECT_EQ(slots(copy), filled);
    El moved = std::move(copy);
    EXPECT_EQ(slots(moved), filled);
    // `copy` was moved from, and assigning to it gives it a defined state again. This also checks
    // that an empty element clears filled slots, and the next assignment that a filled one
    // replaces empty slots.
    copy = El{};
    EXPECT_EQ(slots(copy), Slots{});
    copy = moved;
    EXPECT_EQ(slots(copy), filled);
  }
}

TEST(El, CopiedTextHasNoSpareCapacity) {
  // Forty characters go beyond the inline buffer of the common standard libraries. Inside that
  // buffer the capacity is fixed whatever the size, and the comparison at the end would mean
  // nothing.
  std::string long_text(40, 'x');
  long_text.reserve(200);
  El original = el::text_owned(std::move(long_text));
  El copy = original;
  // `original` shares the record, so this write clones it, and it is the cloned string that must
  // come out without the 200 reserved characters.
  copy = std::move(copy).color(kRed);
  const std::string& copied = (*copy.text)->text;
  EXPECT_EQ(copied, (*original.text)->text);
  EXPECT_EQ(copied.capacity(), copied.size());
}

TEST(El, UniqueRecordIsWrittenInPlace) {
  El e = El{}.background(kRed);
  // A raw address on purpose: a second counted reference would make the record shared and force
  // the clone this test rules out.
  const Decor* before = (*e.decor).get();
  e = std::move(e).background(kWhite);
  EXPECT_EQ((*e.decor).get(), before);
}

TEST(El, WeakObserversSeeTheRecordMovedAway) {
  El e = El{}.label("a");
  // Downgrading adds no strong reference, so `e` stays the sole owner, yet the next write must
  // still leave this record behind.
  base::Weak<Semantics> observer = e.semantics->downgrade();
  e = std::move(e).label("b");
  EXPECT_FALSE(observer.upgrade().has_value());
  EXPECT_EQ((*e.semantics)->label, "b");
}

TEST(El, TransparentDefaultsAllocateNothing) {
  EXPECT_FALSE(El{}.background(kClear).decor);
  EXPECT_FALSE(El{}.decor_color_c(kClear).decor);
  EXPECT_FALSE(El{}.border(0.0f, kClear).decor);
  // The width alone is worth keeping: a border of 2 allocates even in a transparent colour, and
  // only zero width together with zero alpha is dropped.
  EXPECT_TRUE(El{}.border(2.0f, kClear).decor);

  // Once a record exists, the transparent colour must be written. Skipping it as on a bare element
  // would leave the red fill in place.
  El with_decor = El{}.background(kRed).background(kClear);
  EXPECT_EQ((*with_decor.decor)->fill_color, kClear);
}

TEST(El, TextStyleAndColorNeedATextRecord) {
  el::TextStyle preset{0, 11.5f, 600.0f};
  // Both modifiers are dropped on an element without text. Neither may create a text record, nor a
  // visual one to hold the colour as a tint.
  El box = El{}.text_style(preset).color(kRed);
  EXPECT_FALSE(box.text);
  EXPECT_FALSE(box.visual);

  El t = el::text("x").text_style(preset).color(kRed);
  EXPECT_EQ((*t.text)->style, preset);
  EXPECT_EQ((*t.text)->color, kRed);
  EXPECT_EQ((*t.text)->color_set, 1);
}

TEST(El, ColorReplacesOnlyAnExistingTint) {
  // The gradient creates a visual record but no tint, so color() has nothing to replace.
  El without = El{}.vertical_gradient(kRed, kRed).color(kRed);
  EXPECT_FALSE((*without.visual)->tint);
  EXPECT_EQ((*without.visual)->tint_set, 0);

  El with = El{};
  // Set directly rather than through a modifier, so tint_set is still untouched and the 1 checked
  // below can only come from color().
  with.visual_mut().tint = kWhite;
  with = std::move(with).color(kRed);
  EXPECT_EQ((*with.visual)->tint, kRed);
  EXPECT_EQ((*with.visual)->tint_set, 1);
}

TEST(El, RadiusAndCornerRadii) {
  El uniform = El{}.radius(4.0f);
  EXPECT_EQ(uniform.corner_radius, 4.0f);
  EXPECT_FALSE(uniform.decor);

  // NaN in corner_radius is also how an element with unequal corners is marked, as `mixed` shows
  // below. A NaN radius therefore has to fill the four corners in Decor too, or the marker would
  // point to radii that were not set.
  El nan = El{}.radius(NAN);
  EXPECT_TRUE(std::isnan(nan.corner_radius));
  ASSERT_TRUE(nan.decor);
  for (float r : (*nan.decor)->corner_radii)
    EXPECT_TRUE(std::isnan(r));

  // Four equal corners fold into the single radius and need no record.
  El same = El{}.corner_radii(4, 4, 4, 4);
  EXPECT_EQ(same.corner_radius, 4.0f);
  EXPECT_FALSE(same.decor);

  El mixed = El{}.corner_radii(4, 4, 0, 0);
  // NaN compares unequal even to itself, so the marker can be tested only with isnan.
  EXPECT_TRUE(std::isnan(mixed.corner_radius));
  EXPECT_EQ((*mixed.decor)->corner_radii, (std::array<float, 4>{4, 4, 0, 0}));
}

TEST(El, BorderSidesAndUniformBorder) {
  // Unequal edges are split over two records: Decor keeps one width and Visual keeps the four,
  // with a flag saying that they apply.
  El sides = El{}.border_sides(0, 0, 1, 0, kRed);
  EXPECT_EQ((*sides.decor)->border_width, 1.0f);
  EXPECT_EQ((*sides.visual)->edge_widths.flag, 1u);
  EXPECT_EQ((*sides.visual)->edge_widths.values, (std::array<float, 4>{0, 0, 1, 0}));

  // Equal edges are stored as a plain uniform border, so no Visual record is created.
  El equal = El{}.border_sides(1, 1, 1, 1, kRed);
  EXPECT_FALSE(equal.visual);
  EXPECT_EQ((*equal.decor)->border_width, 1.0f);

  // Widths that are NaN, negative or infinite become 0, and only the 3 survives.
  El cleaned = El{}.border_sides(NAN, -2, INFINITY, 3, kRed);
  EXPECT_EQ((*cleaned.visual)->edge_widths.values, (std::array<float, 4>{0, 0, 0, 3}));

  // A uniform border afterwards clears the per-edge override, and back.
  El uniform = std::move(sides).border(2.0f, kRed);
  // The visual record stays and only its flag is cleared, which is enough to put the uniform width
  // in force.
  EXPECT_EQ((*uniform.visual)->edge_widths.flag, 0u);
  El again = std::move(uniform).border_sides(0, 0, 1, 0, kRed);
  EXPECT_EQ((*again.visual)->edge_widths.flag, 1u);

  // Transparent, zero-width border on a bare element touches only the visual record.
  El bare = El{}.vertical_gradient(kRed, kRed).border(0.0f, kClear);
  EXPECT_FALSE(bare.decor);
}

TEST(El, ChildrenCarryTheSubtreeMark) {
  El marked;
  marked.flags = El::kSubtreeMark;
  // The marked child comes first, so adding the unmarked one must not clear the parent's mark.
  El parent = El{}.child(std::move(marked)).child(El{});
  EXPECT_EQ(parent.flags & El::kSubtreeMark, El::kSubtreeMark);
  EXPECT_EQ(parent.children_list.size(), 2u);

  std::vector<El> list(3);
  // The mark sits on the last of three, so children() fails here if it looks only at the first.
  // With the one child already present the parent ends with 4.
  list[2].flags = El::kSubtreeMark;
  El many = El{}.child(El{}).children(std::move(list));
  EXPECT_EQ(many.children_list.size(), 4u);
  EXPECT_NE(many.flags & El::kSubtreeMark, 0);

  // Bit 10 follows whether a memo slot was present when children were added.
  El memoised;
  memoised.memo = base::Rc<MemoRecord>::make(MemoRecord{});
  memoised = std::move(memoised).child(El{});
  EXPECT_NE(memoised.flags & El::kMemoAtChildren, 0);
  memoised.memo.reset();
  // An empty list adds no child but still works the bit out again, and it is now clear because the
  // memo slot was emptied.
  memoised = std::move(memoised).children({});
  EXPECT_EQ(memoised.flags & El::kMemoAtChildren, 0);
}

// A modifier hands back the element it was called on, so assigning a chain
// on an element to that element assigns it to itself: everything it held
// stays, with a key too long for the string's inline buffer in particular.
TEST(El, ChainAssignedToItsOwnElementKeepsIt) {
  const std::string key = "a-key-longer-than-any-inline-buffer";
  struct Case {
    const char* name;
    // Takes a reference so that the chain is assigned to the very element it was called on.
    void (*modify)(El&);
    std::size_t children;
  };
  // The element starts with two children, so the expected counts are 2 + 1, 2 + 2 and 2 + 0.
  const Case cases[] = {
      {"child", [](El& e) { e = std::move(e).child(el::text("new")); }, 3},
      {"children", [](El& e) { e = std::move(e).children(std::vector<El>(2)); }, 4},
      {"modifiers", [](El& e) { e = std::move(e).radius(3).background(kRed); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The long key is also given to the first child, so a loss inside the child list shows as well
    // as one in the element itself.
    El e = el::text("label").key(key).background(kRed).child(El{}.key(key)).child(El{});
    c.modify(e);
    EXPECT_EQ(e.key_text, key);
    ASSERT_EQ(e.children_list.size(), c.children);
    EXPECT_EQ(e.children_list[0].key_text, key);
    ASSERT_TRUE(e.text && e.decor);
    EXPECT_EQ((*e.text)->text, "label");
    EXPECT_EQ((*e.decor)->fill_color, kRed);
  }

  // Assigned to another element, the chain still moves its element there.
  El other = El{}.key("old").child(El{});
  El source = El{}.key(key);
  // Assignment replaces what `other` held: its key and its one child go, leaving the two children
  // of `source` rather than three.
  other = std::move(source).child(El{}).child(El{});
  EXPECT_EQ(other.key_text, key);
  EXPECT_EQ(other.children_list.size(), 2u);
}

// Runs `work` on a thread whose stack holds a few hundred frames at most,
// so that anything that recurses once per level of a deep tree fails.
void on_small_stack(const std::function<void()>& work) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // 256 KiB. std::thread has no way to set a stack size, which is why this helper uses pthreads
  // directly.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer pthread_create expects, so
  // `work` has to travel through the void pointer.
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // Passing the address of `work` is sound because the thread is joined before this function
  // returns. The const_cast only satisfies the parameter type, and the lambda restores the const.
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Follows first children in a loop and counts the root, so a lone element has depth 1. A recursive
// count would itself exhaust the small stack.
std::size_t depth_of(const El& root) {
  std::size_t depth = 1;
  for (const El* e = &root; !e->children_list.empty(); e = &e->children_list.front())
    ++depth;
  return depth;
}

// A view may build a chain far deeper than the commit keeps; copying,
// replacing and destroying it must not take the stack down.
TEST(El, DeepTreesCopyAndDestroyWithoutRecursion) {
  on_small_stack([] {
    // 262,144 bytes of stack for 100,000 levels leaves fewer than 3 bytes a level, so one call
    // frame per level cannot fit.
    constexpr std::size_t kDepth = 100'000;
    El chain;
    // Starts from 1 because `chain` is already one level deep. Each pass wraps the whole chain in
    // a new parent, so no step here walks the tree.
    for (std::size_t i = 1; i < kDepth; ++i)
      chain = El{}.child(std::move(chain));
    El copy = chain;
    EXPECT_EQ(depth_of(copy), kDepth);
    EXPECT_EQ(depth_of(chain), kDepth);
    copy = chain;  // replaces one deep tree with another
    EXPECT_EQ(depth_of(copy), kDepth);
    // Destroys one deep tree while `copy` must stay whole. `copy` itself is destroyed when the
    // lambda ends, still on the small stack.
    chain = El{};
    EXPECT_EQ(depth_of(copy), kDepth);
  });
}

// A list of elements dropped by one build is the storage of the next list
// of its length on the thread (a fresh thread, whose kept lists are not
// full); lists of every length, grown or reserved, keep what they hold
// while lists of other lengths come and go.
TEST(El, DroppedListIsTheNextListOfItsLength) {
  std::thread([] {
    for (const std::size_t length : {1u, 2u, 5u, 8u}) {
      const El* storage = nullptr;
      {
        // Only reserved, never filled: the capacity decides which kept storage fits. The list dies
        // at the end of this block, which must happen before `next` asks for storage.
        std::vector<El> first;
        first.reserve(length);
        storage = first.data();
      }
      std::vector<El> next;
      next.reserve(length);
      EXPECT_EQ(next.data(), storage) << length;
    }
  }).join();
  std::vector<std::vector<El>> lists;
  for (const std::size_t length : {9u, 1u, 3u, 8u, 20u, 5u, 2u}) {
    std::vector<El> list;
    for (std::size_t i = 0; i < length; ++i)
      list.push_back(El{}.key(std::to_string(length) + "/" + std::to_string(i)));
    lists.push_back(std::move(list));
    // Dropping the oldest list whenever three are held mixes releases with new requests. The lists
    // end as those of 5 and 2, the 2 being last.
    if (lists.size() % 3 == 0) lists.erase(lists.begin());
  }
  // The last list has length 2, hence the expected key "2/1" for its second element.
  El parent = El{}.children(std::move(lists.back()));
  const El copy = parent;
  for (const El* e : std::array<const El*, 2>{&parent, &copy}) {
    ASSERT_EQ(e->children_list.size(), 2u);
    EXPECT_EQ(e->children_list[1].key_text, "2/1");
  }
  // The list of 2 has been moved into `parent`, so the list of 5 is the one whose keys are
  // compared here.
  for (const std::vector<El>& list : lists)
    for (std::size_t i = 0; i < list.size(); ++i)
      EXPECT_EQ(list[i].key_text, std::to_string(list.size()) + "/" + std::to_string(i));
}

TEST(El, KitRootOrdersContentThenOverlays) {
  El root = kit_root(El{}.key("content"), {});
  EXPECT_EQ(root.key_text, "kit-root");
  ASSERT_EQ(root.children_list.size(), 1u);

  std::vector<El> overlays;
  overlays.push_back(El{}.key("a"));
  overlays.push_back(El{}.key("b"));
  // Set on the content but expected on the root below: kit_root has to lift the pair up to the
  // element it creates.
  El content = El{}.key("content").root_transitions({0, 0, 0.2f, 0}, {0, 3, 0.4f, 0});
  root = kit_root(std::move(content), std::move(overlays));
  ASSERT_EQ(root.children_list.size(), 3u);
  EXPECT_EQ(root.children_list[0].key_text, "content");
  EXPECT_EQ(root.children_list[1].key_text, "a");
  EXPECT_EQ(root.children_list[2].key_text, "b");
  ASSERT_TRUE(root.visual && (*root.visual)->root_transition_pair);
  EXPECT_EQ((**(*root.visual)->root_transition_pair).second.kind, 3);
  // The lowest four bits hold two unit codes of two bits each, and both must be percent.
  EXPECT_EQ(root.style.units & 0xF, PackedStyle::kUnitPercent | (PackedStyle::kUnitPercent << 2));
  EXPECT_EQ(root.style.width, 1.0f);
  EXPECT_EQ(root.children_list[0].style.height, 1.0f);
}

TEST(El, Transitions) {
  struct Case {
    float duration;
    float bounce;
    std::uint8_t kind;
  };
  // Instant needs a tiny duration above zero and no bounce. The same duration with a bounce of 0.1
  // keeps kind 0, and so does a duration of exactly zero.
  for (Case c : {Case{0.000001f, 0, TransitionSpec::kInstant}, Case{0.000001f, 0.1f, 0},
                 Case{0, 0, 0}, Case{0.2f, 0, 0}}) {
    El e = El{}.transitions(c.duration, c.bounce, 0.4f, 0);
    const TransitionPair& pair = **(*e.visual)->transition_pair;
    EXPECT_EQ(pair.first.kind, c.kind) << c.duration << " " << c.bounce;
    EXPECT_EQ(pair.second.duration, 0.4f);
  }
  // A second call replaces the pair instead of keeping the first.
  El twice = El{}.transitions(0.1f, 0, 0.1f, 0).transitions(0.3f, 0, 0.3f, 0);
  EXPECT_EQ((**(*twice.visual)->transition_pair).first.duration, 0.3f);
}

TEST(El, TruncateSetsOneLineAndLetsTheElementShrink) {
  El t = el::text("long").truncate(TextSpec::kCutMiddle);
  const TextSpec& spec = **t.text;
  EXPECT_EQ(spec.wrap, 0);
  EXPECT_EQ(spec.single_line, 1);
  EXPECT_EQ(spec.truncate_at, TextSpec::kCutMiddle);
  EXPECT_EQ(t.style.flex_shrink, 0x3F80);
  // A flex item's automatic minimum width follows its content, so without an explicit zero the
  // element would not shrink below the text.
  EXPECT_EQ(t.style.min_width, 0.0f);
  EXPECT_EQ(t.style.units & 0x30, 0);  // min width in points

  // An element with an edit field is left alone by truncate(): it keeps wrapping, and 0x0AAA &
  // 0x30 is 0x20, so its minimum width is not switched to points as it was above.
  El field = el::text("x");
  field.semantics_mut().edit_field.emplace();
  El same = std::move(field).truncate(0);
  EXPECT_EQ((*same.text)->wrap, 1);
  EXPECT_EQ(same.style.units, 0x0AAA);
}

TEST(El, ShapeSlot) {
  El none = El{}.shape(std::nullopt);
  EXPECT_FALSE(none.visual);
  El drawn = El{}.shape(Shape{}.stroke({{0, 0}, {1, 1}}, false, 1, false, kRed));
  ASSERT_TRUE((*drawn.visual)->shape);
  drawn = std::move(drawn).shape(std::nullopt);
  // Clearing empties the slot but keeps the visual record. On the bare element above, clearing
  // must not create one.
  EXPECT_FALSE((*drawn.visual)->shape);
}

}  // namespace
}  // namespace tarn
