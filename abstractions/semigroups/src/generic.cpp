// The generic semigroup is all templates; this unit checks that the header stands alone and
// gives the library its one compiled object.
#include "semigroups/generic.hpp"

namespace semigroups {
namespace {
struct Probe {
  std::string text;
};
BASE_GENERIC_RECORD(Probe, "Probe", text)
static_assert(GMonoid<Probe>);
static_assert(base::IsMonoid<GenericSemigroupMonoid<Probe>>);
}  // namespace
}  // namespace semigroups
