/*
 * Drives byte parsers through the generic functor, applicative, monad and alternative functions of
 * base and compares each outcome with a line of text. Compile-time checks first establish that the
 * parser tags satisfy the matching concepts. The table then pairs parsers with inputs, and
 * describeRun parses, ends the input and renders the value or message with what is left
 * unconsumed.
 */
#include "attotessel/instances.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace attotessel;
using BS = base::ByteString;
using S = std::string;
using P = Parser<BS, S>;
using PF = ParserF<BS>;

static_assert(base::IsFunctor<PF> && base::IsApplicative<PF> && base::IsMonad<PF> && base::IsAlternative<PF>);
static_assert(base::IsMonad<ParserF<base::Text>> && base::IsAlternative<ParserF<base::Text>>);
// base::ap, base::alt and their like pick the instance through TagOf of an argument's type, so a
// parser type has to map back to this tag.
static_assert(std::is_same_v<base::TagOf<P>, PF>);

namespace {

P exactly(const char* s) {
  return attotessel::fmap([](const BS& b) { return S(b.view()); }, attotessel::string(BS(s)));
}
P digitText() {
  return attotessel::fmap([](const BS& b) { return S(b.view()); },
                          takeWhile1<BS>([](base::Word8 c) { return c >= '0' && c <= '9'; }));
}

// The empty chunk ends the input, so a parse still waiting for more settles as Done or Fail;
// std::get would throw on a Partial.
S describeRun(const P& p, const char* input) {
  auto r = feed(parse(p, BS(input)), BS());
  if (auto* d = std::get_if<Done<BS, S>>(&r)) return "Done " + d->result.force() + "|" + S(d->rest.view());
  const auto& f = std::get<Fail<BS, S>>(r);
  return "Fail " + f.message + "|" + S(f.rest.view());
}

}  // namespace

TEST(Instances, ThroughTheKernelsInterfaces) {
  using Fn = std::function<S(const S&)>;
  // The parsed value is itself a function, and it copies a because it is called after this lambda
  // has returned.
  const auto prepend = base::fmap([](const S& a) { return Fn([a](const S& b) { return a + b; }); }, digitText());
  // The second parser depends on the first value: 2x selects y, so it fails with x left and the
  // digit already consumed.
  const auto pick = [](const S& n) { return exactly(n == "1" ? "x" : "y"); };
  const struct {
    const char* name;
    P parser;
    const char* input;
    const char* expected;
  } cases[] = {
      {"fmap", base::fmap([](const S& s) { return s + "!"; }, digitText()), "12a", "Done 12!|a"},
      {"replaceWith", base::replaceWith(S("x"), digitText()), "1;", "Done x|;"},
      {"pure consumes nothing", base::pure<PF>(S("p")), "z", "Done p|z"},
      {"liftA2 in order", base::liftA2([](const S& a, const S& b) { return b + a; }, digitText(), exactly("+")), "1+2",
       "Done +1|2"},
      {"liftA2 fails as its right side",
       base::liftA2([](const S& a, const S&) { return a; }, digitText(), exactly("+")), "1-", "Fail string|-"},
      {"ap", base::ap(prepend, exactly("!")), "7!", "Done 7!|"},
      {"apRight", base::apRight(exactly("("), digitText()), "(5)", "Done 5|)"},
      {"apLeft", base::apLeft(digitText(), exactly(")")), "5)", "Done 5|"},
      {"bind on the value", base::bind(digitText(), pick), "1x", "Done x|"},
      {"bind on another value", base::bind(digitText(), pick), "2x", "Fail string|x"},
      {"then", base::then(exactly("a"), exactly("b")), "ab", "Done b|"},
      {"alt backtracks", base::alt(base::apRight(exactly("a"), exactly("b")), exactly("ac")), "ac", "Done ac|"},
      {"empty", base::empty<PF, S>(), "x", "Fail empty|x"},
      {"asum takes the first that matches", base::asum(std::vector<P>{exactly("b"), exactly("a")}), "ab", "Done a|b"},
  };
  for (const auto& c : cases) EXPECT_EQ(describeRun(c.parser, c.input), c.expected) << c.name;
}
