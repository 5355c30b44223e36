// Alias module names must reach the very same entities as the real ones, never copies.
#include <gtest/gtest.h>

#include <type_traits>

#include "lineform/data/text/linecast/doc.hpp"
#include "lineform/data/text/linecast/doc/internal.hpp"
#include "lineform/data/text/linecast/doc/internal/debug.hpp"
#include "lineform/data/text/linecast/doc/internal/type.hpp"
#include "lineform/data/text/linecast/doc/render/string.hpp"
#include "lineform/data/text/linecast/doc/render/text.hpp"
#include "lineform/data/text/linecast/doc/render/tutorials/stack_machine_tutorial.hpp"
#include "lineform/data/text/linecast/doc/render/tutorials/tree_rendering_tutorial.hpp"
#include "lineform/data/text/linecast/doc/render/util/panic.hpp"
#include "lineform/data/text/linecast/doc/render/util/simple_doc_tree.hpp"
#include "lineform/data/text/linecast/doc/render/util/stack_machine.hpp"
#include "lineform/data/text/linecast/doc/symbols/ascii.hpp"
#include "lineform/data/text/linecast/doc/symbols/unicode.hpp"
#include "lineform/data/text/linecast/doc/util.hpp"

namespace doc = lineform::data::text::linecast::doc;

// Identity of types is settled while compiling and identity of functions while running. is_same_v
// asks for the very same type, so one that is derived, convertible or merely declared alike under
// the longer path stops the build here. Internal and rendering types are checked as well as the
// document type itself.
static_assert(std::is_same_v<doc::Doc<int>, lineform::Doc<int>>);
static_assert(std::is_same_v<lineform::internal::type::Doc<int>, lineform::Doc<int>>);
static_assert(std::is_same_v<doc::render::util::simple_doc_tree::SimpleDocTree<int>,
                             lineform::render::util::simple_doc_tree::SimpleDocTree<int>>);
static_assert(std::is_same_v<doc::render::util::stack_machine::StackMachine<std::string, int, int>,
                             lineform::render::util::stack_machine::StackMachine<std::string, int, int>>);

// Addresses are compared instead of results, because a forwarding wrapper would give equal results
// and still be a second function. For the template treeForm, naming `<int>` on both sides selects
// one instantiation each, and these must be one and the same.
TEST(AliasNames, ReachTheSameFunctions) {
  EXPECT_EQ(&doc::render::util::panic::panicUncaughtFailMessage,
            &lineform::render::util::panic::panicUncaughtFailMessage);
  EXPECT_EQ(&doc::render::util::simple_doc_tree::treeForm<int>,
            &lineform::render::util::simple_doc_tree::treeForm<int>);
}
