// Mapping, sequencing, folding, literals, deep evaluation and reading of non-empty difference lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exception.hpp"
#include "hopseq/dnonempty.hpp"
#include "support.hpp"

namespace {

using base::LazyList;
namespace dn = hopseq::dnonempty;
using D = dn::DNonEmpty<int>;

using hopseq_test::dlist;
using hopseq_test::elems;
using hopseq_test::Keyed;

// Each case compares a whole result in order, so it fixes which argument varies fastest as well as
// which elements appear.
TEST(DNonEmptyMonad, MapsAndSequencesInOrder) {
  static_assert(base::IsMonad<dn::DNonEmptyF>);
  auto tens = [](int e) { return dlist({e, 10 * e}); };
  struct Case {
    const char* name;
    D got;
    std::vector<int> want;
  };
  // With two arguments, the left one is the outer loop: liftA2 pairs 1 with 3 and 4 before it
  // reaches 2. apRight and then keep the right elements, repeated once per left element, so three
  // on the left and one 5 on the right give 5, 5, 5. apLeft repeats each left element once per
  // right element.
  const Case cases[] = {
      {"bind", base::bind(dlist({1, 2}), tens), {1, 10, 2, 20}},
      {"bind single", base::bind(dn::singleton(3), tens), {3, 30}},
      {"fmap", base::fmap([](int x) { return x + 1; }, dlist({1, 2})), {2, 3}},
      {"replaceWith", base::replaceWith(7, dlist({1, 2, 3})), {7, 7, 7}},
      {"pure", base::pure<dn::DNonEmptyF>(4), {4}},
      {"liftA2",
       base::liftA2([](int a, int b) { return a * 100 + b; }, dlist({1, 2}), dlist({3, 4})),
       {103, 104, 203, 204}},
      {"apRight", base::apRight(dlist({1, 2}), dlist({7})), {7, 7}},
      {"apLeft", base::apLeft(dlist({1, 2}), dlist({7, 8})), {1, 1, 2, 2}},
      {"then", base::then(dlist({1, 2, 3}), dlist({5})), {5, 5, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(elems(c.got), c.want) << c.name;
  // The two lambdas have different types, so std::function gives the list a single element type.
  auto fs =
      dn::fromList(LazyList<std::function<int(int)>>::of({[](int x) { return x + 1; }, [](int x) { return x * 2; }}));
  // The first function goes over all arguments before the second starts: 1+1, 2+1, then 1*2, 2*2.
  EXPECT_EQ(elems(base::ap(fs, dlist({1, 2}))), (std::vector<int>{2, 3, 2, 4}));
  // Only the first element's continuation runs before the rest is read.
  int calls = 0;
  // The result stores its first element directly, which only the first continuation can supply, so
  // bind has to run that one at once. The rest stays a deferred difference list.
  auto counted = base::bind(dlist({1, 2, 3}), [&calls](int e) {
    ++calls;
    return dn::singleton(e);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(elems(counted), (std::vector<int>{1, 2, 3}));
  // Reading runs the two remaining continuations and not the first one again, which would make the
  // count 4.
  EXPECT_EQ(calls, 3);
}

TEST(DNonEmptyFoldable, FoldsNeverFail) {
  static_assert(base::IsFoldable<dn::DNonEmptyF>);
  // The elements are 3, 1, 4, 1, with the first stored apart from the others.
  const D d = dn::snoc(dn::cons(3, dlist({1, 4})), 1);
  auto minus = [](int a, int b) { return a - b; };
  EXPECT_EQ(base::toList(d), (std::vector<int>{3, 1, 4, 1}));
  EXPECT_EQ(base::length(d), 4u);
  EXPECT_EQ(base::length(dn::singleton(5)), 1u);
  // Worked from the right: 4-1=3, 1-3=-2, 3+2=5. From the left: 3-1=2, 2-4=-2, -2-1=-3.
  EXPECT_EQ(base::foldr1(minus, d), 3 - (1 - (4 - 1)));
  EXPECT_EQ(base::foldl1(minus, d), ((3 - 1) - 4) - 1);
  // A single element comes back as it is, because there is no second one to combine it with.
  EXPECT_EQ(base::foldr1(minus, dn::singleton(9)), 9);
  EXPECT_EQ(base::foldr(minus, 100, d), 3 - (1 - (4 - (1 - 100))));
  EXPECT_EQ(base::foldl(minus, 100, d), 100 - 3 - 1 - 4 - 1);
  EXPECT_EQ(base::sum(d), 9);
  EXPECT_EQ(base::product(d), 12);
  EXPECT_EQ(base::maximum(d), 4);
  EXPECT_EQ(base::minimum(d), 1);
  // 3 is the separately stored first element and 4 lies in the rest, so the two checks cover both
  // places.
  EXPECT_TRUE(base::elem(3, d));
  EXPECT_TRUE(base::elem(4, d));
  EXPECT_FALSE(base::elem(2, d));
  auto keyed = dn::fromList(LazyList<Keyed>::of({{1, 'a'}, {3, 'b'}, {3, 'c'}, {1, 'd'}}));
  EXPECT_EQ(base::maximum(keyed).tag, 'b');
  EXPECT_EQ(base::minimum(keyed).tag, 'a');

  // null looks at nothing, not even a rest that raises.
  D raising{2, hopseq::UnsafeHopseq<int>([](hopseq::Hopseq<int>::Tail) -> LazyList<int> { base::error("rest"); })};
  // Reading the rest would run the wrapped function and raise an ErrorCall, failing the test.
  EXPECT_FALSE(base::null(raising));
}

TEST(DNonEmptyLiterals, LiteralsAndDeepEvaluation) {
  EXPECT_EQ(elems(dn::fromListN(7, LazyList<int>::of({1, 2}))), (std::vector<int>{1, 2}));
  // The first character is shown by itself and the remaining ones as a string, following the split
  // between first element and rest.
  EXPECT_EQ(base::show(dn::fromString(U"ab")), "fromNonEmpty ('a' :| \"b\")");
  // The unary plus turns each captureless lambda into a function pointer. Both bodies discard
  // their result, so both become void(*)() and fit in one braced list, although the calls build
  // different element types.
  for (auto make : {+[] { dn::fromString(U""); }, +[] { dn::fromListN(3, LazyList<int>()); }}) {
    try {
      make();
      ADD_FAILURE() << "no error";
    } catch (const base::ErrorCall& e) {
      // fromString and fromListN both report an empty input under the name fromList.
      EXPECT_STREQ(e.what(), "Data.Hopseq.DNonEmpty.fromList: empty list");
      // ASSERT leaves the test on a null location, before the next line would dereference it.
      ASSERT_NE(e.location(), nullptr);
      EXPECT_EQ(*e.location(), "Data.Hopseq.DNonEmpty.Internal");
    }
  }
  std::vector<int> order;
  // The comma expression records the index and then yields it. i is captured by value because the
  // parameter is gone by the time the element is forced.
  auto at = [&order](int i) { return base::Lazy<int>([&order, i] { return order.push_back(i), i; }); };
  dn::DNonEmpty<base::Lazy<int>> lazy{at(0), hopseq::fromList(LazyList<base::Lazy<int>>::of({at(1), at(2)}))};
  base::rnf(lazy);
  // The stored first element is forced before the rest, and each element exactly once.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(DNonEmptyRead, ReadsItsOwnTextForm) {
  // Each row holds the text, the surrounding precedence and the expected elements, or nullopt for
  // rejection. The argument of fromNonEmpty needs its own parentheses around the :| pair, and a
  // list must follow the :| sign. At 11 the whole form needs parentheses as well.
  hopseq_test::expectReads<D>({
      {"fromNonEmpty (1 :| [2,3])", 0, std::vector<int>{1, 2, 3}},
      {"(fromNonEmpty (1 :| [2,3]))", 11, std::vector<int>{1, 2, 3}},
      {"fromNonEmpty (1 :| [2,3])", 11, std::nullopt},
      {" ( ( fromNonEmpty ((-1) :| [] ) ) ) ", 0, std::vector<int>{-1}},
      {"fromNonEmpty (-1 :| [])", 0, std::vector<int>{-1}},
      {"fromNonEmpty 1 :| [2]", 0, std::nullopt},
      {"fromNonEmpty (1 :| 2)", 0, std::nullopt},
      {"fromNonEmpty []", 0, std::nullopt},
      {"fromList [1]", 0, std::nullopt},

  });
  const D d = dn::snoc(dlist({-4, 5}), 6);
  EXPECT_EQ(elems(base::read<D>(base::show(d))), (std::vector<int>{-4, 5, 6}));
  // At precedence 11 the text gains outer parentheses, and a read at the outermost level must
  // still accept them.
  EXPECT_EQ(elems(base::read<D>(base::showPrec(11, d))), (std::vector<int>{-4, 5, 6}));
}

}  // namespace
