#pragma once
// One lens per field of URI and URIAuth, in functor form: lens(k, r) applies k to the field
// and maps "r with the field replaced" over the result. With base::Identity it sets, with
// base::Const it reads. Values are stored as given (no delimiters are added).
#include <optional>
#include <utility>

#include "base/functor.hpp"
#include "locutor/uri.hpp"

namespace locutor {

#define LOCUTOR_LENS(name, Record, field) \
  template <class K>                      \
  auto name(K&& k, const Record& r) {     \
    return base::fmap(                    \
        [r](auto x) {                     \
          Record c = r;                   \
          c.field = std::move(x);         \
          return c;                       \
        },                                \
        std::forward<K>(k)(r.field));     \
  }

LOCUTOR_LENS(uriRegNameLens, URIAuth, uriRegName)
LOCUTOR_LENS(uriUserInfoLens, URIAuth, uriUserInfo)
LOCUTOR_LENS(uriPortLens, URIAuth, uriPort)
LOCUTOR_LENS(uriAuthorityLens, URI, uriAuthority)
LOCUTOR_LENS(uriSchemeLens, URI, uriScheme)
LOCUTOR_LENS(uriPathLens, URI, uriPath)
LOCUTOR_LENS(uriQueryLens, URI, uriQuery)
LOCUTOR_LENS(uriFragmentLens, URI, uriFragment)

#undef LOCUTOR_LENS

}  // namespace locutor
