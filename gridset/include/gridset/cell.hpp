#pragma once
// Cells: anything that can say how wide it is, where a character lies in it, and write itself
// with spaces added or positions removed on either side.
//
//   template <> struct gridset::CellOps<MyCell> : CellDefaults<MyCell> {
//     static std::int64_t visibleLength(const MyCell&);
//     static AlignInfo measureAlignment(const std::function<bool(char32_t)>&, const MyCell&);
//     template <StringBuilder B> static B buildCellView(const CellView<MyCell>&);
//     // buildCell: defaulted from buildCellView with both adjustments 0
//   };
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/applicative.hpp"
#include "base/export.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/monad.hpp"
#include "base/show.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "gridset/align_info.hpp"
#include "gridset/cell_mod.hpp"
#include "gridset/columns.hpp"
#include "gridset/detail/arith.hpp"
#include "gridset/detail/cell_core.hpp"
#include "gridset/detail/sink.hpp"
#include "gridset/string_builder.hpp"

namespace gridset {

/// A cell with a left and a right adjustment: spaces when positive, removed positions when
/// negative. No field is checked.
template <class A>
struct CellView {
  A baseCell;
  std::int64_t leftAdjustment = 0;
  std::int64_t rightAdjustment = 0;
  friend bool operator==(const CellView&, const CellView&) = default;
  friend auto operator<=>(const CellView&, const CellView&) = default;
};

/// The Cell table of C; specialised per cell type.
template <class C, class = void>
struct CellOps;

/// The default of `buildCell`: the view with both adjustments 0.
template <class C>
struct CellDefaults {
  template <class B>
  static B buildCell(const C& c) {
    return CellOps<C>::template buildCellView<B>(CellView<C>{c, 0, 0});
  }
};

/// C is a cell type.
template <class C>
concept Cell = requires(const C& c, const std::function<bool(char32_t)>& p, const CellView<C>& v) {
  { CellOps<C>::visibleLength(c) } -> std::same_as<std::int64_t>;
  { CellOps<C>::measureAlignment(p, c) } -> std::same_as<AlignInfo>;
  { CellOps<C>::template buildCell<base::String>(c) } -> std::same_as<base::String>;
  { CellOps<C>::template buildCellView<base::String>(v) } -> std::same_as<base::String>;
};

/// The positions the cell occupies when written unchanged.
template <Cell C>
std::int64_t visibleLength(const C& c) {
  return CellOps<C>::visibleLength(c);
}
/// The measure of the cell at the first character `p` holds for.
template <Cell C>
AlignInfo measureAlignment(const std::function<bool(char32_t)>& p, const C& c) {
  return CellOps<C>::measureAlignment(p, c);
}
/// Writes the cell unchanged.
template <StringBuilder B, Cell C>
B buildCell(const C& c) {
  return CellOps<C>::template buildCell<B>(c);
}
/// Writes the cell changed by the view's adjustments.
template <StringBuilder B, Cell C>
B buildCellView(const CellView<C>& v) {
  return CellOps<C>::template buildCellView<B>(v);
}

// ---------------------------------------------------------------------------------------------
// Views

/// `CellView c l r`.
template <class A>
CellView<A> adjustCell(std::int64_t l, std::int64_t r, A c) {
  return CellView<A>{std::move(c), l, r};
}
/// Left plus right adjustment (wrapping).
template <class A>
std::int64_t totalAdjustment(const CellView<A>& v) {
  return detail::wadd(v.leftAdjustment, v.rightAdjustment);
}
/// The same total adjustment split by the weights; the remainder goes to the right.
template <class A>
CellView<A> redistributeAdjustment(std::int64_t wl, std::int64_t wr, CellView<A> v) {
  auto [l, r] = detail::redistributeAdjustment(wl, wr, v.leftAdjustment, v.rightAdjustment);
  v.leftAdjustment = l;
  v.rightAdjustment = r;
  return v;
}
/// n when n ≥ 0, else 0.
inline std::int64_t truncateNegative(std::int64_t n) noexcept { return n < 0 ? 0 : n; }
/// The spaces left when the cell is put into n positions.
template <StringBuilder B, Cell C>
B remSpacesB(std::int64_t n, const C& c) {
  return replicateCharB<B>(detail::wsub(n, visibleLength(c)), U' ');
}

/// Writes a view from a whole-cell writer and three cutters; cutters receive positive counts.
template <class B, class A, class W, class CL, class CR, class CLR>
B buildCellViewHelper(W&& writer, CL&& cutL, CR&& cutR, CLR&& cutLR, const CellView<A>& v) {
  const std::int64_t l = v.leftAdjustment, r = v.rightAdjustment;
  const A& c = v.baseCell;
  B out;
  if (l > 0) out = spacesB<B>(l);
  if (l < 0 && r < 0)
    appendB(out, cutLR(detail::wneg(l), detail::wneg(r), c));
  else if (l < 0)
    appendB(out, cutL(detail::wneg(l), c));
  else if (r < 0)
    appendB(out, cutR(detail::wneg(r), c));
  else
    appendB(out, writer(c));
  if (r > 0) appendB(out, spacesB<B>(r));
  return out;
}
/// `buildCellViewHelper` from a two-sided content cutter.
template <class B, class A, class W, class D>
B buildCellViewBothHelper(W&& writer, D&& drop, const CellView<A>& v) {
  return buildCellViewHelper<B>(
      writer, [&](std::int64_t n, const A& c) { return writer(drop(n, 0, c)); },
      [&](std::int64_t n, const A& c) { return writer(drop(0, n, c)); },
      [&](std::int64_t a, std::int64_t b, const A& c) { return writer(drop(a, b, c)); }, v);
}
/// `buildCellViewHelper` from a left and a right content cutter; the right side goes first.
template <class B, class A, class W, class DL, class DR>
B buildCellViewLRHelper(W&& writer, DL&& dropL, DR&& dropR, const CellView<A>& v) {
  return buildCellViewHelper<B>(
      writer, [&](std::int64_t n, const A& c) { return writer(dropL(n, c)); },
      [&](std::int64_t n, const A& c) { return writer(dropR(n, c)); },
      [&](std::int64_t a, std::int64_t b, const A& c) { return writer(dropL(a, dropR(b, c))); }, v);
}

// ---------------------------------------------------------------------------------------------
// Cell implementations

/// Character strings: one position per code point.
template <>
struct CellOps<base::String> : CellDefaults<base::String> {
  static std::int64_t visibleLength(const base::String& s) { return static_cast<std::int64_t>(s.size()); }
  static AlignInfo measureAlignment(const std::function<bool(char32_t)>& p, const base::String& s) {
    return detail::measureString(p, s);
  }
  template <class B>
  static B buildCell(const base::String& s) {
    return stringB<B>(s);
  }
  template <class B>
  static B buildCellView(const CellView<base::String>& v) {
    detail::Sink<B> sink;
    writeAdjusted(sink, v.baseCell, v.leftAdjustment, v.rightAdjustment);
    return sink.finish();
  }
  /// Writes the string with adjustments l and r straight into a sink, cutting it once.
  template <class S>
  static void writeAdjusted(S& sink, const base::String& c, std::int64_t l, std::int64_t r) {
    const std::uint64_t n = c.size();
    // Negating the smallest value saturates: it still removes everything.
    const std::uint64_t lc = l < 0 ? static_cast<std::uint64_t>(detail::wneg(l)) : 0;
    const std::uint64_t rc = r < 0 ? static_cast<std::uint64_t>(detail::wneg(r)) : 0;
    sink.spaces(l);
    if (lc < n && rc < n - lc) sink.string(std::u32string_view(c).substr(lc, n - lc - rc));
    sink.spaces(r);
  }
};

/// Packed text: one position per code point.
template <>
struct CellOps<base::Text> : CellDefaults<base::Text> {
  static std::int64_t visibleLength(const base::Text& t) { return static_cast<std::int64_t>(t.length()); }
  static AlignInfo measureAlignment(const std::function<bool(char32_t)>& p, const base::Text& t) {
    return detail::measureText(p, t);
  }
  template <class B>
  static B buildCell(const base::Text& t) {
    return textB<B>(t);
  }
  template <class B>
  static B buildCellView(const CellView<base::Text>& v) {
    detail::Sink<B> sink;
    writeAdjusted(sink, v.baseCell, v.leftAdjustment, v.rightAdjustment);
    return sink.finish();
  }
  /// Writes the text with adjustments l and r straight into a sink, cutting it once.
  template <class S>
  static void writeAdjusted(S& sink, const base::Text& t, std::int64_t l, std::int64_t r) {
    const std::uint64_t n = t.length();
    const std::uint64_t lc = l < 0 ? static_cast<std::uint64_t>(detail::wneg(l)) : 0;
    const std::uint64_t rc = r < 0 ? static_cast<std::uint64_t>(detail::wneg(r)) : 0;
    sink.spaces(l);
    if (lc == 0 && rc == 0)
      sink.text(t);
    else if (lc < n && rc < n - lc)
      sink.text(t.drop(lc).dropEnd(rc));
    sink.spaces(r);
  }
};

namespace detail {
/// The code points of UTF-8 text, read as base::fromUtf8 does (an ill-formed part is one).
FAMILY_EXPORT std::int64_t utf8Length(std::string_view s) noexcept;
FAMILY_EXPORT AlignInfo measureUtf8(const std::function<bool(char32_t)>& p, std::string_view s);
/// Well-formed s without its first lc and last rc code points.
FAMILY_EXPORT std::string_view utf8Slice(std::string_view s, std::uint64_t lc, std::uint64_t rc) noexcept;
/// s with each ill-formed part replaced by U+FFFD.
FAMILY_EXPORT std::string repairedUtf8(std::string_view s);
}  // namespace detail

/// UTF-8 text: one position per code point, as its decoding by base::fromUtf8 (an ill-formed
/// part is one U+FFFD, and is written as one). Well-formed cells are copied as bytes into UTF-8
/// outputs.
template <>
struct CellOps<std::string_view> : CellDefaults<std::string_view> {
  /// Cells are short, and most are ASCII: that is looked at in place, without a call.
  static bool ascii(std::string_view s) noexcept {
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t any = 0;
    // Eight bytes at a time, the last eight overlapping the ones before.
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        any |= w;
      }
      std::uint64_t w;
      std::memcpy(&w, p + n - 8, 8);
      return ((any | w) & 0x8080808080808080u) == 0;
    }
    // Shorter: two overlapping loads of four or two bytes.
    if (n >= 4) {
      std::uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      return ((a | b) & 0x80808080u) == 0;
    }
    if (n >= 2) {
      std::uint16_t a, b;
      std::memcpy(&a, p, 2);
      std::memcpy(&b, p + n - 2, 2);
      return ((a | b) & 0x8080u) == 0;
    }
    return n == 0 || static_cast<unsigned char>(p[0]) < 0x80;
  }
  /// The code points of well-formed s, or -1 when s is ill-formed: one pass, in place.
  static std::int64_t wellFormedLength(std::string_view s) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::int64_t count = 0;
    for (std::size_t i = 0; i < n; ++count) {
      const unsigned b = p[i];
      if (b < 0x80) {
        ++i;
        continue;
      }
      // The second byte's range depends on the first (no overlong forms, no surrogates, nothing
      // past U+10FFFF); the others are any continuation byte.
      std::size_t len;
      unsigned lo = 0x80, hi = 0xBF;
      if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
      } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
      } else {
        return -1;
      }
      if (n - i < len || p[i + 1] < lo || p[i + 1] > hi) return -1;
      for (std::size_t k = 2; k < len; ++k)
        if ((p[i + k] & 0xC0) != 0x80) return -1;
      i += len;
    }
    return count;
  }
  static std::int64_t visibleLength(std::string_view s) {
    if (ascii(s)) return static_cast<std::int64_t>(s.size());
    const std::int64_t n = wellFormedLength(s);
    return n >= 0 ? n : detail::utf8Length(s);
  }
  static AlignInfo measureAlignment(const std::function<bool(char32_t)>& p, std::string_view s) {
    return detail::measureUtf8(p, s);
  }
  template <class B>
  static B buildCell(std::string_view s) {
    return buildCellView<B>(CellView<std::string_view>{s, 0, 0});
  }
  template <class B>
  static B buildCellView(const CellView<std::string_view>& v) {
    detail::Sink<B> sink;
    writeAdjusted(sink, v.baseCell, v.leftAdjustment, v.rightAdjustment);
    return sink.finish();
  }
  template <class S>
  static void writeAdjusted(S& sink, std::string_view s, std::int64_t l, std::int64_t r) {
    if (lengthIfWellFormed(s) >= 0) {
      writeValid(sink, s, l, r);
    } else {
      const std::string fixed = detail::repairedUtf8(s);
      writeValid(sink, fixed, l, r);
    }
  }
  /// The positions of well-formed s, or -1.
  static std::int64_t lengthIfWellFormed(std::string_view s) noexcept {
    return ascii(s) ? static_cast<std::int64_t>(s.size()) : wellFormedLength(s);
  }
  /// Writes well-formed s with adjustments l and r.
  template <class S>
  static void writeValid(S& sink, std::string_view s, std::int64_t l, std::int64_t r) {
    const std::uint64_t lc = l < 0 ? static_cast<std::uint64_t>(detail::wneg(l)) : 0;
    const std::uint64_t rc = r < 0 ? static_cast<std::uint64_t>(detail::wneg(r)) : 0;
    sink.spaces(l);
    const std::string_view kept = lc == 0 && rc == 0 ? s : detail::utf8Slice(s, lc, rc);
    if (!kept.empty()) sink.utf8(kept);
    sink.spaces(r);
  }
};

/// UTF-8 strings, as their views.
template <>
struct CellOps<std::string> : CellDefaults<std::string> {
  using V = CellOps<std::string_view>;
  static std::int64_t visibleLength(const std::string& s) { return V::visibleLength(s); }
  static AlignInfo measureAlignment(const std::function<bool(char32_t)>& p, const std::string& s) {
    return V::measureAlignment(p, s);
  }
  template <class B>
  static B buildCell(const std::string& s) {
    return V::buildCell<B>(s);
  }
  template <class B>
  static B buildCellView(const CellView<std::string>& v) {
    return V::buildCellView<B>(CellView<std::string_view>{v.baseCell, v.leftAdjustment, v.rightAdjustment});
  }
  template <class S>
  static void writeAdjusted(S& sink, const std::string& s, std::int64_t l, std::int64_t r) {
    V::writeAdjusted(sink, s, l, r);
  }
};

/// An absent cell is empty; its view is one run of l + r spaces.
template <class C>
struct CellOps<std::optional<C>, std::enable_if_t<Cell<C>>> : CellDefaults<std::optional<C>> {
  static std::int64_t visibleLength(const std::optional<C>& c) { return c ? gridset::visibleLength(*c) : 0; }
  static AlignInfo measureAlignment(const std::function<bool(char32_t)>& p, const std::optional<C>& c) {
    return c ? gridset::measureAlignment(p, *c) : AlignInfo{};
  }
  template <class B>
  static B buildCell(const std::optional<C>& c) {
    return c ? gridset::buildCell<B>(*c) : StringBuilderOps<B>::mempty();
  }
  template <class B>
  static B buildCellView(const CellView<std::optional<C>>& v) {
    if (!v.baseCell) return spacesB<B>(detail::wadd(v.leftAdjustment, v.rightAdjustment));
    return gridset::buildCellView<B>(CellView<C>{*v.baseCell, v.leftAdjustment, v.rightAdjustment});
  }
};

/// Either of two cell types, by the one held.
template <class L, class R>
struct CellOps<std::variant<L, R>, std::enable_if_t<Cell<L> && Cell<R>>> : CellDefaults<std::variant<L, R>> {
  using E = std::variant<L, R>;
  static std::int64_t visibleLength(const E& c) {
    return std::visit([](const auto& x) { return gridset::visibleLength(x); }, c);
  }
  static AlignInfo measureAlignment(const std::function<bool(char32_t)>& p, const E& c) {
    return std::visit([&](const auto& x) { return gridset::measureAlignment(p, x); }, c);
  }
  template <class B>
  static B buildCell(const E& c) {
    return std::visit([](const auto& x) { return gridset::buildCell<B>(x); }, c);
  }
  template <class B>
  static B buildCellView(const CellView<E>& v) {
    return std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          return gridset::buildCellView<B>(CellView<X>{x, v.leftAdjustment, v.rightAdjustment});
        },
        v.baseCell);
  }
};

/// A view is a cell: nested adjustments are added before anything is cut.
template <class C>
struct CellOps<CellView<C>, std::enable_if_t<Cell<C>>> : CellDefaults<CellView<C>> {
  static std::int64_t visibleLength(const CellView<C>& v) {
    return detail::wadd(detail::wadd(gridset::visibleLength(v.baseCell), v.leftAdjustment), v.rightAdjustment);
  }
  static AlignInfo measureAlignment(const std::function<bool(char32_t)>& p, const CellView<C>& v) {
    return detail::measureAlignmentView(gridset::measureAlignment(p, v.baseCell), v.leftAdjustment, v.rightAdjustment);
  }
  template <class B>
  static B buildCell(const CellView<C>& v) {
    return gridset::buildCellView<B>(v);
  }
  template <class B>
  static B buildCellView(const CellView<CellView<C>>& v) {
    const CellView<C>& in = v.baseCell;
    return gridset::buildCellView<B>(CellView<C>{in.baseCell, detail::wadd(v.leftAdjustment, in.leftAdjustment),
                                                 detail::wadd(v.rightAdjustment, in.rightAdjustment)});
  }
};

/// What a grid or table of A cells is drawn into by `gridString`, `tableString` and their line
/// forms: UTF-8 (`std::string`) for UTF-8 cells, character strings for every other cell.
template <class A>
struct DefaultOutput {
  using type = base::String;
};
template <>
struct DefaultOutput<std::string> {
  using type = std::string;
};
template <>
struct DefaultOutput<std::string_view> {
  using type = std::string;
};
template <class A>
struct DefaultOutput<std::optional<A>> : DefaultOutput<A> {};
template <class A>
using DefaultOutputOf = typename DefaultOutput<A>::type;

// ---------------------------------------------------------------------------------------------
// Padding, trimming and cutting

/// What to do at one side of a cell: add k spaces, k positions lie outside, or nothing.
struct FillCA {
  std::int64_t k;
  friend bool operator==(FillCA, FillCA) = default;
};
struct CutCA {
  std::int64_t k;
  friend bool operator==(CutCA, CutCA) = default;
};
struct NoneCA {
  friend bool operator==(NoneCA, NoneCA) = default;
};
using CutAction = std::variant<FillCA, CutCA, NoneCA>;

/// How a cell meets the visible range of an aligned fixed-width column.
struct SidesCI {
  CutAction left, right;
  friend bool operator==(const SidesCI&, const SidesCI&) = default;
};
struct MarkLeftCI {
  friend bool operator==(MarkLeftCI, MarkLeftCI) = default;
};
struct MarkRightCI {
  friend bool operator==(MarkRightCI, MarkRightCI) = default;
};
using CutInfo = std::variant<SidesCI, MarkLeftCI, MarkRightCI>;

/// `CutCA (y − x)` when x < y, `NoneCA` when equal, `FillCA (x − y)` otherwise.
FAMILY_EXPORT CutAction determineCutAction(std::int64_t x, std::int64_t y) noexcept;
/// How the cell range (cs, ce) meets the view (vs, ve).
FAMILY_EXPORT CutInfo determineCuts(std::int64_t vs, std::int64_t ve, std::int64_t cs, std::int64_t ce) noexcept;
/// Spaces an action adds (negative when it cuts).
FAMILY_EXPORT std::int64_t surplusSpace(const CutAction& a) noexcept;
/// `surplusSpace a + min(0, x − y)`.
FAMILY_EXPORT std::int64_t numSpacesAfterCut(const CutAction& a, std::int64_t x, std::int64_t y) noexcept;
/// The n positions of the aligned area (l + 1 + r wide) the column shows.
FAMILY_EXPORT std::pair<std::int64_t, std::int64_t> viewRange(Position<H> p, std::int64_t n, std::int64_t l,
                                                              std::int64_t r) noexcept;
/// The range of a cell placed with its alignment character at position p.
FAMILY_EXPORT std::pair<std::int64_t, std::int64_t> cellRange(std::int64_t p, const AlignInfo& ci);

namespace detail {
FAMILY_EXPORT Mod applyCutInfo(const CutInfo& ci, std::int64_t lm, std::int64_t rm, std::int64_t n,
                               std::int64_t b) noexcept;
inline std::int64_t markLen(const base::String& s) { return static_cast<std::int64_t>(s.size()); }
// The cell is copied or moved once, straight into its place.
template <class X, class C = std::remove_cvref_t<X>>
CellMod<C> toCellMod(const Mod& m, X&& c) {
  return CellMod<C>{std::forward<X>(c), m.l, m.r, m.lm, m.rm};
}
}  // namespace detail

namespace cell {

/// Content at the end, spaces on the left; never removes anything.
template <class X, Cell C = std::remove_cvref_t<X>>
CellMod<C> fillLeft(std::int64_t n, X&& c) {
  const auto k = visibleLength(c);
  return detail::toCellMod(detail::fillLeft(n, k), std::forward<X>(c));
}
/// Content at the start, spaces on the right; never removes anything.
template <class X, Cell C = std::remove_cvref_t<X>>
CellMod<C> fillRight(std::int64_t n, X&& c) {
  const auto k = visibleLength(c);
  return detail::toCellMod(detail::fillRight(n, k), std::forward<X>(c));
}
/// Content centred; an odd space goes right, and a longer cell loses its odd position on the left.
template <class X, Cell C = std::remove_cvref_t<X>>
CellMod<C> fillCenter(std::int64_t n, X&& c) {
  const auto k = visibleLength(c);
  return detail::toCellMod(detail::fillCenter(n, k), std::forward<X>(c));
}
/// The same with the length given.
template <class X, class C = std::remove_cvref_t<X>>
CellMod<C> fillLeftPrime(std::int64_t n, std::int64_t k, X&& c) {
  return detail::toCellMod(detail::fillLeft(n, k), std::forward<X>(c));
}
template <class X, class C = std::remove_cvref_t<X>>
CellMod<C> fillRightPrime(std::int64_t n, std::int64_t k, X&& c) {
  return detail::toCellMod(detail::fillRight(n, k), std::forward<X>(c));
}
template <class X, class C = std::remove_cvref_t<X>>
CellMod<C> fillCenterPrime(std::int64_t n, std::int64_t k, X&& c) {
  return detail::toCellMod(detail::fillCenter(n, k), std::forward<X>(c));
}

}  // namespace cell

/// Pads to n by position: right for `Start`, both sides for `Center`, left for `End`.
template <class X, Cell C = std::remove_cvref_t<X>>
CellMod<C> pad(Position<H> p, std::int64_t n, X&& c) {
  const auto k = visibleLength(c);
  return detail::toCellMod(detail::pad(p.value, n, k), std::forward<X>(c));
}
/// `pad` with the length given.
template <class X, class C = std::remove_cvref_t<X>>
CellMod<C> padPrime(Position<H> p, std::int64_t n, std::int64_t k, X&& c) {
  return detail::toCellMod(detail::pad(p.value, n, k), std::forward<X>(c));
}
/// Removes n positions on the left (none for a negative n).
template <class C>
CellView<C> dropLeft(std::int64_t n, C c) {
  return CellView<C>{std::move(c), -truncateNegative(n), 0};
}
/// Removes n positions on the right (none for a negative n).
template <class C>
CellView<C> dropRight(std::int64_t n, C c) {
  return CellView<C>{std::move(c), 0, -truncateNegative(n)};
}
/// Removes a positions on the left and b on the right.
template <class C>
CellView<C> dropBoth(std::int64_t a, std::int64_t b, C c) {
  return CellView<C>{std::move(c), -truncateNegative(a), -truncateNegative(b)};
}
/// Cuts a cell of length k to n by position, the marks written over the outermost kept positions.
template <class X, class C = std::remove_cvref_t<X>>
CellMod<C> trimPrime(Position<H> p, const CutMark& cm, std::int64_t n, std::int64_t k, X&& c) {
  return detail::toCellMod(
      detail::trimPrime(p.value, detail::markLen(cm.leftMark), detail::markLen(cm.rightMark), n, k),
      std::forward<X>(c));
}
/// Cuts a cell wider than n; a narrower one is left alone.
template <class X, Cell C = std::remove_cvref_t<X>>
CellMod<C> trim(Position<H> p, const CutMark& cm, std::int64_t n, X&& c) {
  const auto k = visibleLength(c);
  return detail::toCellMod(detail::trim(p.value, detail::markLen(cm.leftMark), detail::markLen(cm.rightMark), n, k),
                           std::forward<X>(c));
}
/// Brings a cell to exactly n: padded by position, or cut and marked.
template <class X, Cell C = std::remove_cvref_t<X>>
CellMod<C> trimOrPad(Position<H> p, const CutMark& cm, std::int64_t n, X&& c) {
  const auto k = visibleLength(c);
  return detail::toCellMod(
      detail::trimOrPad(p.value, detail::markLen(cm.leftMark), detail::markLen(cm.rightMark), n, k),
      std::forward<X>(c));
}
/// Trims a cell longer than `upper` to `upper`, pads one shorter than `lower` to `lower`, and
/// leaves one in between unchanged.
template <class X, Cell C = std::remove_cvref_t<X>>
CellMod<C> trimOrPadBetween(Position<H> p, const CutMark& cm, std::int64_t lower, std::int64_t upper, X&& c) {
  const auto k = visibleLength(c);
  const auto lm = detail::markLen(cm.leftMark), rm = detail::markLen(cm.rightMark);
  if (k > upper) return detail::toCellMod(detail::trimPrime(p.value, lm, rm, upper, k), std::forward<X>(c));
  if (k < lower) return detail::toCellMod(detail::pad(p.value, lower, k), std::forward<X>(c));
  return detail::toCellMod(detail::Mod{}, std::forward<X>(c));
}
/// Moves the cell's alignment character to the column's and fills it to the column's width.
template <class X, Cell C = std::remove_cvref_t<X>>
CellMod<C> align(const OccSpec& o, const AlignInfo& ai, X&& c) {
  const AlignInfo ci = measureAlignment(predicate(o), c);
  return detail::toCellMod(detail::align(ai, ci), std::forward<X>(c));
}
/// Aligns within a fixed width n, cutting and marking what the view does not show.
template <class X, Cell C = std::remove_cvref_t<X>>
CellMod<C> alignFixed(Position<H> p, const CutMark& cm, std::int64_t n, const OccSpec& o, const AlignInfo& ai, X&& c) {
  if (!ai.rightWidth) return trimOrPad(p, cm, n, std::forward<X>(c));
  const AlignInfo ci = measureAlignment(predicate(o), c);
  return detail::toCellMod(
      detail::alignFixed(p.value, detail::markLen(cm.leftMark), detail::markLen(cm.rightMark), n, ai, ci),
      std::forward<X>(c));
}
/// The modification for a cell of length b by how it meets the view.
template <class X, class C = std::remove_cvref_t<X>>
CellMod<C> applyCutInfo(const CutInfo& ci, const CutMark& cm, std::int64_t n, std::int64_t b, X&& c) {
  return detail::toCellMod(detail::applyCutInfo(ci, detail::markLen(cm.leftMark), detail::markLen(cm.rightMark), n, b),
                           std::forward<X>(c));
}
namespace detail {
/// Writes cell `c` adjusted by l and r into the sink, without copying the cell where it can.
template <class B, class S, class C>
void writeAdjusted(S& sink, const C& c, std::int64_t l, std::int64_t r) {
  if constexpr (requires { CellOps<C>::writeAdjusted(sink, c, l, r); })
    CellOps<C>::writeAdjusted(sink, c, l, r);
  else
    sink.out(gridset::buildCellView<B>(CellView<C>{c, l, r}));
}
/// Left mark characters, what `write` writes, right mark characters.
template <class S, class W>
void writeMarked(S& sink, const CutMark& cm, const Mod& m, W&& write) {
  if (m.lm > 0) {
    const auto k = std::min<std::uint64_t>(static_cast<std::uint64_t>(m.lm), cm.leftMark.size());
    sink.string(std::u32string_view(cm.leftMark).substr(0, k));
  }
  write();
  if (m.rm > 0) {
    const auto k = std::min<std::uint64_t>(static_cast<std::uint64_t>(m.rm), cm.rightMark.size());
    sink.string(std::u32string_view(cm.rightMark).substr(cm.rightMark.size() - k));
  }
}
/// Left mark characters, the adjusted cell, right mark characters.
template <class B, class S, class C>
void writeCellMod(S& sink, const CutMark& cm, const C& c, const Mod& m) {
  if (m.lm > 0) {
    const auto k = std::min<std::uint64_t>(static_cast<std::uint64_t>(m.lm), cm.leftMark.size());
    sink.string(std::u32string_view(cm.leftMark).substr(0, k));
  }
  writeAdjusted<B>(sink, c, m.l, m.r);
  if (m.rm > 0) {
    const auto k = std::min<std::uint64_t>(static_cast<std::uint64_t>(m.rm), cm.rightMark.size());
    sink.string(std::u32string_view(cm.rightMark).substr(cm.rightMark.size() - k));
  }
}
}  // namespace detail

/// Writes a modification: left mark characters, the adjusted cell, right mark characters; a mark
/// shorter than its length field is written whole.
template <StringBuilder B, Cell C>
B buildCellMod(const CutMark& cm, const CellMod<C>& m) {
  detail::Sink<B> sink;
  detail::writeCellMod<B>(
      sink, cm, m.baseCellCM,
      detail::Mod{m.leftAdjustmentCM, m.rightAdjustmentCM, m.leftCutMarkLenCM, m.rightCutMarkLenCM});
  return sink.finish();
}

}  // namespace gridset

template <class A>
struct base::Show<gridset::CellView<A>> {
  static void showsPrec(int d, const gridset::CellView<A>& v, std::string& out) {
    base::showParen(out, d >= 11, [&] {
      out.append("CellView {baseCell = ");
      base::Show<A>::showsPrec(0, v.baseCell, out);
      out.append(", leftAdjustment = ").append(std::to_string(v.leftAdjustment));
      out.append(", rightAdjustment = ").append(std::to_string(v.rightAdjustment));
      out.push_back('}');
    });
  }
};
/// The tag of `CellView`: mapping keeps both adjustments; combining adds them.
namespace gridset {
struct CellViewF {
  template <class A>
  using apply = CellView<A>;
};
}  // namespace gridset

template <class A>
struct base::TagTraits<gridset::CellView<A>> {
  using tag = gridset::CellViewF;
  using elem = A;
};

template <>
struct base::Functor<gridset::CellViewF> : base::FunctorDefaults<gridset::CellViewF> {
  template <class Fn, class A>
  static gridset::CellView<base::Result<Fn&, const A&>> fmap(Fn&& f, const gridset::CellView<A>& x) {
    return {f(x.baseCell), x.leftAdjustment, x.rightAdjustment};
  }
};

template <>
struct base::Applicative<gridset::CellViewF> : base::ApplicativeDefaults<gridset::CellViewF> {
  template <class X>
  static gridset::CellView<std::decay_t<X>> pure(X&& x) {
    return {std::forward<X>(x), 0, 0};
  }
  template <class Fn, class A>
  static gridset::CellView<base::Result<const Fn&, const A&>> ap(const gridset::CellView<Fn>& f,
                                                                 const gridset::CellView<A>& x) {
    return {f.baseCell(x.baseCell), gridset::detail::wadd(f.leftAdjustment, x.leftAdjustment),
            gridset::detail::wadd(f.rightAdjustment, x.rightAdjustment)};
  }
};

template <>
struct base::Monad<gridset::CellViewF> : base::MonadDefaults<gridset::CellViewF> {
  template <class A, class K>
  static auto bind(const gridset::CellView<A>& m, K k) {
    auto v = k(m.baseCell);
    v.leftAdjustment = gridset::detail::wadd(m.leftAdjustment, v.leftAdjustment);
    v.rightAdjustment = gridset::detail::wadd(m.rightAdjustment, v.rightAdjustment);
    return v;
  }
};

template <>
struct FAMILY_EXPORT base::Show<gridset::CutAction> {
  static void showsPrec(int d, const gridset::CutAction& a, std::string& out);
};
template <>
struct FAMILY_EXPORT base::Show<gridset::CutInfo> {
  static void showsPrec(int d, const gridset::CutInfo& a, std::string& out);
};
