// The umbrella header brings in the whole kernel in one translation unit, and each interface's
// concept follows the one naming rule (table `X<T>`, concept `IsX<T>`).
#include "base/base.hpp"

namespace {

struct Opaque {};

static_assert(base::IsShow<int> && base::IsShow<std::vector<base::Text>>);
static_assert(!base::IsShow<Opaque>);
static_assert(base::IsRead<int> && base::IsRead<std::vector<int>>);
static_assert(!base::IsRead<Opaque>);
// The old spellings stay until every library has moved.
static_assert(base::Showable<int> && !base::Showable<Opaque>);
static_assert(base::Readable<int> && !base::Readable<Opaque>);

}  // namespace
