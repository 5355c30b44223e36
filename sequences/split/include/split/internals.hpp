#pragma once
// Splitting lists: a delimiter cuts the input into a list of chunks, six fixed steps shape that
// list under the splitter's policies, and each remaining chunk's elements make one piece. Every
// stage is lazy with at most one chunk of look-ahead, so endless inputs split on demand.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/export.hpp"
#include "base/lazy.hpp"
#include "base/lazy_list.hpp"
#include "base/show.hpp"
#include "split/detail/core.hpp"

namespace split {

template <class T>
using List = base::LazyList<T>;

/// A run of element predicates: matches where each accepts the next element in turn. No
/// predicates match everywhere, covering nothing.
template <class T>
struct Delimiter {
  std::vector<std::function<bool(const T&)>> predicates;
};

/// The elements matched by a delimiter (or a condensed run of them).
template <class T>
struct Delim {
  List<T> elems;
  friend bool operator==(const Delim&, const Delim&) = default;
};
/// The elements of a field between delimiters.
template <class T>
struct Text {
  List<T> elems;
  friend bool operator==(const Text&, const Text&) = default;
};
/// A tagged run of elements: one of the two constructors. (A wrapper rather than the bare
/// variant, whose unconstrained ordering a list of chunks would otherwise try to use.)
template <class T>
struct Chunk {
  std::variant<Delim<T>, Text<T>> value;
  Chunk(Delim<T> d) : value(std::move(d)) {}
  Chunk(Text<T> t) : value(std::move(t)) {}
  friend bool operator==(const Chunk&, const Chunk&) = default;
};

/// Its elements, whichever the constructor.
template <class T>
const List<T>& fromElem(const Chunk<T>& c) {
  return std::visit([](const auto& x) -> const List<T>& { return x.elems; }, c.value);
}
template <class T>
bool isDelim(const Chunk<T>& c) {
  return c.value.index() == 0;
}
template <class T>
bool isText(const Chunk<T>& c) {
  return c.value.index() == 1;
}

/// The splitting strategy.
template <class T>
struct Splitter {
  Delimiter<T> delimiter;
  DelimPolicy delimPolicy;
  CondensePolicy condensePolicy;
  EndPolicy initBlankPolicy;
  EndPolicy finalBlankPolicy;
};

/// Never matches, keeps everything: the whole input is one piece.
template <class T>
Splitter<T> defaultSplitter() {
  return {Delimiter<T>{{[](const T&) { return false; }}}, DelimPolicy::Keep, CondensePolicy::KeepBlankFields,
          EndPolicy::KeepBlank, EndPolicy::KeepBlank};
}

/// What follows a match, left unevaluated until walked.
template <class T>
using Rest = typename List<T>::LazyTail;

/// A match at the very start: (matched elements, the elements after them). Looks at no
/// element beyond the match.
template <class T>
std::optional<std::pair<List<T>, Rest<T>>> matchDelim(const Delimiter<T>& d, const List<T>& xs) {
  std::vector<T> matched;
  Rest<T> rest = Rest<T>::ready(xs);
  for (const auto& p : d.predicates) {
    const List<T>& cur = rest.force();
    if (cur.isNil() || !p(cur.head())) return std::nullopt;
    matched.push_back(cur.head());
    rest = Rest<T>(cur.tailLazy());
  }
  return std::pair{List<T>::fromVector(std::move(matched)), std::move(rest)};
}

namespace detail {

/// One step of the search for the leftmost match: an element that precedes it, or the end of
/// the search (the match, or none). Both halves of breakDelim walk the one chain.
template <class T>
struct SearchStep {
  std::optional<T> before;
  std::optional<std::pair<List<T>, Rest<T>>> match;
};

template <class T>
List<SearchStep<T>> search(std::shared_ptr<const Delimiter<T>> d, const List<T>& xs) {
  using S = List<SearchStep<T>>;
  if (d->predicates.empty()) return S::singleton({std::nullopt, std::pair{List<T>(), Rest<T>::ready(xs)}});
  if (xs.isNil()) return S::singleton({});
  if (auto m = matchDelim(*d, xs)) return S::singleton({std::nullopt, std::move(m)});
  return S::cons({xs.head(), std::nullopt}, typename S::LazyTail([d, xs] { return search<T>(d, xs.tail()); }));
}

template <class T>
List<T> beforeOf(const List<SearchStep<T>>& chain) {
  return chain.takeWhile([](const SearchStep<T>& s) { return s.before.has_value(); }).map([](const SearchStep<T>& s) {
    return *s.before;
  });
}

template <class T>
const SearchStep<T>& endOf(const List<SearchStep<T>>& chain) {
  const List<SearchStep<T>>* p = &chain;
  while (p->head().before) p = &p->tail();
  return p->head();
}

}  // namespace detail

/// The elements before the leftmost match, and that match (matched elements, what follows),
/// found by one shared search as the consumer walks.
template <class T>
struct Break {
  List<T> before;
  base::Lazy<std::optional<std::pair<List<T>, Rest<T>>>> match;
};

template <class T>
Break<T> breakDelim(const Delimiter<T>& d, const List<T>& xs) {
  auto chain = detail::search<T>(std::make_shared<const Delimiter<T>>(d), xs);
  return {detail::beforeOf(chain),
          base::Lazy<std::optional<std::pair<List<T>, Rest<T>>>>([chain] { return detail::endOf(chain).match; })};
}

namespace detail {

template <class T>
using Chunks = List<Chunk<T>>;
template <class T>
using ChunksTail = typename Chunks<T>::LazyTail;

template <class T>
Chunks<T> cutFrom(std::shared_ptr<const Delimiter<T>> d, const List<T>& xs);

template <class T>
Chunks<T> afterMatch(std::shared_ptr<const Delimiter<T>> d, const SearchStep<T>& end) {
  if (!end.match) return {};
  const auto& [m, rest] = *end.match;
  if (m.isNil()) {  // a match of no elements: the next element is a field by itself
    const List<T>& r = rest.force();
    return Chunks<T>::cons(Delim<T>{}, Chunks<T>::cons(Text<T>{List<T>::singleton(r.head())},
                                                       ChunksTail<T>([d, r] { return cutFrom<T>(d, r.tail()); })));
  }
  return Chunks<T>::cons(Delim<T>{m}, ChunksTail<T>([d, rest = rest] { return cutFrom<T>(d, rest.force()); }));
}

template <class T>
Chunks<T> cutFrom(std::shared_ptr<const Delimiter<T>> d, const List<T>& xs) {
  if (xs.isNil()) return {};
  List<SearchStep<T>> chain = search<T>(d, xs);
  if (!chain.head().before) return afterMatch<T>(d, chain.head());
  return Chunks<T>::cons(Text<T>{beforeOf(chain)},
                         ChunksTail<T>([d, chain] { return afterMatch<T>(d, endOf(chain)); }));
}

template <class T>
ChunksTail<T> later(std::function<Chunks<T>()> f) {
  return ChunksTail<T>(std::move(f));
}

template <class T>
Chunk<T> blank() {
  return Chunk<T>(Text<T>{});
}

template <class T>
bool isBlank(const Chunk<T>& c) {
  return isText(c) && fromElem(c).isNil();
}

// The elements of the run of Delim chunks that starts l, joined as they are walked.
template <class T>
List<T> runElems(const Chunks<T>& l) {
  return fromElem(l.head()).append(typename List<T>::LazyTail([t = l.tailLazy()] {
    const Chunks<T>& r = t.force();
    return !r.isNil() && isDelim(r.head()) ? runElems(r) : List<T>();
  }));
}

template <class T>
Chunks<T> condenseRuns(const Chunks<T>& l) {
  if (l.isNil()) return {};
  if (isText(l.head()))
    return Chunks<T>::cons(l.head(), later<T>([t = l.tailLazy()] { return condenseRuns(t.force()); }));
  return Chunks<T>::cons(Delim<T>{runElems(l)}, later<T>([l] {
                           return condenseRuns(l.dropWhile([](const Chunk<T>& c) { return isDelim(c); }));
                         }));
}

template <class T>
Chunks<T> blanksBetween(CondensePolicy p, const Chunks<T>& l) {
  if (l.isNil()) return {};
  const Chunk<T>& c = l.head();
  if (isText(c)) return Chunks<T>::cons(c, later<T>([p, t = l.tailLazy()] { return blanksBetween(p, t.force()); }));
  return Chunks<T>::cons(c, later<T>([p, t = l.tailLazy()] {
                           const Chunks<T>& next = t.force();
                           if (next.isNil()) return Chunks<T>::singleton(blank<T>());
                           if (isDelim(next.head()) && p != CondensePolicy::DropBlankFields)
                             return Chunks<T>::cons(blank<T>(), blanksBetween(p, next));
                           return blanksBetween(p, next);
                         }));
}

template <class T>
Chunks<T> mergeLeftFrom(const Chunks<T>& l) {
  if (l.isNil()) return {};
  const Chunk<T>& c = l.head();
  if (isDelim(c)) {
    const Chunks<T>& next = l.tail();
    if (!next.isNil() && isText(next.head()))
      return Chunks<T>::cons(Text<T>{fromElem(c).append(fromElem(next.head()))},
                             later<T>([t = next.tailLazy()] { return mergeLeftFrom(t.force()); }));
  }
  return Chunks<T>::cons(c, later<T>([t = l.tailLazy()] { return mergeLeftFrom(t.force()); }));
}

template <class T>
Chunks<T> mergeRightFrom(const Chunks<T>& l) {
  if (l.isNil()) return {};
  const Chunk<T>& c = l.head();
  auto t = l.tailLazy();
  if (isDelim(c)) return Chunks<T>::cons(c, later<T>([t] { return mergeRightFrom(t.force()); }));
  List<T> elems = fromElem(c).append(typename List<T>::LazyTail([t] {
    const Chunks<T>& r = t.force();
    return !r.isNil() && isDelim(r.head()) ? fromElem(r.head()) : List<T>();
  }));
  return Chunks<T>::cons(Text<T>{std::move(elems)}, later<T>([t] {
                           const Chunks<T>& r = t.force();
                           return !r.isNil() && isDelim(r.head()) ? mergeRightFrom(r.tail()) : mergeRightFrom(r);
                         }));
}

template <class T>
Chunks<T> dropFinalFrom(const Chunks<T>& l) {
  if (l.isNil()) return {};
  const Chunk<T>& c = l.head();
  if (isBlank(c) && l.tail().isNil()) return {};
  return Chunks<T>::cons(c, later<T>([t = l.tailLazy()] { return dropFinalFrom(t.force()); }));
}

}  // namespace detail

/// The delimiter's matches and the fields between them, as chunks.
template <class T>
List<Chunk<T>> splitInternal(const Delimiter<T>& d, const List<T>& xs) {
  return detail::cutFrom<T>(std::make_shared<const Delimiter<T>>(d), xs);
}

/// Under Condense, each run of adjacent Delim chunks becomes one.
template <class T>
List<Chunk<T>> doCondense(CondensePolicy p, const List<Chunk<T>>& l) {
  return p == CondensePolicy::Condense ? detail::condenseRuns(l) : l;
}

/// Blank fields between adjacent delimiters (as the policy says) and after a final one.
template <class T>
List<Chunk<T>> insertBlanksPrime(CondensePolicy p, const List<Chunk<T>>& l) {
  return detail::blanksBetween(p, l);
}

/// A blank field for an empty list, before a leading delimiter, then insertBlanksPrime.
template <class T>
List<Chunk<T>> insertBlanks(CondensePolicy p, const List<Chunk<T>>& l) {
  using C = List<Chunk<T>>;
  if (l.isNil()) return C::singleton(detail::blank<T>());
  if (isDelim(l.head()))
    return C::cons(detail::blank<T>(), detail::later<T>([p, l] { return insertBlanksPrime(p, l); }));
  return insertBlanksPrime(p, l);
}

/// Under Drop, the delimiters go.
template <class T>
List<Chunk<T>> doDrop(DelimPolicy p, const List<Chunk<T>>& l) {
  return p == DelimPolicy::Drop ? l.filter([](const Chunk<T>& c) { return isText(c); }) : l;
}

/// Each delimiter joined to the field after it.
template <class T>
List<Chunk<T>> mergeLeft(const List<Chunk<T>>& l) {
  return detail::mergeLeftFrom(l);
}

/// Each delimiter joined to the field before it.
template <class T>
List<Chunk<T>> mergeRight(const List<Chunk<T>>& l) {
  return detail::mergeRightFrom(l);
}

/// KeepLeft merges left, KeepRight merges right; the others leave the list.
template <class T>
List<Chunk<T>> doMerge(DelimPolicy p, const List<Chunk<T>>& l) {
  if (p == DelimPolicy::KeepLeft) return mergeLeft(l);
  if (p == DelimPolicy::KeepRight) return mergeRight(l);
  return l;
}

/// Under DropBlank, a blank first field goes.
template <class T>
List<Chunk<T>> dropInitial(EndPolicy p, const List<Chunk<T>>& l) {
  if (p == EndPolicy::DropBlank && !l.isNil() && detail::isBlank(l.head())) return l.tail();
  return l;
}

/// Under DropBlank, a blank last field goes.
template <class T>
List<Chunk<T>> dropFinal(EndPolicy p, const List<Chunk<T>>& l) {
  return p == EndPolicy::DropBlank ? detail::dropFinalFrom(l) : l;
}

/// The six shaping steps, in their fixed order.
template <class T>
List<Chunk<T>> postProcess(const Splitter<T>& s, const List<Chunk<T>>& l) {
  return dropFinal(
      s.finalBlankPolicy,
      dropInitial(s.initBlankPolicy,
                  doMerge(s.delimPolicy,
                          doDrop(s.delimPolicy, insertBlanks(s.condensePolicy, doCondense(s.condensePolicy, l))))));
}

/// The pieces of xs under s.
template <class T>
List<List<T>> split(const Splitter<T>& s, const List<T>& xs) {
  return postProcess(s, splitInternal(s.delimiter, xs)).map([](const Chunk<T>& c) { return fromElem(c); });
}

/// s over elements of type U, each seen through f (from U to T).
template <class U, class F, class T>
Splitter<U> mapSplitter(F f, const Splitter<T>& s) {
  auto fp = std::make_shared<F>(std::move(f));
  Delimiter<U> d;
  for (const auto& p : s.delimiter.predicates) d.predicates.push_back([fp, p](const U& x) { return p((*fp)(x)); });
  return {std::move(d), s.delimPolicy, s.condensePolicy, s.initBlankPolicy, s.finalBlankPolicy};
}

// ---------------------------------------------------------------------------
// Ready-made splitters, modifiers and shortcuts

namespace detail {
template <class T>
Delimiter<T> onList(const List<T>& xs) {
  Delimiter<T> d;
  for (const T& e : xs) d.predicates.push_back([e](const T& x) { return e == x; });
  return d;
}
template <class T>
Delimiter<T> anyOf(const List<T>& xs) {
  return {{[v = xs.toVector()](const T& x) {
    for (const T& e : v)
      if (x == e) return true;
    return false;
  }}};
}
template <class T>
Splitter<T> with(Delimiter<T> d, DelimPolicy dp = DelimPolicy::Keep, EndPolicy init = EndPolicy::KeepBlank,
                 EndPolicy fin = EndPolicy::KeepBlank) {
  return {std::move(d), dp, CondensePolicy::KeepBlankFields, init, fin};
}
}  // namespace detail

/// Splits at any one of the elements.
template <class T>
Splitter<T> oneOf(const List<T>& elts) {
  return detail::with(detail::anyOf(elts));
}
/// Splits at each occurrence of the whole list.
template <class T>
Splitter<T> onSublist(const List<T>& sub) {
  return detail::with(detail::onList(sub));
}
/// Splits at the elements that satisfy p.
template <class T, class P>
Splitter<T> whenElt(P p) {
  return detail::with(Delimiter<T>{{std::function<bool(const T&)>(std::move(p))}});
}
/// Each occurrence of the list starts a piece.
template <class T>
Splitter<T> startsWith(const List<T>& sub) {
  return detail::with(detail::onList(sub), DelimPolicy::KeepLeft, EndPolicy::DropBlank);
}
/// Each of the elements starts a piece.
template <class T>
Splitter<T> startsWithOneOf(const List<T>& elts) {
  return detail::with(detail::anyOf(elts), DelimPolicy::KeepLeft, EndPolicy::DropBlank);
}
/// Each occurrence of the list ends a piece.
template <class T>
Splitter<T> endsWith(const List<T>& sub) {
  return detail::with(detail::onList(sub), DelimPolicy::KeepRight, EndPolicy::KeepBlank, EndPolicy::DropBlank);
}
/// Each of the elements ends a piece.
template <class T>
Splitter<T> endsWithOneOf(const List<T>& elts) {
  return detail::with(detail::anyOf(elts), DelimPolicy::KeepRight, EndPolicy::KeepBlank, EndPolicy::DropBlank);
}

/// Delimiters leave the result.
template <class T>
Splitter<T> dropDelims(Splitter<T> s) {
  s.delimPolicy = DelimPolicy::Drop;
  return s;
}
/// Delimiters join the field after them.
template <class T>
Splitter<T> keepDelimsL(Splitter<T> s) {
  s.delimPolicy = DelimPolicy::KeepLeft;
  return s;
}
/// Delimiters join the field before them.
template <class T>
Splitter<T> keepDelimsR(Splitter<T> s) {
  s.delimPolicy = DelimPolicy::KeepRight;
  return s;
}
/// Runs of adjacent delimiters become one.
template <class T>
Splitter<T> condense(Splitter<T> s) {
  s.condensePolicy = CondensePolicy::Condense;
  return s;
}
/// No blank first piece.
template <class T>
Splitter<T> dropInitBlank(Splitter<T> s) {
  s.initBlankPolicy = EndPolicy::DropBlank;
  return s;
}
/// No blank last piece.
template <class T>
Splitter<T> dropFinalBlank(Splitter<T> s) {
  s.finalBlankPolicy = EndPolicy::DropBlank;
  return s;
}
/// No blank piece between adjacent delimiters.
template <class T>
Splitter<T> dropInnerBlanks(Splitter<T> s) {
  s.condensePolicy = CondensePolicy::DropBlankFields;
  return s;
}
/// No blank pieces at all.
template <class T>
Splitter<T> dropBlanks(Splitter<T> s) {
  s.condensePolicy = CondensePolicy::Condense;
  s.initBlankPolicy = EndPolicy::DropBlank;
  s.finalBlankPolicy = EndPolicy::DropBlank;
  return s;
}

namespace detail {

// splitOn's own road, the same pieces as the general one: a field's elements are gathered as
// the input is walked and made into cells a block at a time, and nothing but the position after
// the delimiter is kept for the next field, so that pieces consumed and dropped leave nothing
// behind. A field longer than a run is handed out a run at a time, so endless fields stream, and
// one whose input is still to be produced an element at a time, as it is asked for.
inline constexpr std::size_t kFieldRun = 4096;

/// The delimiter of splitOn's road: a few plain elements are held in place, so that the closure
/// of every field copies them without touching a shared count; others are shared.
template <class T>
struct Needle {
  static constexpr bool kInPlace = std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>;
  static constexpr std::size_t kMax = kInPlace ? 4 : 0;
  std::shared_ptr<const std::vector<T>> shared;
  std::conditional_t<kInPlace, std::array<T, 4>, std::array<char, 1>> own{};
  std::size_t n = 0;

  explicit Needle(std::vector<T> v) : n(v.size()) {
    if constexpr (kInPlace) {
      if (v.size() <= kMax) {
        std::copy(v.begin(), v.end(), own.begin());
        return;
      }
    }
    shared = std::make_shared<const std::vector<T>>(std::move(v));
  }
  const T* data() const noexcept {
    if constexpr (kInPlace) {
      if (!shared) return own.data();
    }
    return shared->data();
  }
};

/// What follows a field once its end is found: the last cell of its delimiter, or none at the
/// end of the input.
template <class T>
struct FieldEnd {
  bool found = false;
  std::optional<List<T>> last;
};

enum class MatchAt { No, Yes, Unknown };

// Whether sub (not empty) matches at xs, looking at no element beyond the match; on a match,
// `last` is the match's last cell, whose rest is not yet evaluated. Looking `ahead` (for an
// element nobody has asked for yet) reads only cells at hand, and is Unknown where it would have
// to compute one.
template <class T>
MatchAt matchesAt(const Needle<T>& needle, const List<T>& xs, std::optional<List<T>>& last, bool ahead) {
  const T* sub = needle.data();
  const List<T>* p = &xs;
  for (std::size_t k = 0;;) {
    if (p->isNil() || !(p->head() == sub[k])) return MatchAt::No;
    if (++k == needle.n) {
      last.emplace(*p);
      return MatchAt::Yes;
    }
    if (ahead && !p->tailReady()) return MatchAt::Unknown;
    p = &p->tail();
  }
}

// The field at xs. Its elements are read in place (the input is held meanwhile) and copied once,
// into the piece's cells. Only its first element is read on demand: the walk goes on while the
// input is at hand and hands out what it has, the rest of the field left to the rest of its walk
// (in `end`), where the next cell would have to be computed, and after a run. So a producer is
// asked for no element before a consumer needs it, and an input that is all at hand is walked
// in runs.
template <class T>
List<T> fieldFrom(const Needle<T>& sub, const List<T>& xs, FieldEnd<T>& end, std::shared_ptr<FieldEnd<T>>& shared) {
  constexpr std::size_t kInPlace = 64;
  const T* inPlace[kInPlace];
  std::vector<const T*> more;
  std::size_t n = 0;
  const auto at = [&](std::size_t i) -> const T& { return i < kInPlace ? *inPlace[i] : *more[i - kInPlace]; };
  const auto handOut = [&](typename List<T>::LazyTail rest) { return List<T>::fromFunction(n, at, std::move(rest)); };
  const auto sharedEnd = [&] {
    if (!shared) shared = std::make_shared<FieldEnd<T>>();
    return shared;
  };
  const List<T>* p = &xs;
  for (;;) {
    const MatchAt m = p->isNil() ? MatchAt::Yes : matchesAt(sub, *p, end.last, n > 0);
    if (m == MatchAt::Yes) {
      end.found = true;
      if (n >= List<T>::blockCells() / 2 && n > 1) return handOut(List<T>::LazyTail::ready({}));
      // A short field takes a cell an allocation either way: made here, without the end's Lazy.
      List<T> piece;
      for (std::size_t i = n; i > 0; --i) piece = List<T>::cons(at(i - 1), std::move(piece));
      return piece;
    }
    if (m == MatchAt::Unknown || n == kFieldRun)
      return handOut(typename List<T>::LazyTail([sub, from = *p, shared = sharedEnd()] {
        std::shared_ptr<FieldEnd<T>> same = shared;
        return fieldFrom<T>(sub, from, *same, same);
      }));
    if (n < kInPlace)
      inPlace[n] = &p->head();
    else
      more.push_back(&p->head());
    ++n;
    if (!p->tailReady())
      return handOut(typename List<T>::LazyTail([sub, before = *p, shared = sharedEnd()] {
        std::shared_ptr<FieldEnd<T>> same = shared;
        return fieldFrom<T>(sub, before.tail(), *same, same);
      }));
    p = &p->tail();
  }
}

template <class T>
List<List<T>> fieldsFrom(const Needle<T>& sub, const List<T>& xs) {
  using P = List<List<T>>;
  FieldEnd<T> end;
  std::shared_ptr<FieldEnd<T>> shared;
  List<T> piece = fieldFrom<T>(sub, xs, end, shared);
  if (end.found) {
    if (!end.last) return P::singleton(std::move(piece));
    return P::cons(std::move(piece), [sub, last = std::move(*end.last)] { return fieldsFrom<T>(sub, last.tail()); });
  }
  // A field handed out in parts: its end is found by walking it.
  return P::cons(piece, [sub, piece, shared] {
    for (const List<T>* q = &piece; !q->isNil();) q = &q->tail();
    return shared->last ? fieldsFrom<T>(sub, shared->last->tail()) : P();
  });
}

}  // namespace detail

/// The fields between occurrences of sub: n delimiters give n + 1 pieces.
template <class T>
List<List<T>> splitOn(const List<T>& sub, const List<T>& xs) {
  if (sub.isNil()) return split(dropDelims(onSublist(sub)), xs);
  return detail::fieldsFrom<T>(detail::Needle<T>(sub.toVector()), xs);
}
template <class T>
List<List<T>> sepBy(const List<T>& sub, const List<T>& xs) {
  return splitOn(sub, xs);
}
template <class T>
List<List<T>> unintercalate(const List<T>& sub, const List<T>& xs) {
  return splitOn(sub, xs);
}
/// splitOn over contiguous elements, all at hand: the same pieces as views into xs, found with
/// one forward search and no lazy cells.
template <class T>
std::vector<std::span<const T>> splitOn(std::span<const T> sub, std::span<const T> xs) {
  std::vector<std::span<const T>> out;
  if (sub.empty()) {
    out.push_back(xs.first(0));
    for (std::size_t i = 0; i < xs.size(); ++i) out.push_back(xs.subspan(i, 1));
    return out;
  }
  if constexpr (sizeof(T) == 1 && std::is_integral_v<T>) {
    // Bytes: found 64 positions at a time, the fields counted first and placed in one go.
    const std::string_view hay(reinterpret_cast<const char*>(xs.data()), xs.size());
    const std::string_view needle(reinterpret_cast<const char*>(sub.data()), sub.size());
    out.reserve(detail::countBytes(hay, needle) + 1);
    detail::appendFields(hay, needle, out, xs.data());
    return out;
  } else {
    auto from = xs.begin();
    for (;;) {
      auto hit =
          sub.size() == 1 ? std::find(from, xs.end(), sub[0]) : std::search(from, xs.end(), sub.begin(), sub.end());
      out.emplace_back(from, hit);
      if (hit == xs.end()) return out;
      from = hit + static_cast<std::ptrdiff_t>(sub.size());
    }
  }
}

/// The fields between any of the elements.
template <class T>
List<List<T>> splitOneOf(const List<T>& elts, const List<T>& xs) {
  return split(dropDelims(oneOf(elts)), xs);
}
template <class T>
List<List<T>> sepByOneOf(const List<T>& elts, const List<T>& xs) {
  return splitOneOf(elts, xs);
}
/// The fields between the elements that satisfy p.
template <class P, class T>
List<List<T>> splitWhen(P p, const List<T>& xs) {
  return split(dropDelims(whenElt<T>(std::move(p))), xs);
}
/// The fields, each ended by an occurrence of sub.
template <class T>
List<List<T>> endBy(const List<T>& sub, const List<T>& xs) {
  return split(dropFinalBlank(dropDelims(onSublist(sub))), xs);
}
/// The fields, each ended by any of the elements.
template <class T>
List<List<T>> endByOneOf(const List<T>& elts, const List<T>& xs) {
  return split(dropFinalBlank(dropDelims(oneOf(elts))), xs);
}
/// The non-blank runs between elements that satisfy p.
template <class P, class T>
List<List<T>> wordsBy(P p, const List<T>& xs) {
  return split(dropBlanks(dropDelims(whenElt<T>(std::move(p)))), xs);
}
/// The lines ended by elements that satisfy p.
template <class P, class T>
List<List<T>> linesBy(P p, const List<T>& xs) {
  return split(dropFinalBlank(dropDelims(whenElt<T>(std::move(p)))), xs);
}

// ---------------------------------------------------------------------------
// Cutting by counts

/// g applied to the list's own prepend and empty list.
template <class T, class G>
List<T> build(G g) {
  return g([](T x, List<T> xs) { return List<T>::cons(std::move(x), std::move(xs)); }, List<T>());
}

namespace detail {
template <class T>
List<List<T>> chunksFrom(std::int64_t i, const List<T>& xs) {
  using P = List<List<T>>;
  if (xs.isNil()) return {};
  std::size_t n = i > 0 ? std::size_t(i) : 0;
  return P::cons(xs.take(n), typename P::LazyTail([i, n, xs] { return chunksFrom(i, xs.drop(n)); }));
}

template <class T, class I>
List<List<T>> placesFrom(const List<I>& counts, const List<T>& xs, bool blanks) {
  using P = List<List<T>>;
  if (counts.isNil() || (!blanks && xs.isNil())) return {};
  std::size_t n = counts.head() > 0 ? std::size_t(counts.head()) : 0;
  return P::cons(xs.take(n), typename P::LazyTail([c = counts.tailLazy(), n, xs, blanks] {
                   return placesFrom(c.force(), xs.drop(n), blanks);
                 }));
}

template <class R, class T, class F>
List<R> chopFrom(std::shared_ptr<F> f, const List<T>& xs) {
  if (xs.isNil()) return {};
  auto step = (*f)(xs);
  return List<R>::cons(std::move(step.first),
                       typename List<R>::LazyTail([f, rest = std::move(step.second)] { return chopFrom<R>(f, rest); }));
}
}  // namespace detail

/// Pieces of i elements (the last may be shorter); for i <= 0 and a non-empty list, empty
/// pieces without end.
template <class T>
List<List<T>> chunksOf(std::int64_t i, const List<T>& xs) {
  return detail::chunksFrom(i, xs);
}
template <class T>
List<List<T>> chunk(std::int64_t i, const List<T>& xs) {
  return chunksOf(i, xs);
}
template <class T>
List<List<T>> splitEvery(std::int64_t i, const List<T>& xs) {
  return chunksOf(i, xs);
}

/// Pieces of the given lengths, until the counts or the elements run out.
template <class I, class T>
List<List<T>> splitPlaces(const List<I>& counts, const List<T>& xs) {
  return detail::placesFrom(counts, xs, false);
}

/// Pieces of the given lengths, one for every count (empty once the elements run out).
template <class I, class T>
List<List<T>> splitPlacesBlanks(const List<I>& counts, const List<T>& xs) {
  return detail::placesFrom(counts, xs, true);
}

/// f takes (result, leftover) off the front until nothing is left; f returns a std::pair.
template <class F, class T>
auto chop(F f, const List<T>& xs) {
  using R = std::decay_t<decltype(std::declval<std::invoke_result_t<F&, const List<T>&>>().first)>;
  return detail::chopFrom<R>(std::make_shared<F>(std::move(f)), xs);
}

/// The windows of exactly n elements starting every m elements. A negative size gives no
/// window without looking at the input, so an endless input cannot make it search forever.
template <class T>
List<List<T>> divvy(std::int64_t n, std::int64_t m, const List<T>& xs) {
  if (n < 0) return {};
  std::size_t size = std::size_t(n);
  std::size_t step = m > 0 ? std::size_t(m) : 0;
  auto candidates = chop([size, step](const List<T>& l) { return std::pair{l.take(size), l.drop(step)}; }, xs);
  return candidates.filter([size](const List<T>& w) { return w.take(size).length() == size; });
}

// The engine over code points is compiled into the library once, so that a program splitting
// lists of characters compiles a call rather than the engine.
#define SPLIT_DETAIL_ENGINE(PREFIX, T)                                                       \
  PREFIX template FAMILY_EXPORT List<List<T>> split<T>(const Splitter<T>&, const List<T>&);  \
  PREFIX template FAMILY_EXPORT List<List<T>> splitOn<T>(const List<T>&, const List<T>&);    \
  PREFIX template FAMILY_EXPORT List<List<T>> splitOneOf<T>(const List<T>&, const List<T>&); \
  PREFIX template FAMILY_EXPORT List<List<T>> endBy<T>(const List<T>&, const List<T>&);      \
  PREFIX template FAMILY_EXPORT List<List<T>> endByOneOf<T>(const List<T>&, const List<T>&); \
  PREFIX template FAMILY_EXPORT Splitter<T> oneOf<T>(const List<T>&);                        \
  PREFIX template FAMILY_EXPORT Splitter<T> onSublist<T>(const List<T>&);                    \
  PREFIX template FAMILY_EXPORT Splitter<T> startsWith<T>(const List<T>&);                   \
  PREFIX template FAMILY_EXPORT Splitter<T> startsWithOneOf<T>(const List<T>&);              \
  PREFIX template FAMILY_EXPORT Splitter<T> endsWith<T>(const List<T>&);                     \
  PREFIX template FAMILY_EXPORT Splitter<T> endsWithOneOf<T>(const List<T>&);                \
  PREFIX template FAMILY_EXPORT List<List<T>> chunksOf<T>(std::int64_t, const List<T>&);     \
  PREFIX template FAMILY_EXPORT List<List<T>> divvy<T>(std::int64_t, std::int64_t, const List<T>&);
SPLIT_DETAIL_ENGINE(extern, char32_t)

}  // namespace split

template <>
struct base::Show<split::DelimPolicy> {
  static void showsPrec(int, split::DelimPolicy p, std::string& out) { out.append(split::policyName(p)); }
};
template <>
struct base::Show<split::CondensePolicy> {
  static void showsPrec(int, split::CondensePolicy p, std::string& out) { out.append(split::policyName(p)); }
};
template <>
struct base::Show<split::EndPolicy> {
  static void showsPrec(int, split::EndPolicy p, std::string& out) { out.append(split::policyName(p)); }
};

/// "Delim " or "Text " and the elements in their list form; in parentheses from precedence 11.
template <class T>
struct base::Show<split::Chunk<T>> {
  static void showsPrec(int d, const split::Chunk<T>& c, std::string& out) {
    base::showParen(out, d >= 11, [&] {
      out.append(split::isDelim(c) ? "Delim " : "Text ");
      base::Show<base::LazyList<T>>::showsPrec(0, split::fromElem(c), out);
    });
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace split {
using base::operator<<;
}
