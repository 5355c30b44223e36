#pragma once
// Rendering a laid-out stream to a character string.
#include "lineform/internal.hpp"

namespace lineform::render::string {

/// Exactly the stream's characters.
template <class A>
std::u32string renderString(SimpleDocStream<A> s) {
  return renderShowS(std::move(s));
}

}  // namespace lineform::render::string
