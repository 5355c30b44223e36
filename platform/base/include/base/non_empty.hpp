#pragma once
// NonEmpty<T>: a list with at least one element, held as its first element and the others.
//
// Example:
//   base::NonEmpty<int> xs(1, {2, 3});                // 1 :| [2,3]
//   auto ys = base::nonEmpty(std::vector<int>{});     // std::nullopt
//   int h = xs.head();
//   std::vector<int> rest = xs.tail(), all = xs.toList();
#include <algorithm>
#include <compare>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/prelude.hpp"
#include "base/show.hpp"

namespace base {

/// A list with at least one element: a head and a vector tail.
template <class T>
class NonEmpty {
 public:
  using value_type = T;

  explicit NonEmpty(T head, std::vector<T> tail = {}) : head_(std::move(head)), tail_(std::move(tail)) {}

  /// The non-empty list of the elements, or nothing for an empty vector.
  static std::optional<NonEmpty> fromList(std::vector<T> xs) {
    if (xs.empty()) return std::nullopt;
    std::vector<T> t(std::make_move_iterator(xs.begin() + 1), std::make_move_iterator(xs.end()));
    return NonEmpty(std::move(xs.front()), std::move(t));
  }
  static NonEmpty singleton(T x) { return NonEmpty(std::move(x)); }

  const T& head() const noexcept { return head_; }
  const std::vector<T>& tail() const noexcept { return tail_; }
  const T& last() const noexcept { return tail_.empty() ? head_ : tail_.back(); }
  std::size_t size() const noexcept { return 1 + tail_.size(); }
  /// Element i (0 is the head); unchecked beyond size().
  const T& operator[](std::size_t i) const noexcept { return i == 0 ? head_ : tail_[i - 1]; }

  std::vector<T> toList() const {
    std::vector<T> out;
    out.reserve(size());
    out.push_back(head_);
    out.insert(out.end(), tail_.begin(), tail_.end());
    return out;
  }

  /// `x <| xs`: x in front.
  NonEmpty cons(T x) const {
    std::vector<T> t;
    t.reserve(size());
    t.push_back(head_);
    t.insert(t.end(), tail_.begin(), tail_.end());
    return NonEmpty(std::move(x), std::move(t));
  }
  /// f over every element.
  template <class F>
  auto map(F f) const -> NonEmpty<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    std::vector<U> t;
    t.reserve(tail_.size());
    U h = std::invoke(f, head_);
    for (const auto& x : tail_) t.push_back(std::invoke(f, x));
    return NonEmpty<U>(std::move(h), std::move(t));
  }
  /// The concatenation (`<>`).
  NonEmpty append(const NonEmpty& o) const {
    std::vector<T> t = tail_;
    t.reserve(tail_.size() + o.size());
    t.push_back(o.head_);
    t.insert(t.end(), o.tail_.begin(), o.tail_.end());
    return NonEmpty(head_, std::move(t));
  }

  class iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using pointer = const T*;
    using iterator_category = std::forward_iterator_tag;
    iterator() = default;
    iterator(const NonEmpty* ne, std::size_t i) : ne_(ne), i_(i) {}
    const T& operator*() const { return (*ne_)[i_]; }
    const T* operator->() const { return &(*ne_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      auto c = *this;
      ++i_;
      return c;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }

   private:
    const NonEmpty* ne_ = nullptr;
    std::size_t i_ = 0;
  };
  using const_iterator = iterator;
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }

  friend bool operator==(const NonEmpty&, const NonEmpty&) = default;
  /// Lexicographic, as the lists of the elements.
  friend auto operator<=>(const NonEmpty& a, const NonEmpty& b) requires requires(const T& x) {
    detail::synthThreeWay(x, x);
  }
  {
    using Cat = detail::SynthThreeWayResult<T>;
    if (auto c = detail::synthThreeWay(a.head_, b.head_); c != 0) return Cat(c);
    return Cat(std::lexicographical_compare_three_way(a.tail_.begin(), a.tail_.end(), b.tail_.begin(), b.tail_.end(),
                                                      detail::synthThreeWay));
  }

 private:
  T head_;
  std::vector<T> tail_;
};

template <class T>
NonEmpty(T, std::vector<T>) -> NonEmpty<T>;

/// `nonEmpty xs`: the non-empty list of xs, or nothing when xs is empty.
template <class T>
std::optional<NonEmpty<T>> nonEmpty(std::vector<T> xs) {
  return NonEmpty<T>::fromList(std::move(xs));
}

/// `1 :| [2,3]`: the infix constructor of fixity 5.
template <IsShow T>
struct Show<NonEmpty<T>> {
  static void showsPrec(int d, const NonEmpty<T>& xs, std::string& out) {
    showInfix(out, d, 5, xs.head(), " :| ", xs.tail());
  }
};

}  // namespace base
