#pragma once
// A persistent singly linked list for the queue's snapshots: shared cells, O(1) cons, and a
// destructor that walks the chain in a loop (a million queued jobs must not recurse).
#include <atomic>
#include <cstddef>
#include <utility>

namespace scheduler::detail {

template <class T>
class PList {
  struct Node {
    std::atomic<long> refs{1};
    T head;
    Node* next;
  };

 public:
  PList() noexcept = default;
  PList(const PList& o) noexcept : n_(o.n_) {
    if (n_) n_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  PList(PList&& o) noexcept : n_(std::exchange(o.n_, nullptr)) {}
  PList& operator=(PList o) noexcept {
    std::swap(n_, o.n_);
    return *this;
  }
  ~PList() { release(n_); }

  static PList cons(T x, PList rest) {
    PList r;
    r.n_ = new Node{{1}, std::move(x), std::exchange(rest.n_, nullptr)};
    return r;
  }
  bool empty() const noexcept { return n_ == nullptr; }
  const T& head() const noexcept { return n_->head; }
  PList tail() const noexcept {
    PList r;
    r.n_ = n_->next;
    if (r.n_) r.n_->refs.fetch_add(1, std::memory_order_relaxed);
    return r;
  }
  PList reverse() const {
    PList r;
    for (Node* p = n_; p; p = p->next) r = cons(p->head, std::move(r));
    return r;
  }
  /// Makes rest the tail of this list's first cell, which nobody else may hold yet (a cell being
  /// prepared for publication).
  void relink(PList rest) noexcept {
    release(n_->next);
    n_->next = std::exchange(rest.n_, nullptr);
  }
  /// The address of the first element, stable for as long as its cell lives.
  const T* headPtr() const noexcept { return &n_->head; }
  template <class F>
  void forEach(F&& f) const {
    for (Node* p = n_; p; p = p->next) f(p->head);
  }

 private:
  static void release(Node* p) noexcept {
    while (p && p->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      Node* next = p->next;
      delete p;
      p = next;
    }
  }
  Node* n_ = nullptr;
};

}  // namespace scheduler::detail
