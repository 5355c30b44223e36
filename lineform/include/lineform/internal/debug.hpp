/*
 * Turns a document into a second tree of plain nodes and prints that tree as nested constructor
 * calls. The entry functions bundle the sample arguments into one shared immutable object and hand
 * it, with the document's root node, to the conversion, which yields the root of the view.
 * Children sit in memo cells, so a subtree is computed when the printer asks for it. The printer
 * walks the tree with its own stack of pending nodes and text pieces and appends to the caller's
 * string.
 */
#pragma once
// A debugging view of a document's structure: every callback is replaced by a table of sample
// arguments and the documents the callback gives for them, so the whole can be shown.
#include <string>
#include <vector>

#include "base/export.hpp"
#include "lineform/internal.hpp"

namespace lineform::internal::debug {

namespace detail {
struct DiagNode;
using DiagP = std::shared_ptr<const DiagNode>;
using LazyDiag = std::shared_ptr<lineform::detail::Memo<DiagP>>;
struct Samples {
  std::vector<std::int64_t> columns;
  std::vector<PageWidth> widths;
  std::vector<std::int64_t> nestings;
};
// One struct serves every constructor, so `kind` decides which fields mean anything. FlatAlt, Cat
// and Union need two kids, Nest and Annotated one, and the callback kinds one per sample.
struct DiagNode {
  DocKind kind;
  char32_t ch = 0;
  // The length for Text, the indentation amount for Nest.
  std::int64_t n = 0;
  base::Text text;
  // Type-erased: the printer casts it back to the A of `Diag<A>`, so that A must be the type the
  // annotation was stored with.
  lineform::detail::AnnP ann;
  std::vector<LazyDiag> kids;            // converted on demand
  // Entry k is the argument that produced `kids[k]`; the printer indexes both lists together,
  // bounded by the number of kids.
  std::vector<std::int64_t> intSamples;  // Column, Nesting
  std::vector<PageWidth> widthSamples;   // WithPageWidth
  explicit DiagNode(DocKind k) noexcept : kind(k) {}
};
// Works on erased nodes, so a single non-template function serves every annotation type.
FAMILY_EXPORT DiagP convert(const std::shared_ptr<const Samples>& samples, const lineform::detail::NodeP& d);
}  // namespace detail

/// The view of a document over annotations of type A.
template <class A>
class Diag {
 public:
  explicit Diag(detail::DiagP p) noexcept : p_(std::move(p)) {}
  const detail::DiagP& node() const noexcept { return p_; }
  DocKind kind() const noexcept { return p_->kind; }

 private:
  detail::DiagP p_;
};

/// The view with the given sample columns, page widths and nesting levels.
template <class A>
Diag<A> diagPrime(std::vector<std::int64_t> columns, std::vector<PageWidth> widths, std::vector<std::int64_t> nestings,
                  const Doc<A>& d) {
  // Shared ownership lets the samples outlive this call, which matters because children are
  // converted later.
  auto s = std::make_shared<const detail::Samples>(
      detail::Samples{std::move(columns), std::move(widths), std::move(nestings)});
  return Diag<A>(detail::convert(s, d.node()));
}
/// Samples: column 10, the default page width, nesting level 10.
template <class A>
Diag<A> diag(const Doc<A>& d) {
  return diagPrime<A>({10}, {defaultPageWidth()}, {10}, d);
}

}  // namespace lineform::internal::debug

template <class A>
struct base::Show<lineform::internal::debug::Diag<A>> {
  // Nest 2 around a Cat of Empty and Line prints as `Nest 2 (Cat Empty Line)`: the Cat is an
  // argument, so it is shown at precedence 11 and gets parentheses.
  static void showsPrec(int d0, const lineform::internal::debug::Diag<A>& v, std::string& out) {
    using lineform::DocKind;
    using Node = lineform::internal::debug::detail::DiagNode;
    // Explicit work list: documents may nest deeper than the call stack allows.
    struct Task {
      const Node* node;  // null: append `text`
      int prec;
      std::string text;
      // Owns the node behind the raw pointer while the task waits; null for text tasks.
      lineform::internal::debug::detail::DiagP keep;
    };
    std::vector<Task> todo;
    todo.push_back(Task{v.node().get(), d0, {}, v.node()});
    while (!todo.empty()) {
      // Moved out before the pop, so `t` keeps the node alive for the whole iteration, even as new
      // tasks are pushed.
      Task t = std::move(todo.back());
      todo.pop_back();
      if (!t.node) {
        out += t.text;
        continue;
      }
      const Node* n = t.node;
      std::vector<Task> parts;  // in output order
      auto str = [&parts](std::string s) { parts.push_back(Task{nullptr, 0, std::move(s), nullptr}); };
      // Forces the memo cell, so a child is converted when its parent is expanded, not when the
      // child is printed.
      auto kid = [&parts, n](std::size_t k, int prec) {
        const auto& p = n->kids[k]->get();
        parts.push_back(Task{p.get(), prec, {}, p});
      };
      const bool paren = t.prec >= 11;
      switch (n->kind) {
        // Constructors without arguments need no parentheses and write straight to `out`; this
        // keeps the order, since all earlier text has already been popped and appended.
        case DocKind::Fail:
          out += "Fail";
          continue;
        case DocKind::Empty:
          out += "Empty";
          continue;
        case DocKind::Line:
          out += "Line";
          continue;
        case DocKind::Char: {
          std::string s = "Char ";
          base::showCharLiteral(n->ch, s);
          str(paren ? "(" + s + ")" : s);
          break;
        }
        case DocKind::Text: {
          std::string s = "Text ";
          base::Show<std::int64_t>::showsPrec(11, n->n, s);
          s += ' ';
          base::showStringLiteralUtf8(n->text.utf8(), s);
          str(paren ? "(" + s + ")" : s);
          break;
        }
        case DocKind::FlatAlt:
        case DocKind::Cat:
        case DocKind::Union:
          str(std::string(paren ? "(" : "") + (n->kind == DocKind::FlatAlt ? "FlatAlt "
                                               : n->kind == DocKind::Cat   ? "Cat "
                                                                           : "Union "));
          kid(0, 11);
          str(" ");
          kid(1, 11);
          if (paren) str(")");
          break;
        case DocKind::Nest: {
          std::string s = paren ? "(Nest " : "Nest ";
          base::Show<std::int64_t>::showsPrec(11, n->n, s);
          str(s + " ");
          kid(0, 11);
          if (paren) str(")");
          break;
        }
        case DocKind::Column:
        case DocKind::Nesting:
        case DocKind::WithPageWidth: {
          str(std::string(paren ? "(" : "") + (n->kind == DocKind::Column    ? "Column ["
                                               : n->kind == DocKind::Nesting ? "Nesting ["
                                                                             : "WithPageWidth ["));
          // Samples 10 and 20 give `[(10,...),(20,...)]`, and no samples give `[]`. Kids use
          // precedence 0 because the tuple already delimits them.
          for (std::size_t k = 0; k < n->kids.size(); ++k) {
            std::string s = k ? ",(" : "(";
            if (n->kind == DocKind::WithPageWidth)
              base::Show<lineform::PageWidth>::showsPrec(0, n->widthSamples[k], s);
            else
              base::Show<std::int64_t>::showsPrec(0, n->intSamples[k], s);
            str(s + ",");
            kid(k, 0);
            str(")");
          }
          str(paren ? "])" : "]");
          break;
        }
        case DocKind::Annotated: {
          std::string s = paren ? "(Annotated " : "Annotated ";
          // With A void there is no type to cast to, and `annOf<void>` would not compile.
          if constexpr (!std::is_void_v<A>) base::Show<A>::showsPrec(11, lineform::detail::annOf<A>(n->ann), s);
          str(s + " ");
          kid(0, 11);
          if (paren) str(")");
          break;
        }
      }
      // Pushed in reverse so that the first part is popped first. A kid's own parts then land
      // above its later siblings and are finished before them.
      for (std::size_t k = parts.size(); k-- > 0;) todo.push_back(std::move(parts[k]));
    }
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace lineform::internal::debug {
using base::operator<<;
}
