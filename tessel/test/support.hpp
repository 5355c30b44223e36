#pragma once
// Helpers shared by the suites: run a parser from a state and look at its full outcome.
#include <functional>
#include <string>

#include "base/utf8.hpp"
#include "tessel/tessel.hpp"

namespace tessel_test {

using namespace tessel;
using In = std::u32string_view;

template <class A>
struct Outcome {
  bool consumed = false;
  bool ok = false;
  std::optional<A> value;
  ParseError error;
  std::optional<State<In, Unit>> state;
};

template <class A>
Outcome<A> runOn(const Parser<A>& p, In input, SourcePos start = initialPos(U"")) {
  auto c = runTesselT(p, State<In, Unit>{input, std::move(start), unit});
  Outcome<A> o;
  o.consumed = c.isConsumed;
  if (auto* ok = std::get_if<0>(&c.reply)) {
    o.ok = true;
    o.value = ok->value;
    o.error = ok->error;
    o.state = ok->state;
  } else {
    o.error = std::get<1>(c.reply).error;
  }
  return o;
}

// The stored messages as "kind:text" joined by "|", kinds S U E M.
inline std::string msgs(const ParseError& e) {
  std::string out;
  for (const auto& m : e.rawMessages()) {
    if (!out.empty()) out += "|";
    out += "SUEM"[static_cast<int>(m.kind())];
    out += ":";
    out += base::toUtf8(m.text());
  }
  return out;
}

inline std::string at(const ParseError& e) {
  return std::to_string(e.pos().line()) + ":" + std::to_string(e.pos().column());
}

inline std::string u8(const std::u32string& s) { return base::toUtf8(s); }

inline Parser<char32_t> ch(char32_t c) { return char_(c); }

// Operators of the expression tests, which write themselves into the result: "-" before "a" gives
// "-a", "!" after it "a!".
inline Operator<In, Unit, Identity, std::string> prefix(char32_t c) {
  const std::string s(1, static_cast<char>(c));
  return Prefix<In, Unit, Identity, std::string>{
      replaceWith(std::function<std::string(std::string)>([s](std::string x) { return s + x; }), char_(c))};
}
inline Operator<In, Unit, Identity, std::string> postfix(char32_t c) {
  const std::string s(1, static_cast<char>(c));
  return Postfix<In, Unit, Identity, std::string>{
      replaceWith(std::function<std::string(std::string)>([s](std::string x) { return x + s; }), char_(c))};
}

// A whole outcome in one line: status, consumption, value, rest and position, error.
template <class A>
std::string describe(const Outcome<A>& o) {
  std::string r = o.ok ? "ok " : "error ";
  r += o.consumed ? "consumed " : "empty ";
  if (o.value) r += base::show(*o.value) + " ";
  if (o.state) r += "rest " + u8(std::u32string(o.state->stateInput)) + " " + show(o.state->statePos) + " ";
  return r + at(o.error) + " " + msgs(o.error);
}

}  // namespace tessel_test
