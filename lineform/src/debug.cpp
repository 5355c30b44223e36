/*
 * Turns a document into a tree of DiagNodes for inspection, one level at a time. convert copies
 * what a node holds and leaves its children to later, whose closures call convert again. Nodes
 * that depend on a column, nesting level or page width are shown by their results at the sample
 * values.
 */
#include "lineform/internal/debug.hpp"

namespace lineform::internal::debug::detail {

using lineform::detail::NodeP;

namespace {
// The closure owns both the samples and the node, since it may run after the caller's references
// are gone.
LazyDiag later(const std::shared_ptr<const Samples>& s, NodeP d) {
  return std::make_shared<lineform::detail::Memo<DiagP>>([s, d = std::move(d)]() { return convert(s, d); });
}
}  // namespace

DiagP convert(const std::shared_ptr<const Samples>& samples, const NodeP& d0) {
  using namespace lineform::detail;
  // Delays are followed to a real node first, as the switch has no case for them.
  const NodeP d = resolve(d0);
  auto out = std::make_shared<DiagNode>(d->docKind());
  switch (d->docKind()) {
    case DocKind::Fail:
    case DocKind::Empty:
    case DocKind::Line:
      break;
    case DocKind::Char:
      out->ch = static_cast<const CharNode*>(d.get())->c;
      break;
    case DocKind::Text: {
      auto t = static_cast<const TextNode*>(d.get());
      out->n = t->len();
      out->text = t->text;
      break;
    }
    case DocKind::FlatAlt:
    case DocKind::Cat:
    case DocKind::Union: {
      auto p = static_cast<const PairNode*>(d.get());
      out->kids = {later(samples, p->a), later(samples, p->b)};
      break;
    }
    case DocKind::Nest: {
      auto p = static_cast<const NestNode*>(d.get());
      out->n = p->i;
      out->kids = {later(samples, p->d)};
      break;
    }
    case DocKind::Column:
    case DocKind::Nesting: {
      auto f = static_cast<const IntFnNode*>(d.get());
      // Kids run parallel to the samples: with columns 0 and 40, kids[1] comes from call(40). The
      // function itself runs here; only converting its result is put off.
      out->intSamples = d->docKind() == DocKind::Column ? samples->columns : samples->nestings;
      for (std::int64_t v : out->intSamples) out->kids.push_back(later(samples, f->call(v)));
      break;
    }
    case DocKind::WithPageWidth: {
      auto f = static_cast<const PageWidthFnNode*>(d.get());
      out->widthSamples = samples->widths;
      for (const auto& w : out->widthSamples) out->kids.push_back(later(samples, f->f(w)));
      break;
    }
    case DocKind::Annotated: {
      auto p = static_cast<const AnnNode*>(d.get());
      out->ann = p->ann;
      out->kids = {later(samples, p->d)};
      break;
    }
  }
  return out;
}

}  // namespace lineform::internal::debug::detail
