/*
 * Decides whether a text is a URI or a relative reference by passing an index from rule to rule,
 * with no shared state. The two entry points at the end check the scheme, then run hierPart and
 * queryAndFragment, the latter starting where the former ended. A rule's success means only that a
 * prefix was read, so the final length test is what rejects leftover characters. Trying another
 * reading needs no undo, because the caller starts the next rule from its own index.
 */
#pragma once
// A constexpr recogniser with exactly the acceptance of the URI grammar's entry points, so that
// URI literals can be checked while the program is compiled. Each rule reports a success with
// its end, or a failure with or without consumed input, and combines them as the grammar's
// choices and `try` do; nothing recurses with the input's length.
#include <cstddef>
#include <string_view>

namespace locutor::static_check {

// Empty lets a caller try an alternative or end a repetition, while Consumed normally fails the
// whole; ipv6 and host drop the difference where they must go back.
enum class Res { Ok, Empty, Consumed };  // success, failure without / after consuming
struct R {
  Res res;
  // One past the last character read on success; after a failure no rule resumes from it.
  std::size_t end;
};
constexpr R ok(std::size_t e) { return {Res::Ok, e}; }
constexpr R efail(std::size_t i) { return {Res::Empty, i}; }
constexpr R cfail(std::size_t i) { return {Res::Consumed, i}; }

struct Text {
  std::u32string_view s;
  // Past the end this yields a value that no character class or delimiter matches, so rules can
  // look ahead, as pct does at i + 2, without testing the length.
  constexpr char32_t at(std::size_t i) const { return i < s.size() ? s[i] : char32_t(0xFFFFFFFF); }
};

constexpr bool hex(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F'); }
constexpr bool digit(char32_t c) { return c >= U'0' && c <= U'9'; }
constexpr bool alpha(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
constexpr bool unres(char32_t c) { return alpha(c) || digit(c) || c == U'-' || c == U'.' || c == U'_' || c == U'~'; }
constexpr bool subDelim(char32_t c) { return std::u32string_view(U"!$&'()*+,;=").find(c) != std::u32string_view::npos; }
constexpr bool schemeChar(char32_t c) { return alpha(c) || digit(c) || c == U'+' || c == U'-' || c == U'.'; }
constexpr bool in(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

constexpr R pct(const Text& t, std::size_t i) {
  if (t.at(i) != U'%') return efail(i);
  // The percent sign commits: "%4" is a consumed failure, so a repetition around it fails instead
  // of stopping before the sign.
  return hex(t.at(i + 1)) && hex(t.at(i + 2)) ? ok(i + 3) : cfail(i);
}
constexpr R compChar(const Text& t, std::size_t i, std::u32string_view extras) {
  const char32_t c = t.at(i);
  if (unres(c) || subDelim(c) || in(extras, c)) return ok(i + 1);
  return pct(t, i);
}
constexpr R nameChar(const Text& t, std::size_t i) {
  const char32_t c = t.at(i);
  if (unres(c) || subDelim(c)) return ok(i + 1);
  return pct(t, i);
}
// Zero or more components (extras given), stopping at the first empty failure.
constexpr R manyComp(const Text& t, std::size_t i, std::u32string_view extras) {
  for (;;) {
    R r = compChar(t, i, extras);
    if (r.res == Res::Consumed) return r;
    if (r.res == Res::Empty) return ok(i);
    i = r.end;
  }
}
constexpr R many1Comp(const Text& t, std::size_t i, std::u32string_view extras) {
  R r = compChar(t, i, extras);
  if (r.res != Res::Ok) return r;
  return manyComp(t, r.end, extras);
}
constexpr R pathAbempty(const Text& t, std::size_t i) {
  while (t.at(i) == U'/') {
    R r = manyComp(t, i + 1, U":@");
    if (r.res != Res::Ok) return r;
    i = r.end;
  }
  return ok(i);
}
constexpr R pathFrom(const Text& t, std::size_t i, std::u32string_view firstExtras) {
  R r = many1Comp(t, i, firstExtras);
  if (r.res != Res::Ok) return r;
  return pathAbempty(t, r.end);
}
constexpr R pathAbsolute(const Text& t, std::size_t i) {
  if (t.at(i) != U'/') return efail(i);
  R r = pathFrom(t, i + 1, U":@");
  // A lone "/" is a complete path. On "//" this stops after the first slash, so hierPart has to
  // look for an authority before trying this rule.
  if (r.res == Res::Empty) return ok(i + 1);
  return r;
}

constexpr R decOctet(const Text& t, std::size_t i) {
  // At most three digits are read, so v cannot exceed 999: "256" fails, "007" passes, and "1234"
  // stops after "123".
  std::size_t n = 0;
  int v = 0;
  while (n < 3 && digit(t.at(i + n))) v = v * 10 + static_cast<int>(t.at(i + n++) - U'0');
  if (n == 0) return efail(i);
  return v > 255 ? cfail(i + n) : ok(i + n);
}
constexpr R ipv4(const Text& t, std::size_t i) {
  R r = decOctet(t, i);
  if (r.res != Res::Ok) return r;
  for (int k = 0; k < 3; ++k) {
    if (t.at(r.end) != U'.') return cfail(r.end);
    r = decOctet(t, r.end + 1);
    if (r.res != Res::Ok) return cfail(r.end);
  }
  return nameChar(t, r.end).res == Res::Ok ? cfail(r.end) : ok(r.end);
}

constexpr R h16(const Text& t, std::size_t i) {
  std::size_t n = 0;
  while (n < 4 && hex(t.at(i + n))) ++n;
  return n == 0 ? efail(i) : ok(i + n);
}
constexpr R h16Colon(const Text& t, std::size_t i) {
  R h = h16(t, i);
  // The colon must not begin a "::", which is left for dcolon; in "1::2" this fails at "1" as if
  // nothing had been read.
  if (h.res != Res::Ok || t.at(h.end) != U':' || t.at(h.end + 1) == U':') return efail(i);
  return ok(h.end + 1);
}
constexpr R ls32(const Text& t, std::size_t i) {
  R a = h16Colon(t, i);
  if (a.res == Res::Ok) {
    R b = h16(t, a.end);
    if (b.res == Res::Ok) return b;
  }
  return ipv4(t, i);
}
constexpr R groups(const Text& t, std::size_t i, int n) {
  for (int k = 0; k < n; ++k) {
    R r = h16Colon(t, i);
    if (r.res != Res::Ok) return k == 0 ? efail(i) : cfail(i);
    i = r.end;
  }
  return ok(i);
}
// Reads up to n groups with their colons, then one more group without: with n = 1, "1:2::3" is
// read up to the "::". Reading nothing succeeds, which lets an address begin with "::".
constexpr R prefix(const Text& t, std::size_t i, int n) {
  std::size_t j = i;
  for (int k = 0; k < n; ++k) {
    R r = h16Colon(t, j);
    if (r.res != Res::Ok) break;
    j = r.end;
  }
  R h = h16(t, j);
  if (h.res == Res::Ok) return h;
  return j == i ? ok(i) : cfail(j);
}
constexpr R dcolon(const Text& t, std::size_t i) {
  if (t.at(i) != U':') return efail(i);
  return t.at(i + 1) == U':' ? ok(i + 2) : cfail(i);
}
// One of the nine forms, each all-or-nothing, the first that succeeds.
constexpr R ipv6(const Text& t, std::size_t i) {
  // Turns each failure into an empty one at the start, so a half-matched form never blocks the
  // next.
  auto then = [&](R r, auto next) -> R { return r.res == Res::Ok ? next(r.end) : efail(i); };
  auto form = [&](int pre, int after, int tail) -> R {
    // pre: -1 none, -2 "::" first, else the prefix bound; tail: 0 ls32, 1 h16, 2 nothing.
    R r = ok(i);
    if (pre >= 0) r = prefix(t, i, pre);
    if (pre != -1) r = then(r, [&](std::size_t j) { return dcolon(t, j); });
    r = then(r, [&](std::size_t j) { return groups(t, j, after); });
    if (tail == 0) return then(r, [&](std::size_t j) { return ls32(t, j); });
    if (tail == 1) return then(r, [&](std::size_t j) { return h16(t, j); });
    return r.res == Res::Ok ? r : efail(i);
  };
  const int forms[9][3] = {{-1, 6, 0}, {-2, 5, 0}, {0, 4, 0}, {1, 3, 0}, {2, 2, 0},
                           {3, 1, 0},  {4, 0, 0},  {5, 0, 1}, {6, 0, 2}};
  // Order matters, since the first success wins: on "::1" the last form would stop after "::", and
  // on "::1:2" the one before it would stop after "1".
  for (const auto& f : forms) {
    R r = form(f[0], f[1], f[2]);
    if (r.res == Res::Ok) return r;
  }
  return efail(i);
}
constexpr R ipv6addrz(const Text& t, std::size_t i) {
  R a = ipv6(t, i);
  if (a.res != Res::Ok) return a;
  const std::size_t z = a.end;
  if (t.at(z) == U'%' && t.at(z + 1) == U'2' && t.at(z + 2) == U'5') {
    std::size_t j = z + 3;
    bool any = false;
    for (;;) {
      if (unres(t.at(j))) {
        ++j;
      } else {
        R p = pct(t, j);
        if (p.res == Res::Consumed) return a;  // a broken escape drops the whole zone
        if (p.res == Res::Empty) break;
        j = p.end;
      }
      any = true;
    }
    // An empty zone is not taken: the result then ends before the percent sign, where host finds
    // no "]" and fails.
    if (any) return ok(j);
  }
  return a;
}
constexpr R ipvFuture(const Text& t, std::size_t i) {
  if (t.at(i) != U'v') return efail(i);
  if (!hex(t.at(i + 1)) || t.at(i + 2) != U'.') return cfail(i);
  std::size_t j = i + 3;
  while (unres(t.at(j)) || subDelim(t.at(j))) ++j;
  return j == i + 3 ? cfail(j) : ok(j);
}
constexpr R host(const Text& t, std::size_t i) {
  if (t.at(i) == U'[') {
    R r = ipv6addrz(t, i + 1);
    if (r.res != Res::Ok) r = ipvFuture(t, i + 1);
    if (r.res != Res::Ok || t.at(r.end) != U']') return cfail(i);
    return ok(r.end + 1);
  }
  if (R r = ipv4(t, i); r.res == Res::Ok) return r;
  std::size_t j = i;
  for (int k = 0; k < 255; ++k) {
    R r = nameChar(t, j);
    if (r.res == Res::Consumed) return r;
    if (r.res == Res::Empty) break;
    j = r.end;
  }
  return ok(j);
}
constexpr R authority(const Text& t, std::size_t i) {
  R u = manyComp(t, i, U";:&=+$,");
  // User information counts only if "@" follows. In "example.org:80" the scan also takes the colon
  // and port, finds no "@", and host starts again from i.
  if (u.res == Res::Ok && t.at(u.end) == U'@') i = u.end + 1;
  R h = host(t, i);
  if (h.res != Res::Ok) return h;
  std::size_t j = h.end;
  if (t.at(j) == U':') {
    ++j;
    while (digit(t.at(j))) ++j;
  }
  return ok(j);
}
constexpr R scheme(const Text& t, std::size_t i) {
  if (!alpha(t.at(i))) return efail(i);
  std::size_t j = i + 1;
  while (schemeChar(t.at(j))) ++j;
  // The end lies after the colon, so the next rule starts directly on what follows the scheme.
  return t.at(j) == U':' ? ok(j + 1) : cfail(j);
}
constexpr R hierPart(const Text& t, std::size_t i, bool relative) {
  if (t.at(i) == U'/' && t.at(i + 1) == U'/') {
    R a = authority(t, i + 2);
    if (a.res != Res::Ok) return cfail(a.end);
    return pathAbempty(t, a.end);
  }
  R p = pathAbsolute(t, i);
  if (p.res != Res::Empty) return p;
  // A relative path may not have a colon in its first segment: "1:2" stops at the colon and is
  // refused by the length test, while "./1:2" passes.
  p = relative ? pathFrom(t, i, U"@") : pathFrom(t, i, U":@");
  if (p.res != Res::Empty) return p;
  return ok(i);
}
constexpr R queryAndFragment(const Text& t, std::size_t i, bool fragment) {
  if (t.at(i) == U'?') {
    R q = manyComp(t, i + 1, U":@/?");
    if (q.res != Res::Ok) return q;
    i = q.end;
  }
  if (fragment && t.at(i) == U'#') return manyComp(t, i + 1, U":@/?");
  return ok(i);
}

constexpr bool whole(std::u32string_view s, R r) { return r.res == Res::Ok && r.end == s.size(); }

// The acceptance of parseURI.
constexpr bool isURI(std::u32string_view s) {
  const Text t{s};
  R r = scheme(t, 0);
  if (r.res != Res::Ok) return false;
  r = hierPart(t, r.end, false);
  if (r.res != Res::Ok) return false;
  return whole(s, queryAndFragment(t, r.end, true));
}
// The acceptance of parseRelativeReference.
constexpr bool isRelativeReference(std::u32string_view s) {
  const Text t{s};
  // Only a complete scheme with its colon refuses the text; "abc" fails that rule and is then read
  // from index 0 as a path.
  if (scheme(t, 0).res == Res::Ok) return false;
  R r = hierPart(t, 0, true);
  if (r.res != Res::Ok) return false;
  return whole(s, queryAndFragment(t, r.end, true));
}

}  // namespace locutor::static_check
