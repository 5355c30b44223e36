// The umbrella header brings in every module of the library in one translation unit, and the
// transformers reach the companion interfaces through it.
#include "comonad/comonad.hpp"

#include <string>

namespace {

static_assert(comonad::IsComonadEnv<comonad::EnvTF<int, base::IdentityF>>);
static_assert(comonad::IsComonadStore<comonad::StoreTF<int, base::IdentityF>>);
static_assert(comonad::IsComonadTraced<comonad::TracedTF<std::string, base::IdentityF>>);

}  // namespace
