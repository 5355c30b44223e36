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
  Ref(std::shared_ptr<const T> p) noexcept : p_(std::move(p)) {}
  /// A new node holding `value`.
  static Ref make(T value) { return Ref(std::make_shared<const T>(std::move(value))); }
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
  ~Ref() {
    if (p_) base::detail::releaseShared(std::move(p_));
  }
  void swap(Ref& o) noexcept { p_.swap(o.p_); }

  const T& operator*() const noexcept { return *p_; }
  const T* operator->() const noexcept { return p_.get(); }
  const T* get() const noexcept { return p_.get(); }
  explicit operator bool() const noexcept { return static_cast<bool>(p_); }

  /// Structural equality of the nodes (an empty link equals only an empty link).
  friend bool operator==(const Ref& a, const Ref& b) {
    if (a.p_ == b.p_) return true;
    if (!a.p_ || !b.p_) return false;
    return detail::equalDeferred(a.p_.get(), b.p_.get(), [](const void* x, const void* y) {
      return *static_cast<const T*>(x) == *static_cast<const T*>(y);
    });
  }

 private:
  std::shared_ptr<const T> p_;
};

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
