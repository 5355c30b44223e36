// Explicit instantiations of the library's common cases, matched by extern declarations in the
// public headers.
#include "adjunctions/functor/rep.hpp"

namespace adjunctions::functor::rep {
template double Representable<base::ComplexF>::index<double>(const base::Complex<double>&, const bool&);
template int Representable<base::IdentityF>::index<int>(const base::Identity<int>&, const base::Unit&);
}  // namespace adjunctions::functor::rep
