#pragma once
// The representation of a difference list: an immutable tree with one node per building
// operation, read by one walker (`run`) that keeps what is still to come on an explicit,
// persistent stack. Nothing recurses on the shape of the tree: a million left-nested appends
// are read, and dropped, in loops.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "base/lazy.hpp"
#include "base/lazy_list.hpp"

namespace hopseq {

template <class T>
class Hopseq;

namespace detail {

[[noreturn]] void throwEmptyHead();
[[noreturn]] void throwEmptyTail();
[[noreturn]] void throwNegativeMultiplier();
[[noreturn]] void throwEndless(const char* op);

template <class T>
struct Node;
template <class T>
using NodePtr = std::shared_ptr<const Node<T>>;

/// Frees a chain of uniquely owned values in a loop: `children(x, out)` moves x's owned
/// pointers into out, so that x's own destructor finds nothing left to recurse into.
template <class Ptr, class Children>
void releaseIteratively(std::vector<Ptr>& pending, Children children) {
  while (!pending.empty()) {
    Ptr p = std::move(pending.back());
    pending.pop_back();
    if (p && p.use_count() == 1) children(const_cast<std::remove_const_t<typename Ptr::element_type>&>(*p), pending);
  }
}

template <class T>
struct Node {
  using List = base::LazyList<T>;
  using Tail = typename List::LazyTail;
  /// A wrapped function from the list that follows to the whole list.
  using Function = std::function<List(Tail)>;

  struct Single {
    T x;
  };
  struct FromList {
    List xs;
  };
  struct Append {
    NodePtr<T> p, q;
  };
  /// x in front of q, and p followed by x: one node where a single element meets a list.
  struct Cons {
    T x;
    NodePtr<T> q;
  };
  struct Snoc {
    NodePtr<T> p;
    T x;
  };
  struct Concat {
    base::LazyList<Hopseq<T>> pieces;
  };
  struct Replicate {
    std::int64_t n;
    T x;
  };
  /// A plain list computed afresh on each application (map, unfoldr).
  struct Deferred {
    std::function<List()> make;
  };
  struct Wrapped {
    Function f;
  };
  std::variant<Single, FromList, Append, Cons, Snoc, Concat, Replicate, Deferred, Wrapped> v;

  template <class V>
  explicit Node(V x) : v(std::move(x)) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() {
    std::vector<NodePtr<T>> pending;
    moveChildren(*this, pending);
    if (!pending.empty()) releaseIteratively(pending, moveChildren);
  }

 private:
  static void moveChildren(Node& n, std::vector<NodePtr<T>>& out) {
    if (auto* a = std::get_if<Append>(&n.v)) {
      if (a->p) out.push_back(std::move(a->p));
      if (a->q) out.push_back(std::move(a->q));
    } else if (auto* c = std::get_if<Cons>(&n.v)) {
      if (c->q) out.push_back(std::move(c->q));
    } else if (auto* s = std::get_if<Snoc>(&n.v)) {
      if (s->p) out.push_back(std::move(s->p));
    }
  }
};

/// What the walker still has to produce, top first; shared between the tails it hands out.
template <class T>
struct Frame {
  using List = base::LazyList<T>;
  struct ListRest {
    typename List::LazyTail rest;
  };
  struct PiecesRest {
    typename base::LazyList<Hopseq<T>>::LazyTail rest;
  };
  struct Repeat {
    std::int64_t m;
    T x;
  };
  std::variant<NodePtr<T>, ListRest, PiecesRest, Repeat> item;
  std::shared_ptr<const Frame> next;

  template <class I>
  Frame(I i, std::shared_ptr<const Frame> n) : item(std::move(i)), next(std::move(n)) {}
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  ~Frame() {
    if (!next) return;
    std::vector<std::shared_ptr<const Frame>> pending;
    pending.push_back(std::move(next));
    releaseIteratively(pending, [](Frame& f, std::vector<std::shared_ptr<const Frame>>& out) {
      if (f.next) out.push_back(std::move(f.next));
    });
  }
};

template <class T>
using Stack = std::shared_ptr<const Frame<T>>;

template <class T>
base::LazyList<T> run(Stack<T> stack, typename base::LazyList<T>::LazyTail end);

template <class T>
typename base::LazyList<T>::LazyTail deferRun(Stack<T> stack, typename base::LazyList<T>::LazyTail end) {
  return typename base::LazyList<T>::LazyTail(
      [stack = std::move(stack), end = std::move(end)] { return run<T>(stack, end); });
}

template <class T>
Stack<T> push(Stack<T> s, auto item) {
  return std::make_shared<const Frame<T>>(std::move(item), std::move(s));
}

/// Produces the first cell of what `stack` holds followed by `end`; each later cell comes from
/// the tail thunk it leaves behind.
template <class T>
base::LazyList<T> run(Stack<T> stack, typename base::LazyList<T>::LazyTail end) {
  using List = base::LazyList<T>;
  using N = Node<T>;
  using F = Frame<T>;
  while (stack) {
    Stack<T> top = stack;
    stack = top->next;
    if (auto* np = std::get_if<NodePtr<T>>(&top->item)) {
      const NodePtr<T>& n = *np;
      if (!n) continue;
      if (auto* s = std::get_if<typename N::Single>(&n->v)) return List::cons(s->x, deferRun<T>(stack, end));
      if (auto* l = std::get_if<typename N::FromList>(&n->v)) {
        if (l->xs.isNil()) continue;
        return List::cons(l->xs.head(), deferRun<T>(push<T>(stack, typename F::ListRest{l->xs.tailLazy()}), end));
      }
      if (auto* a = std::get_if<typename N::Append>(&n->v)) {
        stack = push<T>(push<T>(std::move(stack), a->q), a->p);
        continue;
      }
      if (auto* c = std::get_if<typename N::Cons>(&n->v))
        return List::cons(c->x, deferRun<T>(push<T>(stack, c->q), end));
      if (auto* sn = std::get_if<typename N::Snoc>(&n->v)) {
        stack = push<T>(push<T>(std::move(stack), typename F::Repeat{1, sn->x}), sn->p);
        continue;
      }
      if (auto* c = std::get_if<typename N::Concat>(&n->v)) {
        if (c->pieces.isNil()) continue;
        stack =
            push<T>(push<T>(std::move(stack), typename F::PiecesRest{c->pieces.tailLazy()}), c->pieces.head().node());
        continue;
      }
      if (auto* r = std::get_if<typename N::Replicate>(&n->v)) {
        stack = push<T>(std::move(stack), typename F::Repeat{r->n, r->x});
        continue;
      }
      if (auto* d = std::get_if<typename N::Deferred>(&n->v)) {
        List xs = d->make();
        if (xs.isNil()) continue;
        return List::cons(xs.head(), deferRun<T>(push<T>(stack, typename F::ListRest{xs.tailLazy()}), end));
      }
      // A wrapped function gets the rest unevaluated, as a well-formed one expects.
      return std::get<typename N::Wrapped>(n->v).f(deferRun<T>(stack, end));
    }
    if (auto* l = std::get_if<typename F::ListRest>(&top->item)) {
      const List& xs = l->rest.force();
      if (xs.isNil()) continue;
      return List::cons(xs.head(), deferRun<T>(push<T>(stack, typename F::ListRest{xs.tailLazy()}), end));
    }
    if (auto* p = std::get_if<typename F::PiecesRest>(&top->item)) {
      const auto& pieces = p->rest.force();
      if (pieces.isNil()) continue;
      stack = push<T>(push<T>(std::move(stack), typename F::PiecesRest{pieces.tailLazy()}), pieces.head().node());
      continue;
    }
    const auto& r = std::get<typename F::Repeat>(top->item);
    if (r.m <= 0) continue;
    return List::cons(r.x, deferRun<T>(push<T>(stack, typename F::Repeat{r.m - 1, r.x}), end));
  }
  return end.force();
}

/// Visits every element in order without building the lazy list: a loop over a plain stack.
/// `visit` returns false to stop. A wrapped function hands the walk over to the lazy road for
/// what is left, since it needs the rest as a list.
template <class T, class V>
void walkStrict(const NodePtr<T>& root, V&& visit) {
  using N = Node<T>;
  using F = Frame<T>;
  using List = base::LazyList<T>;
  using Pieces = base::LazyList<Hopseq<T>>;
  using Item = std::variant<NodePtr<T>, List, Pieces, T>;
  std::vector<Item> stack;
  if (root) stack.emplace_back(root);
  auto visitList = [&visit](const List& xs) {
    for (const T& x : xs)
      if (!visit(x)) return false;
    return true;
  };
  while (!stack.empty()) {
    Item it = std::move(stack.back());
    stack.pop_back();
    if (auto* xs = std::get_if<List>(&it)) {
      if (!visitList(*xs)) return;
      continue;
    }
    if (auto* one = std::get_if<T>(&it)) {
      if (!visit(*one)) return;
      continue;
    }
    if (auto* ps = std::get_if<Pieces>(&it)) {
      if (ps->isNil()) continue;
      NodePtr<T> first = ps->head().node();
      stack.emplace_back(Pieces(ps->tail()));
      stack.emplace_back(std::move(first));
      continue;
    }
    const NodePtr<T>& n = std::get<NodePtr<T>>(it);
    if (!n) continue;
    if (auto* x = std::get_if<typename N::Single>(&n->v)) {
      if (!visit(x->x)) return;
    } else if (auto* l = std::get_if<typename N::FromList>(&n->v)) {
      if (!visitList(l->xs)) return;
    } else if (auto* a = std::get_if<typename N::Append>(&n->v)) {
      stack.emplace_back(a->q);
      stack.emplace_back(a->p);
    } else if (auto* c = std::get_if<typename N::Cons>(&n->v)) {
      if (!visit(c->x)) return;
      stack.emplace_back(c->q);
    } else if (auto* sn = std::get_if<typename N::Snoc>(&n->v)) {
      stack.emplace_back(std::in_place_type<T>, sn->x);
      stack.emplace_back(sn->p);
    } else if (auto* c = std::get_if<typename N::Concat>(&n->v)) {
      stack.emplace_back(c->pieces);
    } else if (auto* r = std::get_if<typename N::Replicate>(&n->v)) {
      for (std::int64_t m = r->n; m > 0; --m)
        if (!visit(r->x)) return;
    } else if (auto* d = std::get_if<typename N::Deferred>(&n->v)) {
      if (!visitList(d->make())) return;
    } else {
      Stack<T> rest;
      for (Item& i : stack) {
        if (auto* np = std::get_if<NodePtr<T>>(&i))
          rest = push<T>(std::move(rest), std::move(*np));
        else if (auto* xs = std::get_if<List>(&i))
          rest = push<T>(std::move(rest), typename F::ListRest{List::LazyTail::ready(std::move(*xs))});
        else if (auto* one = std::get_if<T>(&i))
          rest = push<T>(std::move(rest), typename F::Repeat{1, std::move(*one)});
        else
          rest =
              push<T>(std::move(rest), typename F::PiecesRest{Pieces::LazyTail::ready(std::move(std::get<Pieces>(i)))});
      }
      visitList(std::get<typename N::Wrapped>(n->v).f(deferRun<T>(std::move(rest), List::LazyTail::ready(List()))));
      return;
    }
  }
}

}  // namespace detail
}  // namespace hopseq
