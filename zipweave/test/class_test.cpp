// The defaults of the interfaces, on a two-slot container whose instances define one side of each
// mutually defaulted pair, and the derived operations.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/these.hpp"
#include "zipweave/zipweave.hpp"

namespace {
struct ByFirst {};   // defines align, unalign, zip, unzip
struct BySecond {};  // defines alignWith, unalignWith, zipWith, unzipWith
// Its instances define no member at all, so it shows that the concepts reject such an instance.
struct ByNeither {};

// Kind is used only as a type, to select which set of instances applies; the data is the same for
// each kind.
template <class Kind, class A>
struct Duo {
  A left, right;
  // EXPECT_EQ compares whole containers through this.
  bool operator==(const Duo&) const = default;
};
template <class Kind>
struct DuoF {
  template <class A>
  using apply = Duo<Kind, A>;
};
}  // namespace

// The way back from a container type to its tag and element type, the reverse of DuoF's apply.
template <class Kind, class A>
struct base::TagTraits<Duo<Kind, A>> {
  using tag = DuoF<Kind>;
  using elem = A;
};
template <class Kind>
struct base::Functor<DuoF<Kind>> : base::FunctorDefaults<DuoF<Kind>> {
  template <class Fn, class A>
  static Duo<Kind, base::Result<Fn&, const A&>> fmap(Fn&& f, const Duo<Kind, A>& d) {
    // Braced initialisation runs f on the left slot before the right one.
    return {f(d.left), f(d.right)};
  }
};

using base::These;

template <>
struct zipweave::Zipweave<DuoF<ByFirst>> : zipweave::ZipweaveDefaults<DuoF<ByFirst>> {
  template <class A, class B>
  static Duo<ByFirst, These<A, B>> align(const Duo<ByFirst, A>& x, const Duo<ByFirst, B>& y) {
    // The right slot leaves y.right out on purpose, so a single result holds both a two-sided and
    // a one-sided position.
    return {These<A, B>::these(x.left, y.left), These<A, B>::This(x.right)};
  }
};
template <>
struct zipweave::Zipweave<DuoF<BySecond>> : zipweave::ZipweaveDefaults<DuoF<BySecond>> {
  // Follows the same rule as ByFirst's align, applying h at once, so one set of expected values
  // serves both kinds.
  template <class Fn, class A, class B>
  static auto alignWith(Fn&& h, const Duo<BySecond, A>& x, const Duo<BySecond, B>& y) {
    return Duo<BySecond, base::Result<Fn&, const These<A, B>&>>{h(These<A, B>::these(x.left, y.left)),
                                                                h(These<A, B>::This(x.right))};
  }
};
// Inherits the defaults and nothing else, which leaves align and alignWith defined only in terms
// of each other.
template <>
struct zipweave::Zipweave<DuoF<ByNeither>> : zipweave::ZipweaveDefaults<DuoF<ByNeither>> {};

template <>
struct zipweave::Zip<DuoF<ByFirst>> : zipweave::ZipDefaults<DuoF<ByFirst>> {
  // Unlike align above, zip pairs both slots, so the expected values of the two operations differ
  // in the right slot.
  template <class A, class B>
  static Duo<ByFirst, std::pair<A, B>> zip(const Duo<ByFirst, A>& x, const Duo<ByFirst, B>& y) {
    return {{x.left, y.left}, {x.right, y.right}};
  }
};
template <>
struct zipweave::Zip<DuoF<BySecond>> : zipweave::ZipDefaults<DuoF<BySecond>> {
  template <class Fn, class A, class B>
  static auto zipWith(Fn&& h, const Duo<BySecond, A>& x, const Duo<BySecond, B>& y) {
    return Duo<BySecond, base::Result<Fn&, const A&, const B&>>{h(x.left, y.left), h(x.right, y.right)};
  }
};
template <>
struct zipweave::Zip<DuoF<ByNeither>> : zipweave::ZipDefaults<DuoF<ByNeither>> {};

template <>
struct zipweave::Unzip<DuoF<ByFirst>> : zipweave::UnzipDefaults<DuoF<ByFirst>> {
  template <class A, class B>
  static std::pair<Duo<ByFirst, A>, Duo<ByFirst, B>> unzip(const Duo<ByFirst, std::pair<A, B>>& x) {
    return {{x.left.first, x.right.first}, {x.left.second, x.right.second}};
  }
};
template <>
struct zipweave::Unzip<DuoF<BySecond>> : zipweave::UnzipDefaults<DuoF<BySecond>> {
  template <class Fn, class C>
  static auto unzipWith(Fn&& h, const Duo<BySecond, C>& x) {
    // h runs once per slot, and its result is kept, because both output containers need a part of
    // it.
    auto l = h(x.left);
    auto r = h(x.right);
    using P = decltype(l);
    return std::make_pair(Duo<BySecond, typename P::first_type>{l.first, r.first},
                          Duo<BySecond, typename P::second_type>{l.second, r.second});
  }
};
template <>
struct zipweave::Unzip<DuoF<ByNeither>> : zipweave::UnzipDefaults<DuoF<ByNeither>> {};

template <>
struct zipweave::Unalign<DuoF<ByFirst>> : zipweave::UnalignDefaults<DuoF<ByFirst>> {
  template <class A, class B>
  static std::pair<Duo<ByFirst, std::optional<A>>, Duo<ByFirst, std::optional<B>>> unalign(
      const Duo<ByFirst, These<A, B>>& x) {
    // Both outputs keep two slots; a slot whose These lacks that side becomes an empty optional.
    return {{base::justHere(x.left), base::justHere(x.right)}, {base::justThere(x.left), base::justThere(x.right)}};
  }
};
template <>
struct zipweave::Unalign<DuoF<ByNeither>> : zipweave::UnalignDefaults<DuoF<ByNeither>> {};

static_assert(zipweave::IsZipweave<DuoF<ByFirst>> && zipweave::IsZipweave<DuoF<BySecond>>);
static_assert(zipweave::IsZip<DuoF<ByFirst>> && zipweave::IsZip<DuoF<BySecond>>);
static_assert(zipweave::IsUnzip<DuoF<ByFirst>> && zipweave::IsUnzip<DuoF<BySecond>>);
// ByFirst is the one kind checked here, as it has the Unalign instance that defines a member.
static_assert(zipweave::IsUnalign<DuoF<ByFirst>>);
// An instance defining neither side of a pair would loop; it is rejected.
static_assert(!zipweave::IsZipweave<DuoF<ByNeither>>);
static_assert(!zipweave::IsZip<DuoF<ByNeither>>);
static_assert(!zipweave::IsUnzip<DuoF<ByNeither>>);
static_assert(!zipweave::IsUnalign<DuoF<ByNeither>>);

namespace {

using TI = These<int, char>;

// Runs the same expectations for any kind. Whichever member of a pair the kind's instance leaves
// out is reached through the defaults, so equal results show that both directions of defaulting
// agree.
template <class Kind>
void checkDefaults() {
  const Duo<Kind, int> x{1, 2};
  const Duo<Kind, char> y{'a', 'b'};
  // Returns a string, so the mapped element type differs from the input types.
  const auto tag = [](const TI& t) { return t.isThese() ? std::string("both") : std::string("one"); };
  // The 'b' of y is missing from the result because the instances ignore y's right slot when
  // aligning.
  EXPECT_EQ((zipweave::align(x, y)), (Duo<Kind, TI>{TI::these(1, 'a'), TI::This(2)}));
  EXPECT_EQ((zipweave::alignWith(tag, x, y)), (Duo<Kind, std::string>{"both", "one"}));
  EXPECT_EQ((zipweave::zip(x, y)), (Duo<Kind, std::pair<int, char>>{{1, 'a'}, {2, 'b'}}));
  // std::string(n, c) repeats c n times: (1, 'a') gives "a" and (2, 'b') gives "bb", so exchanged
  // slots would show.
  EXPECT_EQ((zipweave::zipWith([](int n, char c) { return std::string(n, c); }, x, y)),
            (Duo<Kind, std::string>{"a", "bb"}));
  const Duo<Kind, int> ns{3, 4};
  // 3 becomes (30, false) and 4 becomes (40, true), which are then split by side.
  const auto [l, r] = zipweave::unzipWith([](int n) { return std::make_pair(n * 10, n % 2 == 0); }, ns);
  EXPECT_EQ(l, (Duo<Kind, int>{30, 40}));
  EXPECT_EQ(r, (Duo<Kind, bool>{false, true}));
  // The pairs are those zip produced from x and y above, so unzipping must give x and y back.
  const auto [u, v] = zipweave::unzip(Duo<Kind, std::pair<int, char>>{{1, 'a'}, {2, 'b'}});
  EXPECT_EQ(u, x);
  EXPECT_EQ(v, y);
}

TEST(Defaults, EitherSideOfEachPairGivesTheOther) {
  checkDefaults<ByFirst>();
  checkDefaults<BySecond>();
}

TEST(Defaults, UnalignWithMapsThenUnaligns) {
  const Duo<ByFirst, int> x{1, -2};
  // 1 maps to These 1 'p' and fills both sides. -2 maps to That 'n', so the left output has
  // nothing in its second slot while the right one has 'n'.
  const auto [l, r] = zipweave::unalignWith([](int n) { return n > 0 ? TI::these(n, 'p') : TI::That('n'); }, x);
  EXPECT_EQ(l, (Duo<ByFirst, std::optional<int>>{1, std::nullopt}));
  EXPECT_EQ(r, (Duo<ByFirst, std::optional<char>>{'p', 'n'}));
}

TEST(Salign, MergesTwoSidedPositionsFirstSideOnTheLeft) {
  using S = std::optional<std::string>;
  struct Case {
    S x, y, want;
  };
  // The cases cover both sides present, each side alone, and neither. "abcd" rather than "cdab"
  // fixes the order of the append.
  const std::vector<Case> cases{
      {"ab", "cd", "abcd"}, {std::nullopt, "cd", "cd"}, {"ab", std::nullopt, "ab"}, {std::nullopt, std::nullopt, {}}};
  for (const auto& c : cases) EXPECT_EQ(zipweave::salign(c.x, c.y), c.want);
}

TEST(PadZip, MarksMissingSidesAsNothing) {
  using P = std::pair<std::optional<int>, std::optional<char>>;
  // A position with only one side still yields a pair; the result is empty only when both inputs
  // are, as the next line checks.
  EXPECT_EQ(zipweave::padZip(std::optional<int>(1), std::optional<char>()), std::optional<P>(P{1, std::nullopt}));
  EXPECT_EQ(zipweave::padZip(std::optional<int>(), std::optional<char>()), std::nullopt);
  // The weights 1 and 2 give each combination of present sides its own number, so 3 means that
  // both arrived.
  const auto both = zipweave::padZipWith(
      [](const std::optional<int>& a, const std::optional<char>& b) { return a.has_value() + 2 * b.has_value(); },
      std::optional<int>(1), std::optional<char>('x'));
  EXPECT_EQ(both, std::optional<int>(3));
}

using IL = base::LazyList<int>;
using CL = base::LazyList<char>;

TEST(PadZips, KeepTheLengthOfOneSide) {
  using LP = std::pair<std::optional<int>, char>;
  struct Case {
    std::vector<int> xs;
    std::string ys;
    std::vector<LP> want;
  };
  // The second list sets the length: surplus numbers are dropped, missing ones become empty
  // optionals, and an empty second list gives an empty result.
  const std::vector<Case> cases{
      {{1, 2, 3}, "ab", {{1, 'a'}, {2, 'b'}}},
      {{1}, "abc", {{1, 'a'}, {std::nullopt, 'b'}, {std::nullopt, 'c'}}},
      {{1, 2}, "", {}},
      {{}, "ab", {{std::nullopt, 'a'}, {std::nullopt, 'b'}}},
  };
  for (const auto& c : cases) {
    const auto xs = IL::fromVector(c.xs);
    const auto ys = CL::fromRange(c.ys.begin(), c.ys.end());
    EXPECT_EQ(zipweave::lpadZip(xs, ys).toVector(), c.want);
    // rpadZip is lpadZip with the sides exchanged.
    std::vector<std::pair<char, std::optional<int>>> flipped;
    // Swaps the halves of each expected pair, since rpadZip puts the padded side second.
    for (const auto& [m, y] : c.want) flipped.emplace_back(y, m);
    EXPECT_EQ(zipweave::rpadZip(ys, xs).toVector(), flipped);
  }
}

// The counter proves that surplus elements are skipped outright and not merely removed from the
// result.
TEST(PadZips, NeverCallTheFunctionForUnpartneredElements) {
  int calls = 0;
  const auto count = [&calls](const std::optional<int>&, int y) {
    ++calls;
    return y;
  };
  // The first list is endless: only the second list's three elements are visited.
  const auto out = zipweave::lpadZipWith(count, IL::repeat(7), IL::of({1, 2, 3}));
  // The list is read before the counter is checked, because a lazy list may call the function only
  // as it is walked.
  EXPECT_EQ(out.toVector(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(calls, 3);
  calls = 0;
  // The mirror case, with the endless list second: the two elements of the first list decide the
  // length, so two calls are expected.
  const auto r = zipweave::rpadZipWith([&calls](int x, const std::optional<int>&) { return ++calls, x; },
                                       IL::of({1, 2}), IL::repeat(0));
  EXPECT_EQ(r.toVector(), (std::vector<int>{1, 2}));
  EXPECT_EQ(calls, 2);
}

TEST(Oops, RaisesTheInternalErrorMessage) {
  try {
    zipweave::oops("x");
    // Reached only if oops returns normally; without it the test would pass when nothing is
    // thrown.
    FAIL();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Align: internal error: x");
  }
}

TEST(TheseShow, ShowsTheCaseAndItsValues) {
  EXPECT_EQ(base::show(TI::This(1)), "This 1");
  EXPECT_EQ(base::show(TI::That('a')), "That 'a'");
  // A negative number is shown in parentheses because it stands as a constructor argument.
  EXPECT_EQ(base::show(These<int, int>::these(-1, 2)), "These (-1) 2");
  // justHere finds no first value in a That, while justThere on the next line finds the second
  // value of a two-sided one.
  EXPECT_EQ(base::justHere(TI::That('a')), std::nullopt);
  EXPECT_EQ(base::justThere(TI::these(1, 'a')), std::optional<char>('a'));
}

}  // namespace
