#pragma once
// Formatted cells: inner cells wrapped in prefixes and suffixes that are always written but take
// no width. Values are trees of shared nodes; every walk keeps its own stack.
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/lazy.hpp"
#include "base/monoid.hpp"
#include "base/semigroup.hpp"
#include "base/show.hpp"
#include "base/traversable.hpp"
#include "base/utf8.hpp"
#include "gridset/cell.hpp"

namespace gridset {

/// Content of inner cells A around which prefixes and suffixes of no width are written.
template <class A>
class Formatted {
 public:
  enum class Kind : std::uint8_t { Empty, Concat, Plain, Format };

  /// No content and no affixes.
  Formatted() = default;
  Formatted(const Formatted&) = default;
  Formatted(Formatted&&) noexcept = default;
  Formatted& operator=(const Formatted&) = default;
  Formatted& operator=(Formatted&&) noexcept = default;
  /// Releases a deep tree without recursion: a node freed while another is being freed waits
  /// in the kernel's queue.
  ~Formatted() {
    if (node_) base::detail::releaseShared(std::move(node_));
  }
  /// `Plain` of the inner value made from a string literal.
  Formatted(const char32_t* literal)  // NOLINT: implicit, as a literal
      requires std::constructible_from<A, const char32_t*> : Formatted(Node{Kind::Plain, {}, A(literal), {}, {}}) {}
  static Formatted empty() { return {}; }
  /// The elements' content one after another.
  static Formatted concat(std::vector<Formatted> xs) {
    return Formatted(Node{Kind::Concat, std::move(xs), {}, {}, {}});
  }
  /// One inner value.
  static Formatted plain(A a) { return Formatted(Node{Kind::Plain, {}, std::move(a), {}, {}}); }
  /// `inner` between a prefix and a suffix.
  static Formatted format(base::String prefix, Formatted inner, base::String suffix) {
    return Formatted(Node{Kind::Format, {std::move(inner)}, {}, std::move(prefix), std::move(suffix)});
  }

  Kind kind() const { return node_ ? node_->kind : Kind::Empty; }
  /// The elements of a `Concat`, or the inner content of a `Format` as the one element.
  const std::vector<Formatted>& items() const { return node_->items; }
  const A& leaf() const { return *node_->leaf; }
  const base::String& prefix() const { return node_->prefix; }
  const base::String& suffix() const { return node_->suffix; }

  /// A step of the content-order walk: an affix to write, or a leaf.
  struct Event {
    const base::String* text;  // null for a leaf
    const A* leaf;
  };
  /// The affixes and leaves in content order.
  std::vector<Event> events() const {
    std::vector<Event> out;
    struct Frame {
      const Formatted* f;
      std::size_t next;
    };
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty()) {
      Frame& fr = stack.back();
      const Formatted& f = *fr.f;
      switch (f.kind()) {
        case Kind::Empty:
          stack.pop_back();
          break;
        case Kind::Plain:
          out.push_back({nullptr, &f.leaf()});
          stack.pop_back();
          break;
        case Kind::Concat:
          if (fr.next < f.items().size()) {
            const Formatted* child = &f.items()[fr.next++];
            stack.push_back({child, 0});
          } else {
            stack.pop_back();
          }
          break;
        case Kind::Format:
          if (fr.next == 0) {
            out.push_back({&f.prefix(), nullptr});
            fr.next = 1;
            const Formatted* child = &f.items().front();
            stack.push_back({child, 0});
          } else {
            out.push_back({&f.suffix(), nullptr});
            stack.pop_back();
          }
          break;
      }
    }
    return out;
  }

  /// Structural equality.
  friend bool operator==(const Formatted& x, const Formatted& y) {
    std::vector<std::pair<const Formatted*, const Formatted*>> stack{{&x, &y}};
    while (!stack.empty()) {
      auto [a, b] = stack.back();
      stack.pop_back();
      if (a->kind() != b->kind()) return false;
      switch (a->kind()) {
        case Kind::Empty:
          break;
        case Kind::Plain:
          if (!(a->leaf() == b->leaf())) return false;
          break;
        case Kind::Format:
          if (a->prefix() != b->prefix() || a->suffix() != b->suffix()) return false;
          [[fallthrough]];
        case Kind::Concat:
          if (a->items().size() != b->items().size()) return false;
          for (std::size_t i = 0; i < a->items().size(); ++i) stack.push_back({&a->items()[i], &b->items()[i]});
          break;
      }
    }
    return true;
  }

 private:
  struct Node {
    Kind kind;
    std::vector<Formatted> items;
    std::optional<A> leaf;
    base::String prefix, suffix;
  };
  explicit Formatted(Node n) : node_(std::make_shared<Node>(std::move(n))) {}
  std::shared_ptr<Node> node_;
};

/// `Plain` of a value.
template <class A>
Formatted<A> plain(A a) {
  return Formatted<A>::plain(std::move(a));
}
/// `Format` of a prefix, an inner content and a suffix.
template <class A>
Formatted<A> formatted(base::String prefix, Formatted<A> inner, base::String suffix) {
  return Formatted<A>::format(std::move(prefix), std::move(inner), std::move(suffix));
}

/// The fold over the structure: each case replaced by its argument, elements in list order.
/// R must be copyable (the result for `Empty` is copied where it stands).
template <class R, class A, class FC, class FP, class FF>
R cataFormatted(const R& empty, FC&& onConcat, FP&& onPlain, FF&& onFormat, const Formatted<A>& f) {
  using F = Formatted<A>;
  struct Frame {
    const F* node;
    std::size_t next;
    std::vector<R> done;
  };
  std::vector<Frame> stack;
  stack.push_back({&f, 0, {}});
  std::optional<R> ret;
  while (!stack.empty()) {
    Frame& fr = stack.back();
    if (ret) {
      fr.done.push_back(std::move(*ret));
      ret.reset();
    }
    const F& n = *fr.node;
    switch (n.kind()) {
      case F::Kind::Empty:
        ret.emplace(empty);
        stack.pop_back();
        break;
      case F::Kind::Plain:
        ret.emplace(onPlain(n.leaf()));
        stack.pop_back();
        break;
      case F::Kind::Concat:
      case F::Kind::Format:
        if (fr.next < n.items().size()) {
          const F* child = &n.items()[fr.next++];
          stack.push_back({child, 0, {}});
        } else {
          if (n.kind() == F::Kind::Concat)
            ret.emplace(onConcat(std::move(fr.done)));
          else
            ret.emplace(onFormat(n.prefix(), std::move(fr.done.front()), n.suffix()));
          stack.pop_back();
        }
        break;
    }
  }
  return std::move(*ret);
}

/// The same structure and leaves with every prefix and every suffix replaced.
template <class A, class FP, class FS>
Formatted<A> mapAffix(FP&& onPrefix, FS&& onSuffix, const Formatted<A>& f) {
  using F = Formatted<A>;
  return cataFormatted(
      F(), [](std::vector<F> xs) { return F::concat(std::move(xs)); }, [](const A& a) { return F::plain(a); },
      [&](const base::String& p, F inner, const base::String& s) {
        return F::format(onPrefix(p), std::move(inner), onSuffix(s));
      },
      f);
}

/// Every prefix, leaf (written by `leaf`) and suffix in content order.
template <StringBuilder B, class A, class FL>
B buildFormatted(FL&& leaf, const Formatted<A>& f) {
  detail::Sink<B> out;
  for (const auto& e : f.events()) {
    if (e.text)
      out.string(*e.text);
    else
      out.out(leaf(*e.leaf));
  }
  return out.finish();
}

namespace detail {
/// The structure of `shape` with its leaves, in content order, taken from `leaves`.
template <class B, class A>
Formatted<B> refillFormatted(const Formatted<A>& shape, std::vector<B> leaves) {
  using F = Formatted<B>;
  std::size_t i = 0;
  return cataFormatted(
      F(), [](std::vector<F> xs) { return F::concat(std::move(xs)); },
      [&](const A&) { return F::plain(std::move(leaves[i++])); },
      [](const base::String& p, F inner, const base::String& s) { return F::format(p, std::move(inner), s); }, shape);
}
}  // namespace detail

/// The tag of `Formatted`: mapping, folding and traversal act on the leaves.
struct FormattedF {
  template <class A>
  using apply = Formatted<A>;
};

/// A formatted cell: only leaves have width; affixes are written around what remains.
template <class A>
struct CellOps<Formatted<A>, std::enable_if_t<Cell<A>>> : CellDefaults<Formatted<A>> {
  using F = Formatted<A>;
  static std::int64_t visibleLength(const F& f) {
    std::int64_t n = 0;
    for (const auto& e : f.events())
      if (e.leaf) n = detail::wadd(n, gridset::visibleLength(*e.leaf));
    return n;
  }
  static AlignInfo measureAlignment(const std::function<bool(char32_t)>& p, const F& f) {
    AlignInfo acc;
    for (const auto& e : f.events()) {
      if (!e.leaf) continue;
      if (!acc.rightWidth) {
        const AlignInfo m = gridset::measureAlignment(p, *e.leaf);
        acc = AlignInfo{detail::wadd(acc.leftWidth, m.leftWidth), m.rightWidth};
      } else {
        acc.rightWidth = detail::wadd(*acc.rightWidth, gridset::visibleLength(*e.leaf));
      }
    }
    return acc;
  }
  template <class B>
  static B buildCell(const F& f) {
    return write<B>(f, 0, 0);
  }
  template <class B>
  static B buildCellView(const CellView<F>& v) {
    return write<B>(v.baseCell, v.leftAdjustment, v.rightAdjustment);
  }

 private:
  // Spaces outside the whole value for positive adjustments; negative ones cut the leaves, the
  // right side first, then the left over what the right cut left.
  template <class B>
  static B write(const F& f, std::int64_t l, std::int64_t r) {
    const auto es = f.events();
    std::vector<std::int64_t> lens, la, ra;
    for (const auto& e : es)
      if (e.leaf) lens.push_back(gridset::visibleLength(*e.leaf));
    la.assign(lens.size(), 0);
    ra.assign(lens.size(), 0);
    std::int64_t c = r < 0 ? detail::wneg(r) : 0;
    for (std::size_t i = lens.size(); i-- > 0 && c > 0;) {
      ra[i] = detail::wneg(c);
      c = std::max<std::int64_t>(0, detail::wsub(c, lens[i]));
    }
    c = l < 0 ? detail::wneg(l) : 0;
    for (std::size_t i = 0; i < lens.size() && c > 0; ++i) {
      la[i] = detail::wneg(c);
      c = std::max<std::int64_t>(0, detail::wsub(c, detail::wadd(lens[i], ra[i])));
    }
    detail::Sink<B> out;
    out.spaces(l);
    std::size_t k = 0;
    for (const auto& e : es) {
      if (e.text) {
        out.string(*e.text);
      } else {
        detail::writeAdjusted<B>(out, *e.leaf, la[k], ra[k]);
        ++k;
      }
    }
    out.spaces(r);
    return out.finish();
  }
};

}  // namespace gridset

/// `<>` flattens one level of `Concat`; `Empty` is the identity.
template <class A>
struct base::Semigroup<gridset::Formatted<A>> : base::SemigroupDefaults<gridset::Formatted<A>> {
  using F = gridset::Formatted<A>;
  static F sappend(const F& x, const F& y) {
    if (x.kind() == F::Kind::Empty) return y;
    if (y.kind() == F::Kind::Empty) return x;
    std::vector<F> items;
    for (const F* v : {&x, &y}) {
      if (v->kind() == F::Kind::Concat)
        items.insert(items.end(), v->items().begin(), v->items().end());
      else
        items.push_back(*v);
    }
    return F::concat(std::move(items));
  }
};
template <class A>
struct base::Monoid<gridset::Formatted<A>> : base::MonoidDefaults<gridset::Formatted<A>> {
  static gridset::Formatted<A> mempty() { return {}; }
};

template <class A>
struct base::TagTraits<gridset::Formatted<A>> {
  using tag = gridset::FormattedF;
  using elem = A;
};

/// Maps the leaves; structure, prefixes and suffixes stay.
template <>
struct base::Functor<gridset::FormattedF> : base::FunctorDefaults<gridset::FormattedF> {
  template <class Fn, class A>
  static gridset::Formatted<base::Result<Fn&, const A&>> fmap(Fn&& f, const gridset::Formatted<A>& x) {
    using F = gridset::Formatted<base::Result<Fn&, const A&>>;
    return gridset::cataFormatted(
        F(), [](std::vector<F> xs) { return F::concat(std::move(xs)); }, [&](const A& a) { return F::plain(f(a)); },
        [](const base::String& p, F inner, const base::String& s) { return F::format(p, std::move(inner), s); }, x);
  }
};

/// The leaves in content order.
template <>
struct base::Foldable<gridset::FormattedF> : base::FoldableDefaults<gridset::FormattedF> {
  /// `Empty` gives mempty, a leaf its image, `Format` its content's, `Concat` its elements' joined.
  template <class Fn, class A>
  static auto foldMap(Fn f, const gridset::Formatted<A>& x) {
    using M = base::Result<Fn&, const A&>;
    return gridset::cataFormatted(
        base::Monoid<M>::mempty(),
        [](std::vector<M> ms) {
          M acc = base::Monoid<M>::mempty();
          for (std::size_t i = ms.size(); i-- > 0;) acc = base::Monoid<M>::mappend(ms[i], acc);
          return acc;
        },
        [&](const A& a) { return f(a); }, [](const base::String&, M m, const base::String&) { return m; }, x);
  }
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const gridset::Formatted<A>& x) {
    const auto es = x.events();
    for (std::size_t i = es.size(); i-- > 0;)
      if (es[i].leaf) z = f(*es[i].leaf, std::move(z));
    return z;
  }
  template <class A>
  static std::vector<A> toList(const gridset::Formatted<A>& x) {
    std::vector<A> out;
    for (const auto& e : x.events())
      if (e.leaf) out.push_back(*e.leaf);
    return out;
  }
  template <class A>
  static bool null(const gridset::Formatted<A>& x) {
    for (const auto& e : x.events())
      if (e.leaf) return false;
    return true;
  }
  template <class A>
  static std::size_t length(const gridset::Formatted<A>& x) {
    std::size_t n = 0;
    for (const auto& e : x.events()) n += e.leaf != nullptr;
    return n;
  }
  /// Stops at the first equal leaf.
  template <class X, class A>
  static bool elem(const X& y, const gridset::Formatted<A>& x) {
    for (const auto& e : x.events())
      if (e.leaf && *e.leaf == y) return true;
    return false;
  }
};

/// The leaves' effects in content order; the structure is rebuilt around the results.
template <>
struct base::Traversable<gridset::FormattedF> : base::TraversableDefaults<gridset::FormattedF> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const gridset::Formatted<A>& x) {
    using B = base::ElemOf<base::Result<Fn&, const A&>>;
    auto leaves =
        base::Traversable<base::VectorF>::template traverse<G>(f, base::Foldable<gridset::FormattedF>::toList(x));
    return base::Functor<G>::fmap([x](const std::vector<B>& bs) { return gridset::detail::refillFormatted<B>(x, bs); },
                                  leaves);
  }
};

/// The constructor forms; a deep value is written from an explicit stack.
template <class A>
struct base::Show<gridset::Formatted<A>> {
  using F = gridset::Formatted<A>;
  static void showsPrec(int d, const F& f, std::string& out) {
    struct Frame {
      const F* node;
      bool paren;
      std::size_t next;
    };
    std::vector<Frame> stack;
    const auto enter = [&](const F* n, int prec) {
      const bool paren = prec >= 11 && n->kind() != F::Kind::Empty;
      if (paren) out.push_back('(');
      switch (n->kind()) {
        case F::Kind::Empty:
          out.append("Empty");
          return;
        case F::Kind::Plain:
          out.append("Plain ");
          base::Show<A>::showsPrec(11, n->leaf(), out);
          if (paren) out.push_back(')');
          return;
        case F::Kind::Concat:
          out.append("Concat [");
          break;
        case F::Kind::Format:
          out.append("Format ");
          base::showStringLiteral(n->prefix(), out);
          out.push_back(' ');
          break;
      }
      stack.push_back({n, paren, 0});
    };
    enter(&f, d);
    while (!stack.empty()) {
      Frame& fr = stack.back();
      const F& n = *fr.node;
      if (fr.next < n.items().size()) {
        const std::size_t k = fr.next++;
        if (n.kind() == F::Kind::Concat && k > 0) out.push_back(',');
        enter(&n.items()[k], n.kind() == F::Kind::Concat ? 0 : 11);
        continue;
      }
      if (n.kind() == F::Kind::Concat) {
        out.push_back(']');
      } else {
        out.push_back(' ');
        base::showStringLiteral(n.suffix(), out);
      }
      if (fr.paren) out.push_back(')');
      stack.pop_back();
    }
  }
};
