#pragma once
// Builders that run in any Quote computation: they run their operands in the order given here and
// put the results into a node.
#include <string>
#include <utility>
#include <vector>

#include "base/syntax/q.hpp"

namespace base::syntax {

namespace detail {
/// Runs the computations first to last and gives their results in order: a right fold whose step
/// joins an element and the sequenced rest with liftA2. The rest is kept as a shared list so a
/// long fold stays linear.
template <class T>
struct SeqCell {
  T head;
  std::shared_ptr<const SeqCell> tail;
  ~SeqCell() {
    if (tail) base::detail::releaseShared(std::move(tail));
  }
};
template <class T>
using SeqList = std::shared_ptr<const SeqCell<T>>;

template <class M, class T>
App<M, SeqList<T>> sequenceCells(const std::vector<App<M, T>>& ms) {
  App<M, SeqList<T>> acc = Applicative<M>::pure(SeqList<T>());
  for (std::size_t i = ms.size(); i-- > 0;)
    acc = Applicative<M>::liftA2(
        [](const T& x, const SeqList<T>& rest) {
          return SeqList<T>(std::make_shared<const SeqCell<T>>(SeqCell<T>{x, rest}));
        },
        ms[i], acc);
  return acc;
}
template <class T>
std::vector<T> cellsToVector(const SeqList<T>& l) {
  std::vector<T> out;
  for (const SeqCell<T>* c = l.get(); c; c = c->tail.get()) out.push_back(c->head);
  return out;
}
}  // namespace detail

/// Runs the computations first to last; their results in order.
template <class M, class T>
App<M, std::vector<T>> sequenceA(const std::vector<App<M, T>>& ms) {
  return Monad<M>::bind(detail::sequenceCells<M, T>(ms),
                        [](const detail::SeqList<T>& l) { return Monad<M>::return_(detail::cellsToVector(l)); });
}

/// `appT f x`: runs f, then x; the application of the one to the other.
template <class M>
App<M, TypeP> appT(const App<M, TypeP>& f, const App<M, TypeP>& x) {
  return Monad<M>::bind(f, [x](const TypeP& a) {
    return Monad<M>::bind(x, [a](const TypeP& b) { return Monad<M>::return_(mkType(AppT{a, b})); });
  });
}
/// `cxt ps`: runs the predicates first to last.
template <class M>
App<M, Cxt> cxt(const std::vector<App<M, Pred>>& ps) {
  return sequenceA<M, Pred>(ps);
}
/// `doE m stmts`: runs the statements first to last; a do-block qualified with m when given.
template <class M>
App<M, ExpP> doE(std::optional<ModName> m, const std::vector<App<M, Stmt>>& ss) {
  return Monad<M>::bind(sequenceA<M, Stmt>(ss), [m = std::move(m)](const std::vector<Stmt>& xs) {
    return Monad<M>::return_(ExpP::make(Exp{DoE{m, xs}}));
  });
}
/// `mdoE m stmts`: as doE, for a recursive do-block.
template <class M>
App<M, ExpP> mdoE(std::optional<ModName> m, const std::vector<App<M, Stmt>>& ss) {
  return Monad<M>::bind(sequenceA<M, Stmt>(ss), [m = std::move(m)](const std::vector<Stmt>& xs) {
    return Monad<M>::return_(ExpP::make(Exp{MDoE{m, xs}}));
  });
}
/// `conP n types pats`: runs the types, then the patterns, first to last.
template <class M>
App<M, PatP> conP(Name n, const std::vector<App<M, TypeP>>& ts, const std::vector<App<M, PatP>>& ps) {
  return Monad<M>::bind(sequenceA<M, TypeP>(ts), [n = std::move(n), ps](const std::vector<TypeP>& tys) {
    return Monad<M>::bind(sequenceA<M, PatP>(ps), [n, tys](const std::vector<PatP>& args) {
      return Monad<M>::return_(PatP::make(Pat{ConP{n, tys, args}}));
    });
  });
}

}  // namespace base::syntax
