#pragma once
// Headers: titled columns grouped under separators, or no header at all.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/export.hpp"
#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/lazy.hpp"
#include "base/prelude.hpp"
#include "base/text.hpp"
#include "base/traversable.hpp"
#include "gridset/columns.hpp"
#include "gridset/line_style.hpp"
#include "presetval/default.hpp"

namespace gridset {

/// A column or row header over separators S and contents T: a group of members with a separator
/// between each two, a titled column, or no header (with the separator between all columns).
/// A tree of shared nodes: copies share, and a deep tree is freed from the kernel's queue.
template <class S, class T>
class FAMILY_EXPORT HeaderSpec {
 public:
  struct Group {
    S sep;
    std::vector<HeaderSpec> members;
  };
  struct Leaf {
    HeaderColSpec spec;
    T content;
  };
  struct None {
    S sep;
  };
  using Node = std::variant<Group, Leaf, None>;

  HeaderSpec(Node n);  // NOLINT: a case is a header
  HeaderSpec(const HeaderSpec&) = default;
  HeaderSpec(HeaderSpec&&) noexcept = default;
  HeaderSpec& operator=(const HeaderSpec&) = default;
  HeaderSpec& operator=(HeaderSpec&&) noexcept = default;
  ~HeaderSpec();
  /// The case.
  const Node& node() const noexcept { return *node_; }

 private:
  std::shared_ptr<const Node> node_;
};
// Out of line, so that the headers of line-style tables are made and freed in the library.
template <class S, class T>
HeaderSpec<S, T>::HeaderSpec(Node n) : node_(std::make_shared<const Node>(std::move(n))) {}
template <class S, class T>
HeaderSpec<S, T>::~HeaderSpec() {
  if (node_) base::detail::releaseShared(std::move(node_));
}

/// The cases.
template <class S, class T>
HeaderSpec<S, T> groupHS(S s, std::vector<HeaderSpec<S, T>> hs) {
  return {typename HeaderSpec<S, T>::Group{std::move(s), std::move(hs)}};
}
template <class S, class T>
HeaderSpec<S, T> headerHS(HeaderColSpec spec, T x) {
  return {typename HeaderSpec<S, T>::Leaf{std::move(spec), std::move(x)}};
}
template <class S, class T>
HeaderSpec<S, T> noneSepH(S s) {
  return {typename HeaderSpec<S, T>::None{std::move(s)}};
}
/// No header, with the default separator.
template <class S, class T>
HeaderSpec<S, T> noneH() {
  return noneSepH<S, T>(presetval::def<S>());
}
/// The header of one column: its title and how the title cell is placed.
template <class S, class T>
HeaderSpec<S, T> headerH(HeaderColSpec spec, T x) {
  return headerHS<S, T>(std::move(spec), std::move(x));
}
/// A group of members under the caller's separator.
template <class S, class T>
HeaderSpec<S, T> groupH(S s, std::vector<HeaderSpec<S, T>> hs) {
  return groupHS<S, T>(std::move(s), std::move(hs));
}
/// No header, with the default separator: the `Default` of a header.
template <class S, class T>
HeaderSpec<S, T> defHeaderSpec() {
  return noneSepH<S, T>(presetval::def<S>());
}
/// A group of titled columns, pairwise from specs and contents.
template <class S, class T>
HeaderSpec<S, T> fullSepH(S s, const std::vector<HeaderColSpec>& specs, const std::vector<T>& xs) {
  std::vector<HeaderSpec<S, T>> ms;
  for (std::size_t i = 0; i < std::min(specs.size(), xs.size()); ++i) ms.push_back(headerHS<S, T>(specs[i], xs[i]));
  return groupHS<S, T>(std::move(s), std::move(ms));
}
template <class S, class T>
HeaderSpec<S, T> fullH(const std::vector<HeaderColSpec>& specs, const std::vector<T>& xs) {
  return fullSepH<S, T>(presetval::def<S>(), specs, xs);
}
/// One centred title per content, under the given separator.
template <class S, class T>
HeaderSpec<S, T> titlesH(S s, const std::vector<T>& xs) {
  return fullSepH<S, T>(std::move(s), std::vector<HeaderColSpec>(xs.size(), defHeaderColSpec()), xs);
}

/// An item of a flattened header: a separator, or the index of a leaf in column order.
template <class S>
using FlatItem = std::variant<S, std::size_t>;

/// The separators and leaves in column order (an explicit stack: depth costs no call stack).
template <class S, class T>
std::vector<FlatItem<S>> flattenHeaderShape(const HeaderSpec<S, T>& h) {
  std::vector<FlatItem<S>> out;
  struct Frame {
    const HeaderSpec<S, T>* node;
    std::size_t next;
  };
  std::vector<Frame> stack{{&h, 0}};
  std::size_t leaf = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (const auto* g = std::get_if<typename HeaderSpec<S, T>::Group>(&f.node->node())) {
      if (f.next == g->members.size()) {
        stack.pop_back();
        continue;
      }
      if (f.next > 0) out.push_back(FlatItem<S>(std::in_place_index<0>, g->sep));
      const HeaderSpec<S, T>* m = &g->members[f.next++];
      stack.push_back({m, 0});
      continue;
    }
    if (std::holds_alternative<typename HeaderSpec<S, T>::Leaf>(f.node->node()))
      out.push_back(FlatItem<S>(std::in_place_index<1>, leaf++));
    stack.pop_back();
  }
  return out;
}

/// The (spec, content) of every leaf in column order.
template <class S, class T>
std::vector<std::pair<HeaderColSpec, T>> headerContents(const HeaderSpec<S, T>& h) {
  std::vector<std::pair<HeaderColSpec, T>> out;
  std::vector<const HeaderSpec<S, T>*> stack{&h};
  while (!stack.empty()) {
    const HeaderSpec<S, T>* n = stack.back();
    stack.pop_back();
    if (const auto* g = std::get_if<typename HeaderSpec<S, T>::Group>(&n->node())) {
      for (auto it = g->members.rbegin(); it != g->members.rend(); ++it) stack.push_back(&*it);
    } else if (const auto* l = std::get_if<typename HeaderSpec<S, T>::Leaf>(&n->node())) {
      out.emplace_back(l->spec, l->content);
    }
  }
  return out;
}

/// The same tree with every separator passed through `fs` and every content through `ft`;
/// contents are visited in column order. An explicit stack: depth costs no call stack.
template <class S, class T, class FS, class FT>
auto bimap(FS&& fs, FT&& ft, const HeaderSpec<S, T>& h) {
  using S2 = base::Result<FS&, const S&>;
  using T2 = base::Result<FT&, const T&>;
  using In = HeaderSpec<S, T>;
  using Out = HeaderSpec<S2, T2>;
  struct Frame {
    const In* node;
    std::size_t next;
    std::vector<Out> done;
  };
  std::vector<Frame> stack;
  stack.push_back({&h, 0, {}});
  std::optional<Out> ret;
  while (!stack.empty()) {
    Frame& fr = stack.back();
    if (ret) {
      fr.done.push_back(std::move(*ret));
      ret.reset();
    }
    if (const auto* g = std::get_if<typename In::Group>(&fr.node->node())) {
      if (fr.next < g->members.size()) {
        const In* m = &g->members[fr.next++];
        stack.push_back({m, 0, {}});
        continue;
      }
      ret.emplace(groupHS<S2, T2>(fs(g->sep), std::move(fr.done)));
    } else if (const auto* l = std::get_if<typename In::Leaf>(&fr.node->node())) {
      ret.emplace(headerHS<S2, T2>(l->spec, ft(l->content)));
    } else {
      ret.emplace(noneSepH<S2, T2>(fs(std::get<typename In::None>(fr.node->node()).sep)));
    }
    stack.pop_back();
  }
  return std::move(*ret);
}
/// Maps the separators only.
template <class S, class T, class FS>
auto first(FS&& fs, const HeaderSpec<S, T>& h) {
  return bimap(
      std::forward<FS>(fs), [](const T& x) { return x; }, h);
}
/// Maps the contents only.
template <class S, class T, class FT>
auto second(FT&& ft, const HeaderSpec<S, T>& h) {
  return bimap([](const S& s) { return s; }, std::forward<FT>(ft), h);
}

/// The columns and the separators between them in column order: a separator on the left, a
/// content on the right. A `NoneHS` member still takes part in its group's joining.
template <class S, class T>
std::vector<base::Either<S, T>> flattenHeader(const HeaderSpec<S, T>& h) {
  const auto contents = headerContents(h);
  std::vector<base::Either<S, T>> out;
  for (auto& item : flattenHeaderShape(h)) {
    if (const S* s = std::get_if<0>(&item))
      out.push_back(base::Left(*s));
    else
      out.push_back(base::Right(contents[std::get<1>(item)].second));
  }
  return out;
}

/// Every content c paired with the next element of xs in column order, or with d once xs is
/// used up; surplus elements are ignored.
template <class E, class S, class T>
HeaderSpec<S, std::pair<E, T>> zipHeader(const E& d, const std::vector<E>& xs, const HeaderSpec<S, T>& h) {
  std::size_t i = 0;
  return second([&](const T& c) { return std::pair<E, T>(i < xs.size() ? xs[i++] : d, c); }, h);
}

namespace detail {
/// The tree of `shape` with its contents, in column order, taken from `xs`.
template <class T2, class S, class T>
HeaderSpec<S, T2> refillHeader(const HeaderSpec<S, T>& shape, std::vector<T2> xs) {
  std::size_t i = 0;
  return second([&](const T&) { return std::move(xs[i++]); }, shape);
}
}  // namespace detail

/// The tag of `HeaderSpec` over separators S: mapping, folding and traversal act on contents.
template <class S>
struct HeaderSpecF {
  template <class T>
  using apply = HeaderSpec<S, T>;
};

/// Whether the header is `NoneHS`.
template <class S, class T>
const S* noneSeparator(const HeaderSpec<S, T>& h) {
  const auto* n = std::get_if<typename HeaderSpec<S, T>::None>(&h.node());
  return n ? &n->sep : nullptr;
}

}  // namespace gridset

template <class S, class T>
requires presetval::IsDefault<S>
struct presetval::Default<gridset::HeaderSpec<S, T>> {
  static gridset::HeaderSpec<S, T> def() { return gridset::noneH<S, T>(); }
};

template <class S, class T>
struct base::TagTraits<gridset::HeaderSpec<S, T>> {
  using tag = gridset::HeaderSpecF<S>;
  using elem = T;
};

/// Maps the contents; separators, column specifications and the tree stay.
template <class S>
struct base::Functor<gridset::HeaderSpecF<S>> : base::FunctorDefaults<gridset::HeaderSpecF<S>> {
  template <class Fn, class T>
  static gridset::HeaderSpec<S, base::Result<Fn&, const T&>> fmap(Fn&& f, const gridset::HeaderSpec<S, T>& h) {
    return gridset::second(f, h);
  }
};

/// The contents of the leaves in column order.
template <class S>
struct base::Foldable<gridset::HeaderSpecF<S>> : base::FoldableDefaults<gridset::HeaderSpecF<S>> {
  template <class Fn, class B, class T>
  static B foldr(Fn f, B z, const gridset::HeaderSpec<S, T>& h) {
    const auto xs = gridset::headerContents(h);
    for (std::size_t i = xs.size(); i-- > 0;) z = f(xs[i].second, std::move(z));
    return z;
  }
  template <class T>
  static std::vector<T> toList(const gridset::HeaderSpec<S, T>& h) {
    std::vector<T> out;
    for (auto& x : gridset::headerContents(h)) out.push_back(std::move(x.second));
    return out;
  }
  template <class T>
  static std::size_t length(const gridset::HeaderSpec<S, T>& h) {
    return gridset::headerContents(h).size();
  }
  template <class T>
  static bool null(const gridset::HeaderSpec<S, T>& h) {
    return gridset::headerContents(h).empty();
  }
};

/// The contents' effects in column order; `NoneHS` comes back unchanged in `pure`.
template <class S>
struct base::Traversable<gridset::HeaderSpecF<S>> : base::TraversableDefaults<gridset::HeaderSpecF<S>> {
  template <class G, class Fn, class T>
  static auto traverse(Fn f, const gridset::HeaderSpec<S, T>& h) {
    using B = base::ElemOf<base::Result<Fn&, const T&>>;
    auto xs =
        base::Traversable<base::VectorF>::template traverse<G>(f, base::Foldable<gridset::HeaderSpecF<S>>::toList(h));
    return base::Functor<G>::fmap([h](const std::vector<B>& bs) { return gridset::detail::refillHeader<B>(h, bs); },
                                  xs);
  }
};

namespace gridset {
// The headers of line-style tables over the common title types are compiled into the library
// once: made, freed, and built from a list of titles.
#define GRIDSET_DETAIL_HEADER(PREFIX, T)                                                                          \
  PREFIX template HeaderSpec<LineStyle, T>::HeaderSpec(HeaderSpec<LineStyle, T>::Node);                           \
  PREFIX template HeaderSpec<LineStyle, T>::~HeaderSpec();                                                        \
  PREFIX template FAMILY_EXPORT HeaderSpec<LineStyle, T> titlesH<LineStyle, T>(LineStyle, const std::vector<T>&); \
  PREFIX template FAMILY_EXPORT HeaderSpec<LineStyle, T> noneH<LineStyle, T>();
#define GRIDSET_DETAIL_HEADERS(PREFIX)        \
  GRIDSET_DETAIL_HEADER(PREFIX, base::String) \
  GRIDSET_DETAIL_HEADER(PREFIX, base::Text)   \
  GRIDSET_DETAIL_HEADER(PREFIX, std::string)
GRIDSET_DETAIL_HEADERS(extern)
}  // namespace gridset
