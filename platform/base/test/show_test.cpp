// The Show framework: a table of values and their exact texts.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/integer.hpp"
#include "base/show.hpp"

namespace {

using base::Integer;
using base::Natural;
using base::Rational;
using base::show;

// A record and a sum with an infix constructor, as an instance writer would show them.
struct ShowPoint {
  int x;
  std::optional<double> y;
};
struct Pair2 {
  int head;
  std::vector<int> tail;  // shown as `head :| tail`, infixr 5
};

}  // namespace

// The unnamed namespace is closed around these specialisations because base::Show can only be
// specialised from base or a namespace enclosing it. They must also come before the first show of
// their type, which would otherwise instantiate the general template.
template <>
struct base::Show<ShowPoint> {
  static void showsPrec(int d, const ShowPoint& p, std::string& out) {
    // Passing d on lets the record settle its own brackets: inside Just it is bracketed, while as
    // a list element it stands bare.
    showRecord(out, d, "Point", {field("x", p.x), field("y", p.y)});
  }
};
template <>
struct base::Show<Pair2> {
  // 5 is the operator's precedence, and the operator text brings its own spaces. Inside Just the
  // surrounding level is higher than 5, so the whole becomes (1 :| []).
  static void showsPrec(int d, const Pair2& p, std::string& out) { showInfix(out, d, 5, p.head, " :| ", p.tail); }
};

namespace {

// Both texts are made while the table is built, so an exception from one show call ends the test
// before anything is compared.
struct Case {
  std::string got;
  std::string want;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Show, Table) {
  // Numeric escapes are decimal, so \1234 followed by the digit 5 needs \& between them, while
  // \1234x does not; \SO before H needs it too, since \SOH is another character. A std::string is
  // decoded as UTF-8: bytes C3 A9 give \233. Some C++ literals are split in two because a hex
  // escape would otherwise swallow the next digit. Doubles are written plainly from 0.1 up to just
  // below 10^7 and with an exponent outside that range, so 9999999.0 is plain and 1.0e7 is not;
  // zero is plain too.
  const Case table[] = {
      // Booleans, characters and strings.
      {show(true), "True"},
      {show(false), "False"},
      {show(U'a'), "'a'"},
      {show(U'\''), "'\\''"},
      {show(U'"'), "'\"'"},
      {show(U'\n'), "'\\n'"},
      {show(U'\\'), "'\\\\'"},
      {show(char32_t{0x7F}), "'\\DEL'"},
      {show(char32_t{1}), "'\\SOH'"},
      {show(char32_t{0}), "'\\NUL'"},
      {show(char32_t{0x0E}), "'\\SO'"},
      {show(char32_t{1234}), "'\\1234'"},
      {show(char32_t{0xE9}), "'\\233'"},
      {show(char32_t{7}), "'\\a'"},
      {show(char32_t{0x1B}), "'\\ESC'"},
      {show(std::u32string(U"abc")), "\"abc\""},
      {show(std::u32string(U"'")), "\"'\""},
      {show(std::string("'")), "\"'\""},
      {show(std::u32string(U"a\"b\\c\n\t")), "\"a\\\"b\\\\c\\n\\t\""},
      {show(std::u32string(U"\x7F\x01")), "\"\\DEL\\SOH\""},
      {show(std::u32string(U"\u04D2"
                           U"5")),
       "\"\\1234\\&5\""},
      {show(std::u32string(U"\u04D2x")), "\"\\1234x\""},
      {show(std::u32string(U"\x0EH")), "\"\\SO\\&H\""},
      {show(std::u32string(U"\x0E"
                           U"h")),
       "\"\\SOh\""},
      {show(std::u32string(U"\x01"
                           U"2")),
       "\"\\SOH2\""},
      {show(std::string("caf\xC3\xA9!")), "\"caf\\233!\""},
      {show(std::string("\xE2\x82\xAC"
                        "1")),
       "\"\\8364\\&1\""},
      {show(std::string("")), "\"\""},
      {show(std::vector<char32_t>{U'h', U'i'}), "\"hi\""},
      {show("lit\n"), "\"lit\\n\""},
      {show(U"\u00e9t\u00e9"), "\"\\233t\\233\""},
      {show(static_cast<const char*>("p")), "\"p\""},
      {show(std::vector<bool>{true, false}), "[True,False]"},
      // Integers.
      {show(0), "0"},
      {show(-3), "-3"},
      {show(std::int8_t{-128}), "-128"},
      {show(std::uint8_t{255}), "255"},
      {show(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {show(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {show(Integer(-42)), "-42"},
      {show(base::pow(Integer(2), 100)), "1267650600228229401496703205376"},
      {show(-base::pow(Integer(10), 20)), "-100000000000000000000"},
      {show(Natural(7)), "7"},
      {show(std::optional<int>(-1)), "Just (-1)"},
      {show(std::optional<Integer>(-base::pow(Integer(10), 20))), "Just (-100000000000000000000)"},
      {show(std::optional<int>(3)), "Just 3"},
      {show(std::optional<int>()), "Nothing"},
      {show(std::optional<std::optional<int>>(std::optional<int>())), "Just Nothing"},
      {show(std::optional<std::optional<int>>(4)), "Just (Just 4)"},
      // Ratios.
      {show(Rational(1, 2)), "1 % 2"},
      {show(Rational(-2, 4)), "(-1) % 2"},
      {show(Rational(6, -3)), "(-2) % 1"},
      {show(std::optional<Rational>(Rational(1, 3))), "Just (1 % 3)"},
      {show(base::Ratio<int>(3, 9)), "1 % 3"},
      // Floating point.
      {show(0.1), "0.1"},
      {show(1.0), "1.0"},
      {show(0.0), "0.0"},
      {show(1.0e-2), "1.0e-2"},
      {show(1.0e7), "1.0e7"},
      {show(9999999.0), "9999999.0"},
      {show(123456.789), "123456.789"},
      {show(12345.678), "12345.678"},
      {show(5.0e-324), "5.0e-324"},
      {show(1.7976931348623157e308), "1.7976931348623157e308"},
      {show(2.5e-5), "2.5e-5"},
      {show(1.25e10), "1.25e10"},
      {show(-0.0), "-0.0"},
      {show(-1.5), "-1.5"},
      {show(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {show(kInf), "Infinity"},
      {show(-kInf), "-Infinity"},
      {show(std::optional<double>(-0.0)), "Just (-0.0)"},
      {show(std::optional<double>(-kInf)), "Just (-Infinity)"},
      {show(std::optional<double>(std::numeric_limits<double>::quiet_NaN())), "Just NaN"},
      {show(0.1f), "0.1"},
      {show(16777216.0f), "1.6777216e7"},
      {show(3.4028235e38f), "3.4028235e38"},
      // Lists and tuples.
      {show(std::vector<int>{1, 2, 3}), "[1,2,3]"},
      {show(std::vector<int>{}), "[]"},
      {show(std::vector<int>{-1, 2}), "[-1,2]"},
      {show(std::vector<std::optional<int>>{1, std::nullopt}), "[Just 1,Nothing]"},
      {show(std::vector<std::u32string>{U"a", U"b"}), "[\"a\",\"b\"]"},
      {show(std::pair<int, bool>(1, true)), "(1,True)"},
      {show(std::pair<int, int>(-1, -2)), "(-1,-2)"},
      {show(std::tuple<int, std::u32string, char32_t>(1, U"x", U'y')), "(1,\"x\",'y')"},
      {show(std::tuple<>()), "()"},
      {show(std::tuple<int, int, int, int, int, int, int, int, int, int, int, int, int, int, int>(
           1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)),
       "(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)"},
      // Records and infix constructors.
      {show(ShowPoint{1, -2.5}), "Point {x = 1, y = Just (-2.5)}"},
      {show(std::optional<ShowPoint>(ShowPoint{-1, std::nullopt})), "Just (Point {x = -1, y = Nothing})"},
      {show(std::vector<ShowPoint>{ShowPoint{0, 1.0}}), "[Point {x = 0, y = Just 1.0}]"},
      {show(Pair2{1, {2, 3}}), "1 :| [2,3]"},
      {show(Pair2{-1, {}}), "-1 :| []"},
      {show(std::optional<Pair2>(Pair2{1, {}})), "Just (1 :| [])"},
  };
  for (const auto& c : table) EXPECT_EQ(c.got, c.want);
}

TEST(Show, PrecedenceAndHelpers) {
  // A negative number stays bare at level 6 and is bracketed at 11, the level of a constructor's
  // argument. A ratio changes exactly between 7 and 8, because % has precedence 7.
  EXPECT_EQ(base::showPrec(11, -5), "(-5)");
  EXPECT_EQ(base::showPrec(6, -5), "-5");
  EXPECT_EQ(base::showPrec(7, Rational(1, 2)), "1 % 2");
  EXPECT_EQ(base::showPrec(8, Rational(1, 2)), "(1 % 2)");
  EXPECT_EQ(base::showPrec(11, ShowPoint{1, std::nullopt}), "(Point {x = 1, y = Nothing})");

  // The buffer starts with text so that a helper which overwrote it would be caught.
  std::string out = "x=";
  base::showsPrec(11, std::optional<int>(2), out);
  EXPECT_EQ(out, "x=(Just 2)");  // appends

  // The helpers add to the end of the buffer, so it is emptied before each check; otherwise the
  // earlier text would be part of the result.
  out.clear();
  base::showCon(out, 11, "Node", 1, std::vector<int>{2});
  EXPECT_EQ(out, "(Node 1 [2])");
  out.clear();
  // A constructor without arguments gets no brackets even at level 11, where Node with its two
  // arguments does.
  base::showCon(out, 11, "Leaf");
  EXPECT_EQ(out, "Leaf");
  out.clear();
  // The callback writes between the brackets that true asks for, and the space it leaves at the
  // end is kept.
  base::showParen(out, true, [&] {
    base::showString(out, "a");
    base::showSpace(out);
  });
  EXPECT_EQ(out, "(a )");
  out.clear();
  // A field name made of symbols is bracketed, as +++ is here, while y is not. Level 0 leaves the
  // record itself bare.
  base::showRecord(out, 0, "R", {base::field("+++", 1), base::field("y", U'c')});
  EXPECT_EQ(out, "R {(+++) = 1, y = 'c'}");
}

// The samples include the smallest subnormal and the smallest normal double. 9007199254740993 is
// 2^53 + 1, which a double cannot hold, so the literal itself becomes 9007199254740992 and that is
// the value that must come back.
TEST(Show, EveryDoubleReadsBack) {
  // The shortest digits: parsing the text gives the same bits.
  const double samples[] = {0.1,
                            0.2,
                            0.3,
                            1.0 / 3,
                            2.0 / 3,
                            1e22,
                            1e23,
                            5e-324,
                            2.2250738585072014e-308,
                            123456789012345680.0,
                            0.000123,
                            4.35,
                            9007199254740993.0,
                            1e-7,
                            1e-1};
  for (double x : samples) {
    std::string s = show(x);
    // When from_chars cannot parse the text it leaves this 0 in place, and no sample is zero, so a
    // failed parse shows up as a mismatch.
    double back = 0;
    std::from_chars(s.data(), s.data() + s.size(), back);
    EXPECT_EQ(back, x) << s;
  }
}

}  // namespace
