// The Read framework: round-trips of the show table, parentheses, precedence and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "base/integer.hpp"
#include "base/read.hpp"
#include "base/show.hpp"

namespace {

using base::Integer;
using base::Natural;
using base::Rational;
using base::read;
using base::readMaybe;
using base::show;

// Sample record whose second field is optional and may be negative, which brings nested
// constructors and signs into record syntax.
struct ReadPoint {
  int x;
  std::optional<double> y;
  bool operator==(const ReadPoint&) const = default;
};
struct Cons {
  int head;
  std::vector<int> tail;  // `head :| tail`, infixr 5
  bool operator==(const Cons&) const = default;
};
enum class ReadShape { Empty, Full };
struct Either2 {  // reads "x" two ways, as an ambiguous instance would
  int v;
};
struct Box {
  ReadShape shape;
  Integer size;
  bool operator==(const Box&) const = default;
};

}  // namespace

template <>
struct base::Show<ReadPoint> {
  // The surrounding precedence d is handed on so that showRecord can decide about parentheses.
  static void showsPrec(int d, const ReadPoint& p, std::string& out) {
    showRecord(out, d, "Point", {field("x", p.x), field("y", p.y)});
  }
};
template <>
struct base::Read<ReadPoint> {
  static std::optional<ReadPoint> readPrec(ReadInput& in, int d) {
    // The types and the field names are matched by position, so both lists must follow the order
    // of the struct's members and of the Show output.
    auto t = readRecord<int, std::optional<double>>(in, d, "Point", {"x", "y"});
    if (!t) return std::nullopt;
    return ReadPoint{std::get<0>(*t), std::get<1>(*t)};
  }
};
template <>
struct base::Show<Cons> {
  // The 5 here and in the Read specialization must agree, or text written in a nested position
  // would not read back.
  static void showsPrec(int d, const Cons& c, std::string& out) { showInfix(out, d, 5, c.head, " :| ", c.tail); }
};
template <>
struct base::Read<Cons> {
  static std::optional<Cons> readPrec(ReadInput& in, int d) {
    // The operator is given without the spaces that Show prints, since the reader works on tokens
    // and not on raw characters.
    auto p = readInfix<int, std::vector<int>>(in, d, 5, ":|");
    if (!p) return std::nullopt;
    return Cons{p->first, p->second};
  }
};
template <>
struct base::Show<ReadShape> {
  static void showsPrec(int d, ReadShape s, std::string& out) {
    showCon(out, d, s == ReadShape::Empty ? "Empty" : "Full");
  }
};
template <>
struct base::Read<ReadShape> {
  static std::optional<ReadShape> readPrec(ReadInput& in, int d) {
    // Each alternative is tried in turn. A failed readCon has to leave the input where it was, or
    // "Full" could not be matched after "Empty" was rejected.
    if (readCon<>(in, d, "Empty")) return ReadShape::Empty;
    if (readCon<>(in, d, "Full")) return ReadShape::Full;
    return std::nullopt;
  }
};
template <>
struct base::Show<Box> {
  static void showsPrec(int d, const Box& b, std::string& out) { showCon(out, d, "Box", b.shape, b.size); }
};
template <>
struct base::Read<Box> {
  static std::optional<Box> readPrec(ReadInput& in, int d) {
    // The type arguments list the constructor's fields in order; each is read as an argument, so a
    // negative size needs parentheses, as in Box Full (-3).
    auto t = readCon<ReadShape, Integer>(in, d, "Box");
    if (!t) return std::nullopt;
    return Box{std::get<0>(*t), std::get<1>(*t)};
  }
};

template <>
struct base::Read<Either2> {
  static std::optional<Either2> readPrec(ReadInput& in, int) {
    if (!in.ident("x")) return std::nullopt;
    // A value is still returned after the ambiguity is flagged; the flag is what makes read and
    // readMaybe reject the parse.
    in.ambiguous();
    return Either2{1};
  }
};

namespace {

// show then read gives the value back, and the text is the expected one.
template <class T>
void roundTrip(const T& x, const std::string& text) {
  EXPECT_EQ(show(x), text);
  auto back = readMaybe<T>(text);
  // ASSERT leaves this helper before the dereference below when parsing failed; the calling test
  // goes on with its next row.
  ASSERT_TRUE(back.has_value()) << text;
  EXPECT_EQ(*back, x) << text;
  // Showing the value again catches differences that equality misses, such as the sign of a zero.
  EXPECT_EQ(show(*back), text);
}

// Each row pins both directions, the exact text and the value read from it. Rows move from
// characters and strings through numbers to containers and the sample types above, ending with
// combinations that need parentheses.
TEST(Read, RoundTripsOfTheShowTable) {
  roundTrip(true, "True");
  roundTrip(false, "False");
  roundTrip(U'a', "'a'");
  roundTrip(U'\'', "'\\''");
  roundTrip(U'"', "'\"'");
  roundTrip(U'\n', "'\\n'");
  roundTrip(char32_t{0x7F}, "'\\DEL'");
  roundTrip(char32_t{1}, "'\\SOH'");
  roundTrip(char32_t{0x0E}, "'\\SO'");
  roundTrip('z', "'z'");
  roundTrip(char32_t{1234}, "'\\1234'");
  roundTrip(std::u32string(U"'"), "\"'\"");
  roundTrip(std::u32string(U"a\"b\\c\n\t"), "\"a\\\"b\\\\c\\n\\t\"");
  roundTrip(std::u32string(U"\x7F\x01"), "\"\\DEL\\SOH\"");
  // Without the empty escape \& the reader would take the following 5 as part of the number and
  // see \12345.
  roundTrip(std::u32string(U"\u04D2"
                           U"5"),
            "\"\\1234\\&5\"");
  // Here \& keeps \SO followed by H from being read as the single escape \SOH.
  roundTrip(std::u32string(U"\x0EH"), "\"\\SO\\&H\"");
  // No separator is needed, as a digit cannot extend the name \SOH. The C++ literal is split
  // because \x would otherwise absorb the 2.
  roundTrip(std::u32string(U"\x01"
                           U"2"),
            "\"\\SOH2\"");
  // A std::string is treated as UTF-8: the bytes C3 A9 are the one character U+00E9, shown as
  // decimal 233.
  roundTrip(std::string("caf\xC3\xA9"), "\"caf\\233\"");
  roundTrip(std::vector<char32_t>{U'h', U'i'}, "\"hi\"");
  roundTrip(-3, "-3");
  roundTrip(std::int8_t{-128}, "-128");
  // The magnitude 9223372036854775808 does not fit in int64_t, so the sign must be applied before
  // narrowing to the target type.
  roundTrip(std::numeric_limits<std::int64_t>::min(), "-9223372036854775808");
  roundTrip(std::numeric_limits<std::uint64_t>::max(), "18446744073709551615");
  roundTrip(-base::pow(Integer(10), 20), "-100000000000000000000");
  roundTrip(Natural(7), "7");
  roundTrip(std::optional<int>(-1), "Just (-1)");
  roundTrip(std::optional<int>(), "Nothing");
  roundTrip(std::optional<std::optional<int>>(4), "Just (Just 4)");
  // The fraction is reduced from -2/4 to -1/2, and the negative numerator is parenthesized as an
  // operand of %.
  roundTrip(Rational(-2, 4), "(-1) % 2");
  roundTrip(std::optional<Rational>(Rational(1, 3)), "Just (1 % 3)");
  roundTrip(0.1, "0.1");
  roundTrip(1.0, "1.0");
  // Values below 0.1 and from 10^7 upward use exponent form; those between are written plainly, as
  // 12345.678 is.
  roundTrip(1.0e-2, "1.0e-2");
  roundTrip(1.0e7, "1.0e7");
  roundTrip(12345.678, "12345.678");
  // The smallest subnormal and, on the next line, the largest finite double: the ends of the
  // range, where rounding mistakes in printing or parsing would show.
  roundTrip(5.0e-324, "5.0e-324");
  roundTrip(1.7976931348623157e308, "1.7976931348623157e308");
  roundTrip(std::numeric_limits<double>::infinity(), "Infinity");
  roundTrip(-std::numeric_limits<double>::infinity(), "-Infinity");
  roundTrip(std::optional<double>(-2.5), "Just (-2.5)");
  // Digits are chosen for float precision; widening to double first would print a longer number.
  roundTrip(0.1f, "0.1");
  roundTrip(std::vector<std::optional<int>>{1, std::nullopt}, "[Just 1,Nothing]");
  roundTrip(std::vector<int>{}, "[]");
  roundTrip(std::pair<int, bool>(-1, true), "(-1,True)");
  roundTrip(std::tuple<int, std::u32string, char32_t>(1, U"x", U'y'), "(1,\"x\",'y')");
  roundTrip(std::tuple<int, int, int, int, int, int, int, int, int, int, int, int, int, int, int>(
                1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
            "(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)");
  roundTrip(ReadPoint{1, -2.5}, "Point {x = 1, y = Just (-2.5)}");
  // The field value -1 stays bare because a record field is shown at the lowest precedence,
  // whereas the record itself is parenthesized under Just.
  roundTrip(std::optional<ReadPoint>(ReadPoint{-1, std::nullopt}), "Just (Point {x = -1, y = Nothing})");
  roundTrip(Cons{-1, {2, 3}}, "-1 :| [2,3]");
  roundTrip(std::optional<Cons>(Cons{1, {}}), "Just (1 :| [])");
  roundTrip(std::vector<Box>{Box{ReadShape::Full, Integer(-3)}}, "[Box Full (-3)]");
}

TEST(Read, SpecialValues) {
  EXPECT_TRUE(std::isnan(read<double>("NaN")));
  // Negative zero compares equal to zero, so only the sign bit can tell whether the minus was
  // kept.
  EXPECT_TRUE(std::signbit(read<double>("-0.0")));
  // Exponents beyond the range of double are not parse failures: they overflow to infinity or,
  // below, underflow to zero.
  EXPECT_EQ(read<double>("1e500"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(read<double>("1e-500"), 0.0);
  EXPECT_EQ(read<double>("3"), 3.0);
  EXPECT_EQ(read<int>("0x1F"), 31);
  EXPECT_EQ(read<int>("0o17"), 15);
  EXPECT_EQ(read<std::uint8_t>("300"), 44);  // modulo 2^8, as fromInteger
  // One escape of each form: control \^A is 1, then hex 41, octal 102 and decimal 67 give A, B and
  // C, \SP is a space, and the gap between two backslashes adds nothing.
  EXPECT_EQ(read<std::u32string>("\"\\^A\\x41\\o102\\67\\SP\\   \\!\""),
            U"\x01"
            U"ABC !");
  // A string may also be written as a list of characters.
  EXPECT_EQ(read<std::u32string>("['a','\\n']"), U"a\n");
}

TEST(Read, ParenthesesAndPrecedence) {
  EXPECT_EQ(read<int>("((((7))))"), 7);
  EXPECT_EQ(read<int>(" ( -7 ) "), -7);
  EXPECT_EQ(read<std::optional<int>>("(Just (((-3))))"), std::optional<int>(-3));
  EXPECT_EQ((read<std::pair<int, int>>("((1,2))")), (std::pair<int, int>(1, 2)));
  EXPECT_EQ((read<std::pair<std::pair<int, int>, int>>("((1,2),3)")), (std::pair<std::pair<int, int>, int>({1, 2}, 3)));
  EXPECT_EQ(read<ReadPoint>("(Point {x=1,y=Nothing})"), (ReadPoint{1, std::nullopt}));
  // An argument needs parentheses around a negative number and an application.
  EXPECT_FALSE(readMaybe<std::optional<int>>("Just -3").has_value());
  EXPECT_FALSE(readMaybe<std::optional<std::optional<int>>>("Just Just 3").has_value());
  // The operator does not associate, so a chain of two needs explicit parentheses.
  EXPECT_FALSE(readMaybe<Rational>("1 % 2 % 3").has_value());
  // A record binds tighter than application.
  EXPECT_EQ(read<std::optional<ReadPoint>>("Just Point {x = 2, y = Nothing}"),
            std::optional<ReadPoint>(ReadPoint{2, std::nullopt}));
  // readPrefix gives the rest of the text.
  auto p = base::readPrefix<int>("12 rest");
  // The remaining text starts right after the last token used, so its leading space is kept.
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->first, 12);
  EXPECT_EQ(p->second, " rest");
}

TEST(Read, FailuresHaveTheStandardText) {
  // All are read as int, so well-formed text of another type, such as 1.5 or (), must fail just
  // like broken text.
  const char* bad[] = {"", "x", "1.5", "(1", "1)", "Just", "'ab'", "\"abc", "\"\\q\"", "-", "1 2", "()"};
  for (const char* text : bad) {
    EXPECT_FALSE(readMaybe<int>(text).has_value()) << text;
    try {
      read<int>(text);
      ADD_FAILURE() << text;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "Prelude.read: no parse");
    }
  }
  // A negative Natural is a failed parse here, not an arithmetic exception.
  EXPECT_FALSE(readMaybe<Natural>("-1").has_value());
  EXPECT_FALSE(readMaybe<std::u32string>("\"\\1114112\"").has_value());  // above U+10FFFF
  // Record fields are accepted only in their declared order.
  EXPECT_FALSE(readMaybe<ReadPoint>("Point {y = Nothing, x = 1}").has_value());
}

TEST(Read, DeepNestingIsBoundedNotACrash) {
  // Recursing once for each of 200000 parentheses could exhaust the stack, so nesting past a limit
  // has to be reported as no parse even though this text is balanced.
  std::string deep(200000, '(');
  deep += "1";
  deep += std::string(200000, ')');
  EXPECT_FALSE(readMaybe<int>(deep).has_value());
  EXPECT_FALSE((readMaybe<std::pair<int, int>>(std::string(100000, '('))).has_value());
  // 401 parentheses open and 401 close (300 + 1 + 100), a depth that must still be accepted.
  std::string ok =
      std::string(300, '(') + "Just (" + std::string(100, '(') + "-1" + std::string(101, ')') + std::string(300, ')');
  EXPECT_EQ(read<std::optional<int>>(ok), std::optional<int>(-1));
  // Long lists are a loop, not nesting.
  std::string list = "[";
  for (int i = 0; i < 100000; ++i) list += i == 0 ? "1" : ",1";
  list += "]";
  EXPECT_EQ(read<std::vector<int>>(list).size(), 100000u);
}

// Positions are offsets into the text: going back further than the few tokens kept lexes again
// and gives the same tokens.
TEST(Read, ResetReachesBackPastTheKeptTokens) {
  std::string text;
  // Each round adds four tokens: a name, a symbol, a character and a string, 160 in total.
  for (int i = 0; i < 40; ++i) text += "x" + std::to_string(i) + " + 'c' \"s\" ";
  base::ReadInput in(text);
  const std::size_t start = in.mark();
  std::vector<std::pair<std::size_t, std::string>> first;
  while (!in.atEnd()) {
    // next returns a reference to the reader's own token, so position and text are copied out
    // before the following call.
    const base::Token& t = in.next();
    // Only names and symbols have their text recorded; for literals the empty string means that
    // the position alone is compared later.
    first.emplace_back(t.begin, t.kind == base::Token::Ident || t.kind == base::Token::Symbol ? t.text : std::string());
  }
  EXPECT_EQ(in.offset(), text.size() - 1);  // the trailing space is not consumed
  // Goes back over all 160 tokens at once, so the early ones have to be produced from the text
  // again.
  in.reset(start);
  for (const auto& [begin, name] : first) {
    const base::Token& t = in.next();
    EXPECT_EQ(t.begin, begin);
    if (!name.empty()) {
      EXPECT_EQ(t.text, name);
    }
  }
  EXPECT_TRUE(in.atEnd());
  in.reset(start);
  EXPECT_TRUE(in.ident("x0"));
  // The name x0 covers offsets 0 and 1, leaving the position at 2.
  EXPECT_EQ(in.offset(), 2u);
}

TEST(Read, AmbiguousParseHasTheStandardText) {
  // readMaybe does not distinguish an ambiguous parse from a failed one; only the message thrown
  // by read does.
  EXPECT_FALSE(readMaybe<Either2>("x").has_value());
  try {
    (void)read<Either2>("x");
    ADD_FAILURE();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Prelude.read: ambiguous parse");
  }
}

// The text is well-formed, so the error comes from building the ratio and arrives as an
// ArithException, not as the no-parse ErrorCall.
TEST(Read, ZeroDenominatorRaises) {
  try {
    (void)read<Rational>("1 % 0");
    ADD_FAILURE();
  } catch (const base::ArithException& e) {
    EXPECT_STREQ(e.what(), "Ratio has zero denominator");
  }
}

}  // namespace
