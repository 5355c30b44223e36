#pragma once
// Formatted cells: inner cells wrapped in prefixes and suffixes that are always written but take
// no width. Values are trees of shared nodes; every walk keeps its own stack.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/monoid.hpp"
#include "base/semigroup.hpp"
#include "base/show.hpp"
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
  /// Releases a deep tree without recursion: nodes this value alone holds are taken apart here.
  ~Formatted() {
    std::vector<std::shared_ptr<Node>> pending;
    if (node_ && node_.use_count() == 1) pending.push_back(std::move(node_));
    while (!pending.empty()) {
      std::shared_ptr<Node> n = std::move(pending.back());
      pending.pop_back();
      for (auto& c : n->items)
        if (c.node_ && c.node_.use_count() == 1) pending.push_back(std::move(c.node_));
    }
  }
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
struct base::Show<gridset::Formatted<A>> {
  using F = gridset::Formatted<A>;
  static void showsPrec(int d, const F& f, std::string& out) {
    switch (f.kind()) {
      case F::Kind::Empty:
        out.append("Empty");
        return;
      case F::Kind::Plain:
        base::showParen(out, d >= 11, [&] {
          out.append("Plain ");
          base::Show<A>::showsPrec(11, f.leaf(), out);
        });
        return;
      case F::Kind::Concat:
        base::showParen(out, d >= 11, [&] {
          out.append("Concat ");
          base::showsPrec(0, f.items(), out);
        });
        return;
      case F::Kind::Format:
        base::showParen(out, d >= 11, [&] {
          out.append("Format ");
          base::showStringLiteral(f.prefix(), out);
          out.push_back(' ');
          showsPrec(11, f.items().front(), out);
          out.push_back(' ');
          base::showStringLiteral(f.suffix(), out);
        });
        return;
    }
  }
};
