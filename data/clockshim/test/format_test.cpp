/*
 * Exercises the format combinators, each of which pairs a function that shows a value, or
 * declines, with a parser. The first tests build small formats on digits() and check the shown
 * text, the parsed value and the exact error message. The later part defines Shown, a family that
 * can only show, and runs one syntax over both families through their tags. The specialisations
 * for Shown have to come before the static_asserts and the test that use them.
 */
#include "clockshim/format.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/exception.hpp"

namespace clockshim {
namespace {

// The enumerators have the values 0 and 1, which is why the enumMap tests expect "1" for B.
enum class AB { A, B };

// Decimal digits, one or more; shows non-negative numbers.
Format<int> digits() {
  auto read = base::readp::fmap(
      [](const std::vector<char32_t>& ds) {
        int n = 0;
        for (char32_t d : ds) n = n * 10 + static_cast<int>(d - U'0');
        return n;
      },
      base::readp::many1(base::readp::satisfy([](char32_t c) { return c >= U'0' && c <= U'9'; })));
  // Declining negative numbers gives the tests below a simple way to make a part of a larger
  // format fail to show.
  return {[](const int& n) -> std::optional<std::u32string> {
            if (n < 0) return std::nullopt;
            const std::string s = std::to_string(n);
            return std::u32string(s.begin(), s.end());
          },
          read};
}

template <class T>
std::string failure(const base::Either<std::string, T>& r) {
  // The placeholder lets a test compare one string whether the parse failed or succeeded.
  return r.isLeft() ? r.left() : std::string("<parsed>");
}

TEST(CasesFormat, FirstMatchingTextCommits) {
  // "on" matches the start of "one" and is kept, leaving "e" unread, so the parse fails. A text
  // that extends another has to be listed before it, as in oneOn.
  const auto onOne = casesFormat<AB>({{AB::A, U"on"}, {AB::B, U"one"}});
  EXPECT_EQ(failure(formatParseM(onOne, U"one")), "no parse of \"one\"");
  const auto oneOn = casesFormat<AB>({{AB::B, U"one"}, {AB::A, U"on"}});
  ASSERT_TRUE(formatParseM(oneOn, U"one").isRight());
  EXPECT_EQ(formatParseM(oneOn, U"one").right(), AB::B);
  // When a value is listed twice, the first text is the one shown, while either text parses.
  const auto twice = casesFormat<AB>({{AB::A, U"x"}, {AB::A, U"y"}});
  EXPECT_EQ(formatShow(twice, AB::A), U"x");
  EXPECT_TRUE(formatParseM(twice, U"y").isRight());
  EXPECT_EQ(failure(formatParseM(casesFormat<AB>({}), U"")), "no parse of \"\"");
}

TEST(ParseMessages, NoneOneOrSeveral) {
  struct Case {
    std::u32string input;
    std::string message;  // empty: parses
  };
  // Both sides of the sum read "5", as a left and as a right value, and two results make the parse
  // ambiguous.
  const auto both = sumFormat(digits(), digits());
  // "7" is read once by the special case and once by digits(), so it is ambiguous, whereas "8" has
  // a single reading.
  const auto special = specialCaseFormat<int>({7, U"7"}, digits());
  const Case cases[] = {
      {U"12 ", "no parse of \"12 \""},
      {U"a\"b", "no parse of \"a\\\"b\""},
      {U"12", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failure(formatParseM(digits(), c.input)), c.message.empty() ? "<parsed>" : c.message);
  EXPECT_EQ(failure(formatParseM(both, U"5")), "multiple parses of \"5\"");
  EXPECT_EQ(failure(formatParseM(special, U"7")), "multiple parses of \"7\"");
  EXPECT_EQ(formatParseM(special, U"8").right(), 8);
  // Empty input stands for the default value, since digits() needs at least one digit.
  EXPECT_EQ(formatParseM(optionalFormat(0, digits()), U"").right(), 0);
  // The inner parser also accepts empty input, so the default and the inner format both succeed
  // and the parse is ambiguous.
  EXPECT_EQ(
      failure(formatParseM(optionalFormat<std::u32string>(
                               U"", Format<std::u32string>{[](const std::u32string& s) { return std::optional(s); },
                                                           base::readp::pure(std::u32string())}),
                           U"")),
      "multiple parses of \"\"");
}

TEST(FormatShow, RangesAndFailures) {
  // The bounds are inclusive and hold in both directions: 0 and 13 cannot be shown, and "13" does
  // not parse although digits() reads it.
  const auto month = clipFormat<int>({1, 12}, digits());
  EXPECT_EQ(formatShow(month, 1), U"1");
  EXPECT_EQ(formatShow(month, 12), U"12");
  for (int bad : {0, 13}) {
    try {
      formatShow(month, bad);
      ADD_FAILURE() << bad;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "formatShow: bad value");
    }
  }
  EXPECT_EQ(failure(formatParseM(month, U"13")), "no parse of \"13\"");
  const auto even = filterFormat([](int n) { return n % 2 == 0; }, digits());
  EXPECT_FALSE(even.formatShowM(3));
  EXPECT_EQ(formatParseM(even, U"4").right(), 4);
  // The first function runs after parsing and the second before showing. So 21 is shown as 42, and
  // "41" is read by digits() and then refused as odd.
  const auto halves = mapMFormat([](const int& n) { return n % 2 == 0 ? std::optional(n / 2) : std::nullopt; },
                                 [](const int& h) { return std::optional(h * 2); }, digits());
  EXPECT_EQ(formatShow(halves, 21), U"42");
  EXPECT_EQ(failure(formatParseM(halves, U"41")), "no parse of \"41\"");
}

TEST(Sequences, PairsAndUnitParts) {
  // Declared before the formats that capture it by reference, so that it outlives them.
  int rightCalls = 0;
  Format<int> counted = digits();
  counted.formatShowM = [&rightCalls](const int& n) {
    ++rightCalls;
    return digits().formatShowM(n);
  };
  const auto p = pairFormat(digits(), counted);
  // The left part declines -1, so the right part must not be asked; rightCalls stays 0.
  EXPECT_FALSE(p.formatShowM({-1, 2}));
  EXPECT_EQ(rightCalls, 0);

  int unitCalls = 0;
  const Format<base::Unit> colon{[&unitCalls](const base::Unit&) -> std::optional<std::u32string> {
                                   ++unitCalls;
                                   return U":";
                                 },
                                 literalFormat(U":").formatReadP};
  // Composed once and then shown twice, so that unitCalls tells a text fetched on composing from
  // one fetched on each show.
  const auto hm = pairFormat(thenLeft(digits(), colon), digits());
  EXPECT_EQ(formatShow(hm, {12, 30}), U"12:30");
  EXPECT_EQ(formatShow(hm, {1, 5}), U"1:5");
  EXPECT_EQ(unitCalls, 1) << "the unit text is computed once per composed format";
  EXPECT_EQ(formatParseM(hm, U"12:30").right(), std::pair(12, 30));
  // thenRight and thenLeft keep the value of one side only: the literal appears in the text "T9",
  // but the result is plain 9.
  EXPECT_EQ(formatShow(thenRight(literalFormat(U"T"), digits()), 9), U"T9");
  EXPECT_EQ(formatParseM(thenRight(literalFormat(U"T"), digits()), U"T9").right(), 9);
  // pUnit parses empty input, while pVoid has no parse even for that.
  EXPECT_TRUE(formatParseM(pUnit(), U"").isRight());
  EXPECT_EQ(failure(formatParseM(pVoid(), U"")), "no parse of \"\"");
  EXPECT_EQ(formatShow(enumMap<AB>(digits()), AB::B), U"1");
}

// A syntax written once over the interfaces: "<h>:<m>" as a pair.
template <class F>
typename F::template apply<std::pair<int, int>> clockOver(const typename F::template apply<int>& number,
                                                          const typename F::template apply<base::Unit>& colon) {
  // The argument types do not let the compiler deduce F, so callers name the family, as in
  // clockOver<FormatF>.
  return Productish<F>::pairFormat(Productish<F>::thenLeft(number, colon), number);
}

// A show-only family with nothing but the required slots, so that thenRight and thenLeft come
// from the defaults.
template <class A>
struct Shown {
  std::function<std::optional<std::string>(const A&)> show;
};
// A tag that stands for the template Shown itself, so that an interface can be specialised for the
// family rather than for one element type.
struct ShownF {
  template <class A>
  using apply = Shown<A>;
};

}  // namespace

// These specialisations sit outside the unnamed namespace because a template has to be specialised
// in a namespace that encloses it.
template <>
struct IsoVariant<ShownF> {
  template <class AB, class BA, class A>
  static Shown<std::decay_t<std::invoke_result_t<AB&, const A&>>> isoMap(AB, BA ba, const Shown<A>& f) {
    // Showing needs only the way back from the new type to the old one, so the first function goes
    // unused except to fix the result type.
    return {[show = f.show, ba](const auto& y) { return show(ba(y)); }};
  }
};
template <>
struct Productish<ShownF> : ProductishDefaults<ShownF> {
  static Shown<base::Unit> pUnit() {
    // Empty text adds nothing when it is paired with another format.
    return {[](const base::Unit&) { return std::optional<std::string>(""); }};
  }
  template <class A, class B>
  static Shown<std::pair<A, B>> pairFormat(const Shown<A>& f, const Shown<B>& g) {
    return {[f, g](const std::pair<A, B>& p) -> std::optional<std::string> {
      auto a = f.show(p.first);
      // Returning before g is asked follows the same left-first rule that the Sequences test
      // checks for Format.
      if (!a) return std::nullopt;
      auto b = g.show(p.second);
      if (!b) return std::nullopt;
      return *a + *b;
    }};
  }
};

}  // namespace clockshim

// The reverse of ShownF::apply: from Shown<A> it gives back the tag and the element type.
template <class A>
struct base::TagTraits<clockshim::Shown<A>> {
  using tag = clockshim::ShownF;
  using elem = A;
};

namespace clockshim {
namespace {

static_assert(IsIsoVariant<FormatF> && IsSummish<FormatF> && IsProductish<FormatF>);
// Shown has no Summish specialisation, so this also checks that the concept can say no.
static_assert(IsProductish<ShownF> && !IsSummish<ShownF>);

TEST(FormatInterfaces, SyntaxWrittenOnceOverTheTags) {
  const auto hm = clockOver<FormatF>(digits(), literalFormat(U":"));
  EXPECT_EQ(formatShow(hm, {12, 30}), U"12:30");
  EXPECT_EQ(formatParseM(hm, U"7:05").right(), std::pair(7, 5));
  const auto either = Summish<FormatF>::sumFormat(thenRight(literalFormat(U"a"), digits()), digits());
  // The left side consumes "a" and reads 3; the right side fails on the letter, so there is one
  // result, marked Left.
  EXPECT_EQ(formatParseM(either, U"a3").right(), (base::Either<int, int>(base::Left(3))));
  EXPECT_EQ(failure(formatParseM(Summish<FormatF>::pVoid(), U"x")), "no parse of \"x\"");

  const Shown<int> number{[](const int& n) -> std::optional<std::string> {
    if (n < 0) return std::nullopt;
    return std::to_string(n);
  }};
  const Shown<base::Unit> colon{[](const base::Unit&) { return std::optional<std::string>(":"); }};
  EXPECT_EQ(clockOver<ShownF>(number, colon).show({9, 41}), "9:41");
  EXPECT_EQ(Productish<ShownF>::thenRight(colon, number).show(3), ":3");
  EXPECT_EQ(Productish<ShownF>::thenLeft(number, colon).show(3), "3:");
  // A number that declines makes the default thenLeft decline as well, rather than show a lone
  // colon.
  EXPECT_EQ(Productish<ShownF>::thenLeft(number, colon).show(-1), std::nullopt);
  EXPECT_EQ(enumMap<AB>(number).show(AB::B), "1");
}

}  // namespace
}  // namespace clockshim
