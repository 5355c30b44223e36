#pragma once
// ShortText as a printf argument: formatted as its character string.
#include "base/printf.hpp"
#include "packlet/internal.hpp"

template <>
struct base::PrintfArg<packlet::ShortText> : base::PrintfArgDefaults<packlet::ShortText> {
  static void formatArg(const packlet::ShortText& t, const FieldFormat& f, std::u32string& out) {
    base::formatString(packlet::toString(t), f, out);
  }
};
