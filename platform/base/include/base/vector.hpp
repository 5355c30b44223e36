#pragma once
// Vector kinds: immutable slices over shared storage, one template per kind so that each kind is
// its own type (boxed, unboxed, storable, primitive), with a mutable form that is filled and then
// frozen in place. Distinct from std::vector, which stays the list-like container.
//
// Example:
//   auto m = base::MVector<int>::unsafeNew(3);   // uninitialised slots
//   for (int i = 0; i < 3; ++i) m.unsafeWrite(i, 7 * i);
//   base::Vector<int> v = unsafeFreeze(std::move(m));   // no copy
//
// Unboxed, storable and primitive elements are plain bytes (trivially copyable); the storable
// kind's storage is aligned to the element's alignment.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

/// The vector kinds.
struct BoxedKind {};
struct UnboxedKind {};
struct StorableKind {};
struct PrimitiveKind {};

template <class Kind, class T>
class MVectorOf;

/// An immutable vector of kind Kind: a slice (offset, length) of shared storage.
template <class Kind, class T>
class VectorOf {
  static_assert(std::is_same_v<Kind, BoxedKind> || std::is_trivially_copyable_v<T>,
                "unboxed, storable and primitive vectors hold plain bytes");

 public:
  using value_type = T;
  using kind = Kind;

  /// The empty vector.
  VectorOf() = default;
  /// The elements of xs, in order.
  static VectorOf fromList(std::vector<T> xs) {
    auto n = xs.size();
    return VectorOf(std::make_shared<const std::vector<T>>(std::move(xs)), 0, n);
  }
  static VectorOf of(std::initializer_list<T> xs) { return fromList(std::vector<T>(xs)); }

  std::size_t length() const noexcept { return len_; }
  bool null() const noexcept { return len_ == 0; }
  /// Element i, unchecked.
  const T& unsafeIndex(std::size_t i) const noexcept { return (*store_)[off_ + i]; }
  const T& operator[](std::size_t i) const noexcept { return unsafeIndex(i); }
  const T* data() const noexcept { return store_ ? store_->data() + off_ : nullptr; }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + len_; }
  /// n elements from i, sharing the storage; unchecked.
  VectorOf unsafeSlice(std::size_t i, std::size_t n) const { return VectorOf(store_, off_ + i, n); }
  std::vector<T> toList() const { return std::vector<T>(begin(), end()); }

  friend bool operator==(const VectorOf& a, const VectorOf& b) requires std::equality_comparable<T> {
    if (a.len_ != b.len_) return false;
    for (std::size_t i = 0; i < a.len_; ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  friend class MVectorOf<Kind, T>;
  VectorOf(std::shared_ptr<const std::vector<T>> s, std::size_t off, std::size_t len)
      : store_(std::move(s)), off_(off), len_(len) {}
  std::shared_ptr<const std::vector<T>> store_;
  std::size_t off_ = 0;
  std::size_t len_ = 0;
};

/// The mutable form: allocated, written, then frozen without a copy.
template <class Kind, class T>
class MVectorOf {
 public:
  /// n slots (plain elements uninitialised in meaning; boxed ones default-constructed).
  static MVectorOf unsafeNew(std::size_t n) {
    MVectorOf m;
    m.store_ = std::make_shared<std::vector<T>>(n);
    return m;
  }
  std::size_t length() const noexcept { return store_ ? store_->size() : 0; }
  /// Stores x at i, unchecked.
  void unsafeWrite(std::size_t i, T x) { (*store_)[i] = std::move(x); }
  /// Grows to n slots, keeping the written ones (for fills that do not trust a count).
  void unsafeGrow(std::size_t n) { store_->resize(n); }

  /// The vector of the written storage, which the mutable form gives up.
  friend VectorOf<Kind, T> unsafeFreeze(MVectorOf&& m) { return std::move(m).freeze(); }

 private:
  // A member, not the friend itself, builds the vector: the vector befriends this class, and a
  // friend function defined here is no member of it.
  VectorOf<Kind, T> freeze() && {
    const std::size_t n = length();
    if (!store_) return {};
    return VectorOf<Kind, T>(std::shared_ptr<const std::vector<T>>(std::move(store_)), 0, n);
  }
  std::shared_ptr<std::vector<T>> store_;
};

template <class T>
using Vector = VectorOf<BoxedKind, T>;
template <class T>
using UVector = VectorOf<UnboxedKind, T>;
template <class T>
using SVector = VectorOf<StorableKind, T>;
template <class T>
using PVector = VectorOf<PrimitiveKind, T>;
template <class T>
using MVector = MVectorOf<BoxedKind, T>;
template <class T>
using MUVector = MVectorOf<UnboxedKind, T>;
template <class T>
using MSVector = MVectorOf<StorableKind, T>;
template <class T>
using MPVector = MVectorOf<PrimitiveKind, T>;

}  // namespace base
