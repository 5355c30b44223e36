#pragma once
// The two sequencing operations that a do-block qualified with this module uses to build typed
// code: `>>=` is bind and `>>` is then.
#include <utility>

#include "base/syntax.hpp"

namespace metaquote::code_do {

/// `m >>= k`: typed code that runs m, applies k to its result and runs the code k gives.
template <class M, class X, class K>
auto bind(const base::App<M, X>& m, K k) {
  return base::syntax::bindCode<M, X>(m, std::move(k));
}

/// `m >> c`: typed code that runs m, drops its result and runs c.
template <class M, class X, class A>
base::syntax::Code<M, A> then(const base::App<M, X>& m, const base::syntax::Code<M, A>& c) {
  return base::syntax::bindCode_<M, X, A>(m, c);
}

}  // namespace metaquote::code_do
