#pragma once
// Headers: titled columns grouped under separators, or no header at all.
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "gridset/columns.hpp"
#include "presetval/default.hpp"

namespace gridset {

/// A column or row header over separators S and contents T: a group of members with a separator
/// between each two, a titled column, or no header (with the separator between all columns).
template <class S, class T>
struct HeaderSpec {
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
  std::variant<Group, Leaf, None> node;
};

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
    if (const auto* g = std::get_if<typename HeaderSpec<S, T>::Group>(&f.node->node)) {
      if (f.next == g->members.size()) {
        stack.pop_back();
        continue;
      }
      if (f.next > 0) out.push_back(FlatItem<S>(std::in_place_index<0>, g->sep));
      const HeaderSpec<S, T>* m = &g->members[f.next++];
      stack.push_back({m, 0});
      continue;
    }
    if (std::holds_alternative<typename HeaderSpec<S, T>::Leaf>(f.node->node))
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
    if (const auto* g = std::get_if<typename HeaderSpec<S, T>::Group>(&n->node)) {
      for (auto it = g->members.rbegin(); it != g->members.rend(); ++it) stack.push_back(&*it);
    } else if (const auto* l = std::get_if<typename HeaderSpec<S, T>::Leaf>(&n->node)) {
      out.emplace_back(l->spec, l->content);
    }
  }
  return out;
}

/// Whether the header is `NoneHS`.
template <class S, class T>
const S* noneSeparator(const HeaderSpec<S, T>& h) {
  const auto* n = std::get_if<typename HeaderSpec<S, T>::None>(&h.node);
  return n ? &n->sep : nullptr;
}

}  // namespace gridset

template <class S, class T>
requires presetval::IsDefault<S>
struct presetval::Default<gridset::HeaderSpec<S, T>> {
  static gridset::HeaderSpec<S, T> def() { return gridset::noneH<S, T>(); }
};
