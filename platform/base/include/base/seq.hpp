#pragma once
// Seq<T>: a finite sequence held as a slice of shared immutable storage, so that its length,
// its first element and splitting it at a position cost O(1) and copy nothing.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"

namespace base {

/// An immutable sequence: a window [offset, offset + size) onto shared storage.
template <class T>
class Seq {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;

  Seq() = default;
  Seq(std::initializer_list<T> xs) : Seq(std::vector<T>(xs)) {}
  explicit Seq(std::vector<T> xs)
      : data_(std::make_shared<const std::vector<T>>(std::move(xs))), off_(0), len_(data_->size()) {}

  std::size_t size() const noexcept { return len_; }
  bool empty() const noexcept { return len_ == 0; }
  /// The element at i (0 <= i < size()); an index outside raises "Seq.index: index out of bounds".
  const T& operator[](std::size_t i) const {
    if (i >= len_) error("Seq.index: index out of bounds");
    return (*data_)[off_ + i];
  }
  /// The first element; on an empty sequence raises "Seq.front: empty sequence".
  const T& front() const {
    if (len_ == 0) error("Seq.front: empty sequence");
    return (*data_)[off_];
  }
  /// All but the first n elements (all of them gone when n >= size()).
  Seq drop(std::size_t n) const {
    n = std::min(n, len_);
    return Seq(data_, off_ + n, len_ - n);
  }
  /// The first n elements (the whole sequence when n >= size()).
  Seq take(std::size_t n) const { return Seq(data_, off_, std::min(n, len_)); }
  /// (take n, drop n).
  std::pair<Seq, Seq> splitAt(std::size_t n) const { return {take(n), drop(n)}; }
  /// x in front of this sequence (copies the elements: O(size)).
  Seq cons(T x) const {
    std::vector<T> v;
    v.reserve(len_ + 1);
    v.push_back(std::move(x));
    v.insert(v.end(), begin(), end());
    return Seq(std::move(v));
  }
  /// The elements in order, as a vector.
  std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

  const_iterator begin() const noexcept { return data_ ? data_->begin() + static_cast<std::ptrdiff_t>(off_) : it0(); }
  const_iterator end() const noexcept { return begin() + static_cast<std::ptrdiff_t>(len_); }

  friend bool operator==(const Seq& a, const Seq& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
  friend auto operator<=>(const Seq& a, const Seq& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  Seq(std::shared_ptr<const std::vector<T>> d, std::size_t off, std::size_t len)
      : data_(std::move(d)), off_(off), len_(len) {}
  static const_iterator it0() noexcept {
    static const std::vector<T> none;
    return none.begin();
  }

  std::shared_ptr<const std::vector<T>> data_;
  std::size_t off_ = 0;
  std::size_t len_ = 0;
};

/// The tag of Seq: mapping builds the new sequence at once (elements are stored values).
struct SeqF {
  template <class A>
  using apply = Seq<A>;
};
template <class A>
struct TagTraits<Seq<A>> {
  using tag = SeqF;
  using elem = A;
};
template <>
struct Functor<SeqF> : FunctorDefaults<SeqF> {
  template <class Fn, class A>
  static Seq<Result<Fn&, const A&>> fmap(Fn&& f, const Seq<A>& xs) {
    std::vector<Result<Fn&, const A&>> out;
    out.reserve(xs.size());
    for (const auto& x : xs) out.push_back(f(x));
    return Seq<Result<Fn&, const A&>>(std::move(out));
  }
};

}  // namespace base
