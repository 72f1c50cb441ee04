/*
 * Sizes the tracks of one grid axis from their sizing functions and the contributions of the items
 * that span them. A run gives each track a base size and a growth limit, raises both from item
 * contributions, grows bases toward the limits, then hands remaining space to flexible and finally
 * to auto tracks. The steps work in place on the caller's vector and must keep their order,
 * because the later ones read the base sizes and limits left by the earlier ones. Percentages have
 * to be resolved beforehand, since the algorithm tests for no percentage kind.
 */
#include "platform/flexgrid/grid_tracks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/flexgrid/box.h"

namespace flexgrid::grid {
namespace {

// Stands for no limit. A growth limit may hold it until the intrinsic step ends, which then
// replaces it with the base size.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Both sizes share one distribution routine; this picks which of them a pass starts from and
// grows.
enum class Affected : std::uint8_t { BaseSize, GrowthLimit };

// §11.5.1 "distribute space beyond limits": which affected tracks keep
// growing once every one has reached its limit.
enum class Beyond : std::uint8_t { IntrinsicMax, MaxContentMax, All };

// Holds references to the caller's tracks, items and settings, so it must not outlive them.
class TrackSizingAlgorithm {
 public:
  TrackSizingAlgorithm(std::vector<GridTrack>& tracks, const std::vector<TrackItem>& items,
                       const TrackSizing& sizing)
      : tracks_(tracks), items_(items), sizing_(sizing) {}

  void run() {
    initialize_track_sizes();
    resolve_intrinsic_track_sizes();
    maximize_tracks();
    expand_flexible_tracks();
    stretch_auto_tracks();
  }

 private:
  // Under these constraints auto minimums take limited min-content contributions in place of
  // minimum contributions.
  [[nodiscard]] bool under_constraint() const {
    return sizing_.space.kind == TrackSpace::MinContent ||
           sizing_.space.kind == TrackSpace::MaxContent;
  }

  // There is no bounds check: item spans must be half-open ranges within the track vector.
  [[nodiscard]] GridTrack& track(int i) { return tracks_[static_cast<std::size_t>(i)]; }

  // Three tracks with a gap of 10 give 20; zero or one track gives 0.
  [[nodiscard]] float gaps(int count) const {
    return count > 1 ? sizing_.gap * static_cast<float>(count - 1) : 0.0f;
  }

  // Also true for an item in a single flexible track, which is how such items reach the flexible
  // step after the non-spanning step skips them.
  [[nodiscard]] bool crosses_flexible(Line<int> span) {
    for (int i = span.start; i < span.end; ++i) {
      if (track(i).is_flexible()) return true;
    }
    return false;
  }

  // §11.4
  void initialize_track_sizes() {
    for (GridTrack& t : tracks_) {
      t.base_size = t.sizing.min.kind() == Length::Points ? t.sizing.min.value() : 0.0f;
      t.growth_limit = t.sizing.max.kind() == Length::Points ? t.sizing.max.value() : kInfinity;
      // The minimum wins over a smaller maximum: minmax(100px, 50px) starts with base 100 and
      // limit 100.
      t.growth_limit = std::max(t.growth_limit, t.base_size);
      t.infinitely_growable = false;
    }
  }

  // §11.5 and §6.6: the minimum contribution of an item with a fixed
  // preferred size is its min-content contribution; otherwise its minimum
  // size. The automatic minimum is content-based only for an item that is
  // no scroll container, spans an auto minimum and, when it spans several
  // tracks, no flexible one; it stays within the area's maximum when every
  // spanned maximum is fixed.
  [[nodiscard]] float minimum_contribution(const TrackItem& item) {
    // The tests run in order of precedence, so a fixed preferred size hides a specified minimum.
    if (item.fixed_preferred_size) return item.min_content;
    if (item.specified_minimum) return *item.specified_minimum;
    bool spans_auto = false;
    for (int i = item.span.start; i < item.span.end; ++i)
      spans_auto |= track(i).sizing.min.is_auto();
    bool multi = item.span.end - item.span.start > 1;
    if (item.scroll_container || !spans_auto || (multi && crosses_flexible(item.span))) {
      return item.zero_minimum;
    }
    // Content of 120 over two auto minimums with fixed maximums 50 and 40 and a gap of 10 is held
    // to 100, though not below the item's zero minimum.
    float m = item.content_minimum;
    if (std::optional<float> limit = fixed_area_max(item.span, false)) m = std::min(m, *limit);
    return std::max(m, item.zero_minimum);
  }

  // The sum of the spanned maxima when every one is a length, counting
  // fit-content() arguments or not.
  [[nodiscard]] std::optional<float> fixed_area_max(Line<int> span, bool fit_content) {
    // One maximum that is not fixed leaves the whole area unbounded, hence no value rather than a
    // partial sum.
    float sum = gaps(span.end - span.start);
    for (int i = span.start; i < span.end; ++i) {
      std::optional<float> max = fit_content ? track(i).fixed_max() : track(i).fixed_length_max();
      if (!max) return std::nullopt;
      sum += *max;
    }
    return sum;
  }

  // A limited min- or max-content contribution (§11.5).
  [[nodiscard]] float limited(const TrackItem& item, float contribution) {
    if (std::optional<float> limit = fixed_area_max(item.span, true))
      contribution = std::min(contribution, *limit);
    // The floor is applied after the cap, so the minimum contribution wins over a smaller
    // fit-content() argument.
    return std::max(contribution, minimum_contribution(item));
  }

  // §11.5
  void resolve_intrinsic_track_sizes() {
    // Narrow spans go first so that wider items ask only for what the tracks still lack; flexible
    // tracks come last, once the tracks beside them have taken their intrinsic sizes.
    size_tracks_to_fit_non_spanning_items();
    increase_sizes_to_accommodate_spanning_items();
    increase_sizes_to_accommodate_items_crossing_flexible_tracks();
    // Flexible tracks arrive here with an infinite limit, as do intrinsic tracks whose limit no
    // item set. Dropping it to the base size keeps the maximize step from growing them.
    for (GridTrack& t : tracks_) {
      if (std::isinf(t.growth_limit)) t.growth_limit = t.base_size;
    }
  }

  void size_tracks_to_fit_non_spanning_items() {
    // An empty entry means no item gave the track a limit, which must stay distinct from a limit
    // of zero.
    std::vector<std::optional<float>> limits(tracks_.size());
    for (const TrackItem& item : items_) {
      if (item.span.end - item.span.start != 1) continue;
      GridTrack& t = track(item.span.start);
      if (t.is_flexible()) continue;
      switch (t.sizing.min.kind()) {
        case Length::MinContent:
          t.base_size = std::max(t.base_size, item.min_content);
          break;
        case Length::MaxContent:
          t.base_size = std::max(t.base_size, item.max_content);
          break;
        case Length::Auto:
          t.base_size = std::max(t.base_size, under_constraint() ? limited(item, item.min_content)
                                                                 : minimum_contribution(item));
          break;
        // A fixed minimum has already set the base size, but the maximum handled below may still
        // be intrinsic.
        default:
          break;
      }
      std::optional<float>& limit = limits[static_cast<std::size_t>(item.span.start)];
      if (t.sizing.max.kind() == Length::MinContent) {
        limit = std::max(limit.value_or(0.0f), item.min_content);
      } else if (t.has_max_content_max()) {
        limit = std::max(limit.value_or(0.0f), item.max_content);
      }
    }
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
      GridTrack& t = tracks_[i];
      // With fit-content(200px) and a max-content size of 300 the limit is 200; if the base size
      // has reached 250, the limit is then lifted to 250.
      if (limits[i])
        t.growth_limit = std::min(*limits[i], t.fit_content_limit().value_or(kInfinity));
      t.growth_limit = std::max(t.growth_limit, t.base_size);
    }
  }

  void increase_sizes_to_accommodate_spanning_items() {
    // Groups go in ascending span length because each must see the sizes the shorter spans
    // produced. Items of equal span are distributed together, so their order in the list does not
    // matter.
    int widest = 1;
    for (const TrackItem& item : items_)
      widest = std::max(widest, item.span.end - item.span.start);
    for (int n = 2; n <= widest; ++n) {
      std::vector<const TrackItem*> group;
      for (const TrackItem& item : items_) {
        if (item.span.end - item.span.start == n && !crosses_flexible(item.span))
          group.push_back(&item);
      }
      if (!group.empty()) accommodate(group, false);
    }
  }

  // §11.5 step 4: items crossing flexible tracks, all spans together,
  // grow only the flexible tracks, by their flex factors.
  void increase_sizes_to_accommodate_items_crossing_flexible_tracks() {
    std::vector<const TrackItem*> group;
    for (const TrackItem& item : items_) {
      if (crosses_flexible(item.span)) group.push_back(&item);
    }
    if (!group.empty()) accommodate(group, true);
  }

  // Each pass writes its sizes before the next begins, so a later pass asks only for the part of
  // its contribution that earlier ones have not covered.
  void accommodate(const std::vector<const TrackItem*>& group, bool flexible) {
    auto base = Affected::BaseSize;
    distribute(
        group, base, [](const GridTrack& t) { return t.has_intrinsic_min(); },
        [&](const TrackItem& i) {
          return under_constraint() ? limited(i, i.min_content) : minimum_contribution(i);
        },
        Beyond::IntrinsicMax, flexible);
    // Auto minimums drop out here. Starting from zero without a gap or binding limits, an item
    // with minimum contribution 40 and min-content 100 over an auto and a min-content minimum
    // first gives 20 to each, then the remaining 60 to the min-content one alone.
    distribute(
        group, base,
        [](const GridTrack& t) {
          return t.sizing.min.kind() == Length::MinContent ||
                 t.sizing.min.kind() == Length::MaxContent;
        },
        [](const TrackItem& i) { return i.min_content; }, Beyond::IntrinsicMax, flexible);
    if (sizing_.space.kind == TrackSpace::MaxContent) {
      distribute(
          group, base,
          [](const GridTrack& t) {
            return t.sizing.min.is_auto() || t.sizing.min.kind() == Length::MaxContent;
          },
          [&](const TrackItem& i) { return limited(i, i.max_content); }, Beyond::MaxContentMax,
          flexible);
    }
    distribute(
        group, base, [](const GridTrack& t) { return t.sizing.min.kind() == Length::MaxContent; },
        [](const TrackItem& i) { return i.max_content; }, Beyond::MaxContentMax, flexible);
    // Base sizes may have grown past the limits, and the growth-limit passes start from the
    // limits, so these are lifted first.
    for (GridTrack& t : tracks_)
      t.growth_limit = std::max(t.growth_limit, t.base_size);
    // Flexible tracks need no limit passes: their limits stay infinite until the intrinsic step
    // ends.
    if (flexible) return;
    distribute(
        group, Affected::GrowthLimit, [](const GridTrack& t) { return t.has_intrinsic_max(); },
        [](const TrackItem& i) { return i.min_content; }, Beyond::All, false);
    distribute(
        group, Affected::GrowthLimit, [](const GridTrack& t) { return t.has_max_content_max(); },
        [](const TrackItem& i) { return i.max_content; }, Beyond::All, false);
    // The flag lasts from the min-content pass to the max-content pass of one group. Take two auto
    // tracks of base 50 under an item of min-content 100 and max-content 300: the first pass turns
    // both infinite limits into 50 and sets the flag, and the second grows each to 150, ahead of
    // any track whose limit was already finite.
    for (GridTrack& t : tracks_)
      t.infinitely_growable = false;
  }

  // An infinite limit counts as the base size, so the space left for an item stays finite.
  [[nodiscard]] static float affected_size(const GridTrack& t, Affected a) {
    if (a == Affected::BaseSize || std::isinf(t.growth_limit)) return t.base_size;
    return t.growth_limit;
  }

  // §11.5.1: distributes each item's extra space over the tracks it spans
  // that `affects` picks, then grows each track by the largest increase
  // any item asked of it.
  template <class Affects, class SizeOf>
  void distribute(const std::vector<const TrackItem*>& group, Affected a, Affects affects,
                  SizeOf size_of, Beyond beyond, bool flexible) {
    // Increases wait here until the whole group is done, so no item sees another's growth. Two
    // items asking 30 and 50 of one track grow it by 50, not 80.
    std::vector<float> planned(tracks_.size(), 0.0f);
    std::vector<bool> touched(tracks_.size(), false);
    for (const TrackItem* item : group) {
      std::vector<int> chosen;
      float used = gaps(item->span.end - item->span.start);
      for (int i = item->span.start; i < item->span.end; ++i) {
        // Tracks the pass does not affect still count toward the space the item already has.
        used += affected_size(track(i), a);
        if (affects(track(i)) && (!flexible || track(i).is_flexible())) chosen.push_back(i);
      }
      if (chosen.empty()) continue;
      // Marked before the space test, because an item that already fits must still turn an
      // infinite growth limit into a finite one below.
      for (int i : chosen)
        touched[static_cast<std::size_t>(i)] = true;
      float space = size_of(*item) - used;
      if (space <= 0) continue;
      std::vector<float> increase = distribute_space(chosen, space, a, beyond, flexible);
      for (std::size_t k = 0; k < chosen.size(); ++k) {
        float& p = planned[static_cast<std::size_t>(chosen[k])];
        p = std::max(p, increase[k]);
      }
    }
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
      if (!touched[i]) continue;
      GridTrack& t = tracks_[i];
      if (a == Affected::BaseSize) {
        t.base_size += planned[i];
      } else if (std::isinf(t.growth_limit)) {
        t.growth_limit = t.base_size + planned[i];
        t.infinitely_growable = true;
      } else {
        t.growth_limit += planned[i];
      }
    }
  }

  // The item-incurred increases of the chosen tracks: up to their limits
  // first, then beyond them.
  std::vector<float> distribute_space(const std::vector<int>& chosen, float space, Affected a,
                                      Beyond beyond, bool flexible) {
    std::size_t n = chosen.size();
    std::vector<float> weight(n, 1.0f);
    if (flexible) {
      float sum = 0.0f;
      for (int i : chosen)
        sum += track(i).flex_factor();
      // A sum of flex factors under one spreads the rest of the space
      // equally (§11.5 step 4).
      float rest = sum < 1.0f ? (1.0f - sum) / static_cast<float>(n) : 0.0f;
      if (sum > 0) {
        for (std::size_t k = 0; k < n; ++k)
          weight[k] = track(chosen[k]).flex_factor() + rest;
      }
    }
    std::vector<float> start(n);
    std::vector<float> limit(n);
    for (std::size_t k = 0; k < n; ++k) {
      const GridTrack& t = track(chosen[k]);
      start[k] = affected_size(t, a);
      float fit = t.fit_content_limit().value_or(kInfinity);
      if (a == Affected::BaseSize) {
        // The fit-content() argument matters while the growth limit is infinite or has been lifted
        // past it by the base size.
        limit[k] = std::min(t.growth_limit, fit);
      } else if (!std::isinf(t.growth_limit) && !t.infinitely_growable) {
        // This equals the start, so a finite limit has no room in the first fill and can grow only
        // in the second.
        limit[k] = t.growth_limit;
      } else {
        limit[k] = fit;
      }
    }
    std::vector<float> increase(n, 0.0f);
    std::vector<bool> open(n, true);
    space = fill(increase, open, weight, start, limit, space);
    if (space <= 0) return increase;
    auto beyond_limits = [&](const GridTrack& t) {
      switch (beyond) {
        case Beyond::IntrinsicMax:
          return t.has_intrinsic_max();
        case Beyond::MaxContentMax:
          return t.has_max_content_max();
        case Beyond::All:
          return true;
      }
      return true;
    };
    bool any = false;
    for (std::size_t k = 0; k < n; ++k) {
      // The first fill closed these entries. Those the mode allows are reopened, or all of them
      // when none qualifies, so the space has somewhere to go.
      open[k] = beyond_limits(track(chosen[k]));
      any |= open[k];
    }
    for (std::size_t k = 0; k < n; ++k) {
      if (!any) open[k] = true;
      // A fit-content() maximum acts as max-content up to its argument and
      // as that fixed length past it (§12.5): a growth limit stops there
      // whatever the item is; a base size may pass it.
      bool capped = a == Affected::GrowthLimit || beyond == Beyond::MaxContentMax;
      limit[k] = capped ? track(chosen[k]).fit_content_limit().value_or(kInfinity) : kInfinity;
    }
    // Room takes the earlier increase into account, so a capped track goes on from where the first
    // fill stopped. Space that capped tracks cannot hold is dropped.
    fill(increase, open, weight, start, limit, space);
    return increase;
  }

  // Shares `space` among the open entries by weight, closing each that
  // reaches its limit; returns what is left.
  static float fill(std::vector<float>& increase, std::vector<bool>& open,
                    const std::vector<float>& weight, const std::vector<float>& start,
                    const std::vector<float>& limit, float space) {
    std::size_t n = increase.size();
    // A round either closes an entry or hands out all the space, so the loop ends. With 100 to
    // share equally and rooms of 20 and infinity, the share is 50: the first takes 20 and closes,
    // then the second takes the remaining 80.
    while (space > 0) {
      float total = 0.0f;
      for (std::size_t k = 0; k < n; ++k)
        total += open[k] ? weight[k] : 0.0f;
      // Covers both no open entry and open ones of zero weight, which would otherwise divide by
      // zero.
      if (total <= 0) return space;
      float share = space / total;
      bool closed = false;
      for (std::size_t k = 0; k < n; ++k) {
        if (!open[k]) continue;
        // A start already past its limit gives zero room instead of a negative increase that would
        // shrink the track.
        float room = std::max(limit[k] - start[k] - increase[k], 0.0f);
        if (room <= share * weight[k]) {
          increase[k] += room;
          space -= room;
          open[k] = false;
          closed = true;
        }
      }
      // Closing an entry changes the share of the others, so it is worked out again before they
      // receive anything.
      if (closed) continue;
      for (std::size_t k = 0; k < n; ++k) {
        if (open[k]) increase[k] += share * weight[k];
      }
      return 0.0f;
    }
    return 0.0f;
  }

  // §11.6: infinite free space under a max-content constraint or an
  // indefinite size, none under a min-content constraint.
  void maximize_tracks() {
    switch (sizing_.space.kind) {
      case TrackSpace::MinContent:
        return;
      case TrackSpace::MaxContent:
      case TrackSpace::Indefinite:
        for (GridTrack& t : tracks_)
          t.base_size = std::max(t.base_size, t.growth_limit);
        return;
      case TrackSpace::Definite:
        break;
    }
    float free = sizing_.space.value - tracks_size(tracks_, sizing_.gap);
    if (free <= 0) return;
    std::size_t n = tracks_.size();
    std::vector<float> increase(n, 0.0f);
    std::vector<bool> open(n, true);
    std::vector<float> weight(n, 1.0f);
    std::vector<float> start(n);
    std::vector<float> limit(n);
    for (std::size_t i = 0; i < n; ++i) {
      start[i] = tracks_[i].base_size;
      limit[i] = tracks_[i].growth_limit;
    }
    // Space beyond the limits is not spread here; the flexible and auto steps work it out again
    // from the new base sizes.
    fill(increase, open, weight, start, limit, free);
    for (std::size_t i = 0; i < n; ++i)
      tracks_[i].base_size += increase[i];
  }

  // §11.7
  void expand_flexible_tracks() {
    if (std::none_of(tracks_.begin(), tracks_.end(),
                     [](const GridTrack& t) { return t.is_flexible(); })) {
      return;
    }
    std::optional<float> fr = flex_fraction();
    if (!fr) return;
    for (GridTrack& t : tracks_) {
      // The base size stays a floor, so a track set aside while the fraction was found does not
      // shrink to its share.
      if (t.is_flexible()) t.base_size = std::max(t.base_size, *fr * t.flex_factor());
    }
  }

  [[nodiscard]] std::optional<float> flex_fraction() {
    std::vector<int> all(tracks_.size());
    for (std::size_t i = 0; i < all.size(); ++i)
      all[i] = static_cast<int>(i);
    const TrackSpace& space = sizing_.space;
    if (space.kind == TrackSpace::MinContent) return std::nullopt;
    if (space.kind == TrackSpace::Definite) {
      if (space.value - tracks_size(tracks_, sizing_.gap) <= 0) return std::nullopt;
      // The search gets the whole space, not the free space, because it takes out gutters and
      // inflexible tracks itself.
      return find_size_of_fr(all, space.value);
    }
    float fr = 0.0f;
    for (const GridTrack& t : tracks_) {
      // Dividing by a factor under one would inflate the fraction: a base of 50 at 0.5fr gives 50,
      // not 100, while at 2fr it gives 25.
      if (t.is_flexible())
        fr = std::max(fr, t.flex_factor() > 1 ? t.base_size / t.flex_factor() : t.base_size);
    }
    for (const TrackItem& item : items_) {
      if (!crosses_flexible(item.span)) continue;
      std::vector<int> spanned;
      for (int i = item.span.start; i < item.span.end; ++i)
        spanned.push_back(i);
      fr = std::max(fr, find_size_of_fr(spanned, item.max_content));
    }
    // Taking the base sizes out leaves just the gutters, to which the sizes the tracks would have
    // at this fraction are added.
    float size = tracks_size(tracks_, sizing_.gap);
    for (const GridTrack& t : tracks_)
      size -= t.base_size;
    for (const GridTrack& t : tracks_)
      size += t.is_flexible() ? std::max(t.base_size, fr * t.flex_factor()) : t.base_size;
    // Two 1fr tracks at a fraction of 50 without a gap make 100, so a container minimum of 200
    // refits the fraction to 100. The minimum is tested first and wins over the maximum.
    if (space.min && size < *space.min) return find_size_of_fr(all, *space.min);
    if (space.max && size > *space.max) return find_size_of_fr(all, *space.max);
    return fr;
  }

  // §11.7.1: tracks whose base size exceeds their share of the leftover
  // space are set aside as inflexible until the share holds.
  [[nodiscard]] float find_size_of_fr(const std::vector<int>& indices, float space) {
    std::vector<bool> inflexible(indices.size(), false);
    // Each further round sets at least one more track aside, so the loop ends. For 300 over two
    // 1fr tracks with bases 200 and 0 and no gap, the fraction is first 150; the larger track is
    // set aside, leaving 100 and a fraction of 100.
    for (;;) {
      auto open =
          std::count_if(indices.begin(), indices.end(), [&](int i) { return !track(i).collapsed; });
      float leftover = space - gaps(static_cast<int>(open));
      float flex = 0.0f;
      for (std::size_t k = 0; k < indices.size(); ++k) {
        const GridTrack& t = track(indices[k]);
        if (t.is_flexible() && !inflexible[k]) {
          flex += t.flex_factor();
        } else {
          leftover -= t.base_size;
        }
      }
      // The floor of one keeps small factors from filling the space: a lone 0.5fr track in 200
      // gets a fraction of 200 and so a size of 100.
      float fr = std::max(leftover, 0.0f) / std::max(flex, 1.0f);
      bool changed = false;
      for (std::size_t k = 0; k < indices.size(); ++k) {
        const GridTrack& t = track(indices[k]);
        if (t.is_flexible() && !inflexible[k] && fr * t.flex_factor() < t.base_size) {
          inflexible[k] = true;
          changed = true;
        }
      }
      if (!changed) return fr;
    }
  }

  // §11.8
  void stretch_auto_tracks() {
    if (sizing_.distribution != ContentAlign::Normal &&
        sizing_.distribution != ContentAlign::Stretch) {
      return;
    }
    if (sizing_.space.kind != TrackSpace::Definite) return;
    float free = sizing_.space.value - tracks_size(tracks_, sizing_.gap);
    if (free <= 0) return;
    // The maximum alone decides, so minmax(50px, auto) takes part too. Free space of 90 over three
    // such tracks adds 30 to each, whatever their sizes.
    auto autos = static_cast<float>(std::count_if(
        tracks_.begin(), tracks_.end(), [](const GridTrack& t) { return t.sizing.max.is_auto(); }));
    if (autos == 0) return;
    for (GridTrack& t : tracks_) {
      if (t.sizing.max.is_auto()) t.base_size += free / autos;
    }
  }

  std::vector<GridTrack>& tracks_;
  const std::vector<TrackItem>& items_;
  const TrackSizing& sizing_;
};

}  // namespace

// Minimum and maximum are resolved separately, so minmax(10%, 200px) without a basis becomes
// minmax(auto, 200px).
TrackSize resolve_track_size(TrackSize t, std::optional<float> basis) {
  auto resolve = [&](Length l) {
    if (l.kind() == Length::Percent)
      return basis ? Length::points(box::percent_of(l.value(), *basis)) : Length::auto_();
    if (l.kind() == Length::FitContentPercent)
      return basis ? Length::fit_content_points(box::percent_of(l.value(), *basis))
                   : Length::auto_();
    return l;
  };
  TrackSize out{resolve(t.min), resolve(t.max)};
  // A flexible minimum is invalid; minmax(1fr, x) is not a track size.
  if (out.min.kind() == Length::Fr) out.min = Length::auto_();
  // So is a negative, NaN or infinite flex factor, which counts as 0fr.
  if (out.max.kind() == Length::Fr && !(std::isfinite(out.max.value()) && out.max.value() > 0))
    out.max = Length::fr(0.0f);
  return out;
}

// A flexible track counts even with a fixed minimum, because its fraction can come from the
// max-content size of items crossing it.
bool needs_contributions(const std::vector<GridTrack>& tracks, Line<int> span) {
  for (int i = span.start; i < span.end; ++i) {
    const GridTrack& t = tracks[static_cast<std::size_t>(i)];
    if (t.has_intrinsic_min() || t.has_intrinsic_max() || t.is_flexible()) return true;
  }
  return false;
}

// Earlier base sizes and growth limits are overwritten, so the same tracks can be sized again with
// other settings.
void size_tracks(std::vector<GridTrack>& tracks, const std::vector<TrackItem>& items,
                 const TrackSizing& sizing) {
  TrackSizingAlgorithm(tracks, items, sizing).run();
}

// With a gap of 10, tracks of 100, 0 (collapsed) and 100 make 210.
float tracks_size(const std::vector<GridTrack>& tracks, float gap) {
  float size = 0.0f;
  int open = 0;
  for (const GridTrack& t : tracks) {
    size += t.base_size;
    open += t.collapsed ? 0 : 1;
  }
  return open > 1 ? size + gap * static_cast<float>(open - 1) : size;
}

}  // namespace flexgrid::grid
