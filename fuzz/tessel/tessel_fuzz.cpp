// A small expression-and-list grammar driven by arbitrary bytes: parsing never crashes and
// every error renders.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessel/tessel.hpp"

namespace {
using namespace tessel;
using B = base::ByteString;
using Op = std::function<long(long, long)>;

// Builds an evaluator whose operands are token lengths, not the numbers written: sums bind
// loosest, then `**`, then atoms, and fix lets lists and parentheses hold whole expressions again.
// On `12-3**45` the atoms give 2, 1 and 2, `**` gives 1 ^ 2 = 3, and the result is 2 - 3 = -1.
Tessel<B, Unit, long> grammar() {
  auto ws = skipMany(space<B>());
  auto lex = [ws](auto p) { return apLeft(p, ws); };
  auto number = lex(fmap([](std::u32string&& ds) { return static_cast<long>(ds.size()); }, many1(digit<B>())));
  auto name = lex(
      fmap([](std::u32string&& s) { return static_cast<long>(s.size()); }, apRight(letter<B>(), many(alphaNum<B>()))));
  auto addop = lex(parserPlus(replaceWith(Op([](long a, long b) { return a + b; }), char_<B>(U'+')),
                              replaceWith(Op([](long a, long b) { return a - b; }), char_<B>(U'-'))));
  auto powop = lex(replaceWith(Op([](long a, long b) { return a ^ b; }), try_(string<B>(U"**"))));
  // try_ backs out when a letter or digit follows, so `letter` is left to name and gives 5, while
  // `let` alone gives 0; kw must therefore stand before name in the choice.
  auto kw = lex(apRight(try_(apLeft(string<B>(U"let"), notFollowedBy(alphaNum<B>()))), parserReturn<B>(0L)));
  return fix<B, Unit, Identity, long>([=](const Tessel<B, Unit, long>& expr) {
    auto list = fmap([](std::vector<long>&& xs) { return static_cast<long>(xs.size()); },
                     between(lex(char_<B>(U'[')), lex(char_<B>(U']')), sepEndBy(expr, lex(char_<B>(U',')))));
    auto atom =
        label(choice({number, kw, name, list, between(lex(char_<B>(U'(')), lex(char_<B>(U')')), expr)}), U"atom");
    auto power = chainr1(atom, powop);
    return chainl1(power, addop);
  });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // lex skips spaces only after a token, so leading ones are skipped here.
  static const auto p = apLeft(apRight(skipMany(space<B>()), grammar()), eof<B>());
  const B input = B::pack(std::span<const std::uint8_t>(data, size));
  // Declared outside the try block so the result outlives it; the catch returns before the still
  // empty optional could be read.
  std::optional<decltype(parse(p, "fuzz", input))> parsed;
  try {
    parsed.emplace(parse(p, "fuzz", input));
  } catch (const base::ErrorCall& e) {
    // Nesting deeper than the stack holds is refused with this error, never a crash.
    if (std::string_view(e.what()).rfind("tessel.fix: input nested too deep for the stack (", 0) != 0) __builtin_trap();
    return 0;
  }
  auto& r = *parsed;
  if (r.isLeft()) {
    const std::string text = show(r.left());
    if (text.empty()) __builtin_trap();
  }
  return 0;
}
