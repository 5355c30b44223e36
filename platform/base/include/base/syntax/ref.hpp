#pragma once
// Ref<T>: the shared, immutable link between syntax-tree nodes. Trees can nest as deep as a
// generator likes, so freeing and comparing them must not recurse once per level: a Ref hands its
// node to the kernel's release queue, and a comparison met inside another one is queued and done
// by the outermost comparison in a loop.
#include <memory>
#include <string>
#include <utility>
#include "base/export.hpp"

#include "base/show.hpp"

namespace base::detail {
/// Drops one holder of p; the last one frees it from a loop, never nested (base/lazy.hpp).
FAMILY_EXPORT void releaseShared(std::shared_ptr<const void> p) noexcept;
}  // namespace base::detail

namespace base::syntax {

namespace detail {
/// Compares *a and *b with `eq`. Inside a running comparison the pair is queued and counted as
/// equal for now; the outermost call works through the queue and gives the conjunction.
FAMILY_EXPORT bool equalDeferred(const void* a, const void* b, bool (*eq)(const void*, const void*));
/// The node a Ref links, erased: freeing it (through the release queue) is compiled once in the
/// kernel for every node type, not in each program for each one.
struct FAMILY_EXPORT RefLink {
  std::shared_ptr<const void> p;
  RefLink() noexcept = default;
  explicit RefLink(std::shared_ptr<const void> q) noexcept : p(std::move(q)) {}
  RefLink(const RefLink&) noexcept = default;
  RefLink(RefLink&&) noexcept = default;
  RefLink& operator=(const RefLink&) = delete;
  RefLink& operator=(RefLink&&) = delete;
  ~RefLink();
};
/// Shows *node with `show` at precedence d. Inside a running display the node is left as a
/// placeholder and shown later by the outermost call, which then puts the pieces together in a loop.
FAMILY_EXPORT void showDeferred(int d, const void* node, void (*show)(int, const void*, std::string&),
                                std::string& out);
}  // namespace detail

/// A shared link to an immutable node.
template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::shared_ptr<const T> p) noexcept : link_(std::move(p)) {}
  /// A new node holding `value`.
  static Ref make(T value);
  Ref(const Ref&) noexcept = default;
  Ref(Ref&&) noexcept = default;
  Ref& operator=(const Ref& o) noexcept {
    Ref(o).swap(*this);
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    Ref(std::move(o)).swap(*this);
    return *this;
  }
  void swap(Ref& o) noexcept { link_.p.swap(o.link_.p); }

  const T& operator*() const noexcept { return *get(); }
  const T* operator->() const noexcept { return get(); }
  const T* get() const noexcept { return static_cast<const T*>(link_.p.get()); }
  explicit operator bool() const noexcept { return static_cast<bool>(link_.p); }

  /// Structural equality of the nodes (an empty link equals only an empty link).
  friend bool operator==(const Ref& a, const Ref& b) {
    if (a.get() == b.get()) return true;
    if (!a || !b) return false;
    return detail::equalDeferred(a.get(), b.get(), [](const void* x, const void* y) {
      return *static_cast<const T*>(x) == *static_cast<const T*>(y);
    });
  }

 private:
  detail::RefLink link_;
};

// Not inline, so that the kernel's copies for the tree's node types (tree.hpp) serve every program.
template <class T>
Ref<T> Ref<T>::make(T value) {
  return Ref(std::make_shared<const T>(std::move(value)));
}

}  // namespace base::syntax

/// A link shows as its node.
template <class T>
struct base::Show<base::syntax::Ref<T>> {
  static void showsPrec(int d, const base::syntax::Ref<T>& r, std::string& out) {
    if (r)
      base::syntax::detail::showDeferred(
          d, r.get(), [](int p, const void* x, std::string& o) { Show<T>::showsPrec(p, *static_cast<const T*>(x), o); },
          out);
    else
      out.append("<empty>");
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace base::syntax {
using base::operator<<;
}
