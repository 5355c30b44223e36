/*
 * Builds terminals and capability lookups on top of the terminfo calls in `detail`. A lookup
 * encodes its name once and keeps it in a closure; most closures ignore their Terminal argument
 * and query the library's current terminal, so that must already be selected when they run.
 * Parameterized strings become expanders that select their own terminal on each call, and padded
 * output wraps an expander's result with a count of affected lines.
 */
#include <cstdlib>
#include <iostream>
#include <string>

#include "base/show.hpp"
#include "rt/io_encoding.hpp"
#include "termcraft/base.hpp"

namespace termcraft {

Terminal setupTerm(const TermString& name) {
  detail::TermP p = detail::setupTerm(rt::encodeCString(name));
  if (!p) {
    std::string quoted;
    base::showStringLiteral(name, quoted);
    throw SetupTermError("Couldn't look up terminfo entry " + quoted);
  }
  return Terminal(std::move(p));
}

Terminal setupTermFromEnv() {
  const char* v = std::getenv("TERM");
  TermString name = v == nullptr ? TermString() : rt::decodeCString(v);
  // An unset TERM and an empty one both end up here.
  if (name.empty()) name = U"dumb";
  return setupTerm(name);
}

Capability<int> tiGetNum(const TermString& name) {
  return Capability<int>([n = rt::encodeCString(name)](const Terminal&) -> std::optional<int> {
    const int v = detail::tiGetNum(n);
    // The library reports an absent or non-numeric capability as a negative number; 0 is a real
    // value and is kept.
    if (v < 0) return std::nullopt;
    return v;
  });
}

Capability<bool> tiGetFlag(const TermString& name) {
  // An absent or non-boolean name gives false, not a failed lookup; tiGuardFlag gives nullopt
  // instead.
  return Capability<bool>(
      [n = rt::encodeCString(name)](const Terminal&) { return std::optional<bool>(detail::tiGetFlag(n) > 0); });
}

Capability<base::Unit> tiGuardFlag(const TermString& name) {
  return Capability<base::Unit>([n = rt::encodeCString(name)](const Terminal&) -> std::optional<base::Unit> {
    if (detail::tiGetFlag(n) > 0) return base::Unit{};
    return std::nullopt;
  });
}

Capability<TermString> detail::tiGetRawStr(const TermString& name) {
  return Capability<TermString>([n = rt::encodeCString(name)](const Terminal&) { return detail::tiGetStr(n, false); });
}

Capability<TermString> tiGetStr(const TermString& name) {
  return Capability<TermString>([n = rt::encodeCString(name)](const Terminal&) { return detail::tiGetStr(n, true); });
}

namespace {

/// The expander of a capability string, giving its raw text or the text read from it.
Capability<Expander> expanderOf(const TermString& cap, bool asText) {
  return Capability<Expander>(
      [enc = std::make_shared<const detail::ParamString>(rt::encodeCString(cap)), asText](const Terminal& t) {
        // The expansion is made against the terminal of the lookup, whenever it is applied. One
        // shared state keeps copies of the expander cheap.
        struct State {
          std::shared_ptr<const detail::ParamString> cap;
          Terminal terminal;
          bool asText;
        };
        return std::optional<Expander>(
            [s = std::make_shared<const State>(State{enc, t, asText})](const std::vector<std::int64_t>& ps) {
              long p[9] = {};
              // Missing parameters stay 0 and those past the ninth are dropped.
              for (std::size_t i = 0; i < ps.size() && i < 9; ++i) p[i] = static_cast<long>(ps[i]);
              // Must outlive the call below: it holds the library lock and restores the previous
              // terminal when destroyed.
              detail::CurrentTerminal current(s->terminal.handle());
              return detail::tparm(*s->cap, p, s->asText);
            });
      });
}

}  // namespace

Capability<Expander> detail::tParmRaw(const TermString& cap) { return expanderOf(cap, false); }
Capability<Expander> tParm(const TermString& cap) { return expanderOf(cap, true); }

Capability<std::function<TermOutput(const std::vector<std::int64_t>&, std::int64_t)>> tiGetOutput(
    const TermString& name) {
  using Out = std::function<TermOutput(const std::vector<std::int64_t>&, std::int64_t)>;
  // Raw text keeps an undecodable byte such as 0x9B as U+DC9B, which is written back as that one
  // byte; as U+009B it would become two bytes in UTF-8.
  return termcraft::bind(detail::tiGetRawStr(name), [](const TermString& raw) {
    return termcraft::fmap(
        [](const Expander& e) -> Out {
          return [e](const std::vector<std::int64_t>& ps, std::int64_t affected) {
            return TermOutput::item(TOCmd{affected, e(ps)});
          };
        },
        detail::tParmRaw(raw));
  });
}

void runTermOutput(const Terminal& t, const TermOutput& o) { hRunTermOutput(std::cout, t, o); }

}  // namespace termcraft
