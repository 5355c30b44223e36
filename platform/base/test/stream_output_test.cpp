// `os << x` for every type with a display form, and the types the standard library prints itself.
#include <gtest/gtest.h>

#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/integer.hpp"
#include "base/non_empty.hpp"
#include "base/prelude.hpp"
#include "base/show.hpp"
#include "base/text.hpp"

namespace {

struct NoShow {};

template <class T>
std::string streamed(const T& x) {
  std::ostringstream os;
  os << x;
  return os.str();
}

template <class T>
concept Streamable = requires(std::ostream& os, const T& x) {
  os << x;
};

// Found by argument lookup alone: this test's namespace does not name the operator.
static_assert(Streamable<base::Text>);
static_assert(Streamable<base::Either<int, base::Text>>);
// A standard type of base's types reaches base by its arguments too.
static_assert(Streamable<std::vector<base::Text>>);
// Nothing to find for a type without a display form, nor for standard types with no base in them.
static_assert(!Streamable<NoShow>);
static_assert(!Streamable<base::Either<int, NoShow>>);
static_assert(!Streamable<std::vector<NoShow>>);
static_assert(!Streamable<std::vector<int>>);
static_assert(!Streamable<std::u32string>);

TEST(StreamOutput, WritesTheDisplayForm) {
  EXPECT_EQ(streamed(base::Text("a\"b")), base::show(base::Text("a\"b")));
  EXPECT_EQ(streamed(base::Integer(-12)), "-12");
  EXPECT_EQ(streamed(base::Either<int, base::Text>(base::Left(-3))), "Left (-3)");
  EXPECT_EQ(streamed(base::NonEmpty<base::Text>(base::Text("x"), {})), "\"x\" :| []");
  EXPECT_EQ(streamed(std::vector<base::Text>{base::Text("p"), base::Text("q")}), "[\"p\",\"q\"]");
}

TEST(StreamOutput, HonoursWidthAndChains) {
  std::ostringstream os;
  os << std::setw(6) << base::Text("a") << '|' << std::left << std::setw(4) << base::Integer(7) << '|';
  EXPECT_EQ(os.str(), "   \"a\"|7   |");
}

}  // namespace

// Where the operator is in scope by name (as inside the family's own namespaces), what the
// standard library prints keeps the standard form.
namespace streamtest {
using base::operator<<;

TEST(StreamOutput, StandardTypesKeepTheirOwnOperators) {
  const std::string s = "q\"";
  const int n = 5;
  std::ostringstream os;
  os << 'c' << ' ' << true << ' ' << 1e7 << ' ' << s << ' ' << std::string_view("v") << ' ' << "lit" << ' '
     << static_cast<const void*>(nullptr) << ' ' << n;
  std::ostringstream want;
  want << "c 1 1e+07 q\" v lit " << static_cast<const void*>(nullptr) << " 5";
  EXPECT_EQ(os.str(), want.str());
}

TEST(StreamOutput, TextBuilderKeepsItsOwnOperator) {
  base::TextBuilder b;
  b << U'x' << base::Text("yz");
  std::ostringstream os;
  os << b.toText();
  EXPECT_EQ(os.str(), "\"xyz\"");
}

}  // namespace streamtest
