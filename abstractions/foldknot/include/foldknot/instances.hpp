#pragma once
// Equality, ordering, text form, reading, hashing, deep evaluation and the generic
// representation of the fixed points.
//
// `Fix` works one layer at a time through the functor's lifted interface (base::Eq1, Ord1,
// Show1; foldknot::Read1, Hashable1, NFData1), with the `Fix` operation itself for the elements.
// The recursion runs on explicit stacks, so values of any depth compare, hash, show and evaluate
// without deep recursion; comparisons stop at the first difference, inspecting no further layer.
// `Mu` and `Nu` go through `Fix`: compared and shown as their conversion, which is computed only
// as far as it is inspected (two endless values that differ at some depth are found unequal).
//
//   show(v)                 "Fix (Cons 1 (Fix Nil))"-style text (precedence rule: parentheses at 11)
//   show(fixToMu(v))        "unfoldMu unFix (Fix ...)"
//   base::read<Fix<F>>(s)   the inverse, any enclosing parentheses
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/classes1.hpp"
#include "base/generic.hpp"
#include "base/hashable.hpp"
#include "base/nfdata.hpp"
#include "base/prelude.hpp"
#include "base/read.hpp"
#include "base/show.hpp"
#include "foldknot/classes.hpp"
#include "foldknot/fix.hpp"

namespace foldknot {

namespace detail {

/// A recursive computation over a tree, run on an explicit stack. `step(node, ask)` computes a
/// node's result, calling `ask(child)` for the results of children. A child not yet computed is
/// answered with `placeholder` (chosen so that the step stops early), the step's result is
/// discarded, the child is computed, and the step runs again: the known answers are replayed in
/// the order it asks for them. The step must ask in the same order every time it is given the
/// same answers, as every lifted comparison and hash does.
template <class R, class Node, class Step>
R unrecurse(Node root, R placeholder, Step step) {
  struct Frame {
    Node node;
    std::vector<R> known;
  };
  std::vector<Frame> frames;
  frames.push_back(Frame{std::move(root), {}});
  for (;;) {
    std::optional<Node> missing;
    R r = placeholder;
    {
      Frame& f = frames.back();
      std::size_t asked = 0;
      auto ask = [&](Node child) -> R {
        if (asked < f.known.size()) return f.known[asked++];
        ++asked;
        if (!missing) missing.emplace(std::move(child));
        return placeholder;
      };
      r = step(f.node, ask);
    }
    if (missing) {
      frames.push_back(Frame{std::move(*missing), {}});
      continue;
    }
    frames.pop_back();
    if (frames.empty()) return r;
    frames.back().known.push_back(r);
  }
}

template <class F>
using FixPair = std::pair<Fix<F>, Fix<F>>;
template <class F>
using SaltedFix = std::pair<std::uint64_t, Fix<F>>;

/// Writes `Fix` values without recursion: each layer is written into its own piece, with holes
/// where its `Fix` children go; the pieces are emitted front to back from a stack.
template <class F>
struct FixPrinter {
  struct Hole {
    std::size_t at;
    int prec;
    Fix<F> node;
  };
  struct Piece {
    std::string text;
    std::vector<Hole> holes;
    std::size_t pos = 0;
    std::size_t next = 0;
  };

  static Piece render(int d, const Fix<F>& v) {
    Piece p;
    auto sp = [&p](int dd, const Fix<F>& c, std::string& o) {
      if (&o == &p.text)
        p.holes.push_back(Hole{o.size(), dd, c});
      else
        write(dd, c, o);  // an instance writing into a buffer of its own
    };
    auto sl = [&sp](const std::vector<Fix<F>>& cs, std::string& o) {
      o.push_back('[');
      for (std::size_t i = 0; i < cs.size(); ++i) {
        if (i) o.push_back(',');
        sp(0, cs[i], o);
      }
      o.push_back(']');
    };
    bool paren = d > 10;
    if (paren) p.text.push_back('(');
    p.text.append("Fix ");
    base::Show1<F>::liftShowsPrec(sp, sl, 11, v.unFix(), p.text);
    if (paren) p.text.push_back(')');
    return p;
  }

  static void write(int d, const Fix<F>& v, std::string& out) {
    std::vector<Piece> stack;
    stack.push_back(render(d, v));
    while (!stack.empty()) {
      Piece& p = stack.back();
      if (p.next < p.holes.size()) {
        const Hole& h = p.holes[p.next++];
        out.append(p.text, p.pos, h.at - p.pos);
        p.pos = h.at;
        int prec = h.prec;
        Fix<F> child = h.node;
        stack.push_back(render(prec, child));
        continue;
      }
      out.append(p.text, p.pos, std::string::npos);
      stack.pop_back();
    }
  }
};

}  // namespace detail

// ---------------------------------------------------------------------------
// Equality and ordering

template <class F>
requires base::IsEq1<F>
bool operator==(const Fix<F>& a, const Fix<F>& b) {
  using P = detail::FixPair<F>;
  return detail::unrecurse<bool>(P{a, b}, false, [](const P& p, auto& ask) {
    return base::Eq1<F>::liftEq(
        [&ask](const Fix<F>& x, const Fix<F>& y) {
          return ask(P{x, y});
        },
        p.first.unFix(), p.second.unFix());
  });
}

/// `compare`: the layer ordering, with this ordering for the children.
template <class F>
requires base::IsOrd1<F> base::Ordering compare(const Fix<F>& a, const Fix<F>& b) {
  using P = detail::FixPair<F>;
  return detail::unrecurse<base::Ordering>(P{a, b}, base::LT, [](const P& p, auto& ask) {
    return base::Ord1<F>::liftCompare(
        [&ask](const Fix<F>& x, const Fix<F>& y) {
          return ask(P{x, y});
        },
        p.first.unFix(), p.second.unFix());
  });
}
template <class F>
requires base::IsOrd1<F> std::strong_ordering operator<=>(const Fix<F>& a, const Fix<F>& b) {
  return base::toStdOrdering(compare(a, b));
}

template <class F>
requires base::IsEq1<F>
bool operator==(const Mu<F>& a, const Mu<F>& b) { return muToFix(a) == muToFix(b); }
/// Compares as the Fix values they fold to.
template <class F>
requires base::IsOrd1<F> base::Ordering compare(const Mu<F>& a, const Mu<F>& b) {
  return compare(muToFix(a), muToFix(b));
}
template <class F>
requires base::IsOrd1<F> std::strong_ordering operator<=>(const Mu<F>& a, const Mu<F>& b) {
  return base::toStdOrdering(compare(a, b));
}
template <class F>
requires base::IsEq1<F>
bool operator==(const Nu<F>& a, const Nu<F>& b) { return nuToFix(a) == nuToFix(b); }
/// Compares as the Fix values they unfold to.
template <class F>
requires base::IsOrd1<F> base::Ordering compare(const Nu<F>& a, const Nu<F>& b) {
  return compare(nuToFix(a), nuToFix(b));
}
template <class F>
requires base::IsOrd1<F> std::strong_ordering operator<=>(const Nu<F>& a, const Nu<F>& b) {
  return base::toStdOrdering(compare(a, b));
}

/// `max a b`: a when it compares greater, otherwise b (so b for equal values).
template <class T>
requires requires(const T& x) { foldknot::compare(x, x); }
T max(const T& a, const T& b) { return foldknot::compare(a, b) == base::GT ? a : b; }
/// `min a b`: b when a compares greater, otherwise a (so a for equal values).
template <class T>
requires requires(const T& x) { foldknot::compare(x, x); }
T min(const T& a, const T& b) { return foldknot::compare(a, b) == base::GT ? b : a; }

namespace detail {
/// A layer read by the functor's lifted reader, in any number of enclosing parentheses (inside
/// which the precedence is 0 again); the position is restored on failure.
template <class F, class A, class Rp, class Rl>
std::optional<base::App<F, A>> readLayer(const Rp& rp, const Rl& rl, base::ReadInput& in, int d) {
  struct Depth {
    base::ReadInput& in;
    ~Depth() { in.leave(); }
  } depth{in};
  if (!in.enter()) return std::nullopt;
  std::size_t m = in.mark();
  if (auto r = Read1<F>::template liftReadPrec<A>(rp, rl, in, d)) return r;
  in.reset(m);
  if (in.punc("(")) {
    if (auto r = readLayer<F, A>(rp, rl, in, 0); r && in.punc(")")) return r;
  }
  in.reset(m);
  return std::nullopt;
}

template <class F, class Rec>
std::optional<Rec> readConverted(base::ReadInput& in, int d, std::string_view fn) {
  if (d > 10 || !in.ident(fn) || !in.ident("unFix")) return std::nullopt;
  auto v = base::readPrec<Fix<F>>(in, 11);
  if (!v) return std::nullopt;
  if constexpr (std::is_same_v<Rec, Mu<F>>)
    return fixToMu(*v);
  else
    return fixToNu(*v);
}
}  // namespace detail

}  // namespace foldknot

namespace base {

template <class F>
struct Show<foldknot::Fix<F>> {
  static void showsPrec(int d, const foldknot::Fix<F>& v, std::string& out) {
    foldknot::detail::FixPrinter<F>::write(d, v, out);
  }
};
template <class F>
struct Show<foldknot::Mu<F>> {
  static void showsPrec(int d, const foldknot::Mu<F>& v, std::string& out) {
    showParen(out, d > 10, [&] {
      out.append("unfoldMu unFix ");
      foldknot::detail::FixPrinter<F>::write(11, foldknot::muToFix(v), out);
    });
  }
};
template <class F>
struct Show<foldknot::Nu<F>> {
  static void showsPrec(int d, const foldknot::Nu<F>& v, std::string& out) {
    showParen(out, d > 10, [&] {
      out.append("unfoldNu unFix ");
      foldknot::detail::FixPrinter<F>::write(11, foldknot::nuToFix(v), out);
    });
  }
};

/// Reads "Fix " and a layer at precedence 11. Nesting is bounded by the reader's depth guard.
template <class F>
requires foldknot::IsRead1<F>
struct Read<foldknot::Fix<F>> {
  static std::optional<foldknot::Fix<F>> readPrec(ReadInput& in, int d) {
    using V = foldknot::Fix<F>;
    if (d > 10 || !in.ident("Fix")) return std::nullopt;
    auto rp = [](ReadInput& i, int dd) { return base::readPrec<V>(i, dd); };
    auto rl = [](ReadInput& i) { return base::readListOf<V>(i); };
    auto layer = foldknot::detail::readLayer<F, V>(rp, rl, in, 11);
    if (!layer) return std::nullopt;
    return V(std::move(*layer));
  }
};
template <class F>
requires foldknot::IsRead1<F>
struct Read<foldknot::Mu<F>> {
  static std::optional<foldknot::Mu<F>> readPrec(ReadInput& in, int d) {
    return foldknot::detail::readConverted<F, foldknot::Mu<F>>(in, d, "unfoldMu");
  }
};
template <class F>
requires foldknot::IsRead1<F>
struct Read<foldknot::Nu<F>> {
  static std::optional<foldknot::Nu<F>> readPrec(ReadInput& in, int d) {
    return foldknot::detail::readConverted<F, foldknot::Nu<F>>(in, d, "unfoldNu");
  }
};

/// A `Fix` value hashes as its layer: nothing of its own is mixed in.
template <class F>
requires foldknot::IsHashable1<F>
struct Hashable<foldknot::Fix<F>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const foldknot::Fix<F>& v) {
    using N = foldknot::detail::SaltedFix<F>;
    return foldknot::detail::unrecurse<std::uint64_t>(N{salt, v}, 0, [](const N& n, auto& ask) {
      return foldknot::Hashable1<F>::liftHashWithSalt(
          [&ask](std::uint64_t s, const foldknot::Fix<F>& c) {
            return ask(N{s, c});
          },
          n.first, n.second.unFix());
    });
  }
};

/// Computes every layer and evaluates every element, with a work list instead of recursion.
template <class F>
requires foldknot::IsNFData1<F>
struct NFData<foldknot::Fix<F>> {
  static void rnf(const foldknot::Fix<F>& v) {
    std::vector<foldknot::Fix<F>> work{v};
    while (!work.empty()) {
      foldknot::Fix<F> x = std::move(work.back());
      work.pop_back();
      foldknot::NFData1<F>::liftRnf([&work](const foldknot::Fix<F>& c) { work.push_back(c); }, x.unFix());
    }
  }
};

/// One constructor "Fix" with the one field "unFix"; the representation is the value itself.
template <class F>
struct Generic<foldknot::Fix<F>> {
  using type = foldknot::Fix<F>;
  static constexpr std::string_view name = "Fix";
  static constexpr bool isRecord = true;
  static constexpr auto members = std::make_tuple(&foldknot::Fix<F>::layer_);
  static constexpr std::array<std::string_view, 1> fieldNames = {{"unFix"}};
  static const type& from(const type& v) { return v; }
  static const type& to(const type& v) { return v; }
};

}  // namespace base

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace foldknot {
using base::operator<<;
}
