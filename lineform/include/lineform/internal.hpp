#pragma once
// The module header of documents, their layouts into streams, and the Pretty interface: the
// role headers below, nothing of its own.
//
// Example:
//   #include "lineform/render/text.hpp"
//   auto d = lineform::pretty(std::vector<int>{1, 2, 3});
//   auto s = lineform::layoutPretty(lineform::defaultLayoutOptions(), d);
//   std::string out = lineform::render::text::renderStrict(s).toUtf8();   // "[1, 2, 3]"
#include "lineform/combinators.hpp"
#include "lineform/doc.hpp"
#include "lineform/layout.hpp"
#include "lineform/page_width.hpp"
#include "lineform/pretty.hpp"
#include "lineform/render/util/panic.hpp"
#include "lineform/stream.hpp"
