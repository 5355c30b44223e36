// The instances, checked once against their interfaces when the library is built.
#include "posiwalk/posiwalk.hpp"

namespace posiwalk {
namespace {
struct Phantom {};
}  // namespace

static_assert(IsTraversableWithIndex<base::VectorF>);
static_assert(IsTraversableWithIndex<HashMapF<int>>);
static_assert(IsTraversableWithIndex<TaggedF<Phantom>>);
static_assert(IsTraversableWithIndex<SoloF>);
static_assert(std::is_same_v<FunctorWithIndex<base::VectorF>::index, std::size_t>);
static_assert(std::is_same_v<FunctorWithIndex<HashMapF<int>>::index, int>);
static_assert(std::is_same_v<FunctorWithIndex<TaggedF<Phantom>>::index, base::Unit>);
static_assert(std::is_same_v<FunctorWithIndex<SoloF>::index, base::Unit>);

}  // namespace posiwalk
