// Building documents: grouping, flattening, the combinators, texts and fusion.
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "lineform/detail/core.hpp"

namespace lineform::detail {
namespace {

// Builds and rewrites document trees. Simple builders return nodes directly, while rewrites such
// as flattening, annotation changes and fusion resolve the top node, rebuild it and leave most
// children as delayed nodes that continue when reached. Grouping first asks what flattening would
// do to a document and makes a choice only where it would change something and cannot fail.
// Separated lists go into one join node that stands for a chain of concatenations, so its recorded
// widths and its expansion have to agree with that chain. Shared constants are created on first
// use and made immortal.
inline bool isLeafKind(std::uint8_t k) noexcept {
  return k == static_cast<std::uint8_t>(DocKind::Fail) || k == static_cast<std::uint8_t>(DocKind::Empty) ||
         k == static_cast<std::uint8_t>(DocKind::Char) || k == static_cast<std::uint8_t>(DocKind::Text);
}

inline bool isCharOrText(const Node* d) noexcept {
  return d->docKind() == DocKind::Char || d->docKind() == DocKind::Text;
}

}  // namespace

// ---- flattening ------------------------------------------------------------------------------

namespace {
NodeP lazyFlatten(const NodeP& x) { return flattenNode(x); }
}  // namespace

// Loops through FlatAlt and Union, since these just pick a side, and returns at the first node
// that has to be rebuilt. A Cat's two sides become flattening nodes of their own, so one call does
// not descend a long chain. For example, FlatAlt(Line, Text) moves to its second side and returns
// the text, whereas a bare Line turns into a failure.
NodeP flatten(const NodeP& d0) {
  NodeP d = resolve(d0);
  for (;;) {
    switch (d->docKind()) {
      case DocKind::Fail:
      case DocKind::Empty:
      case DocKind::Char:
      case DocKind::Text:
        return d;
      case DocKind::Line:
        return failNode();
      case DocKind::FlatAlt:
        d = resolve(static_cast<const PairNode*>(d.get())->b);
        continue;
      case DocKind::Union:
        d = resolve(static_cast<const PairNode*>(d.get())->a);
        continue;
      case DocKind::Cat: {
        auto p = static_cast<const PairNode*>(d.get());
        return pairNode(DocKind::Cat, lazyFlatten(p->a), lazyFlatten(p->b));
      }
      case DocKind::Nest: {
        auto p = static_cast<const NestNode*>(d.get());
        return nestNode(p->i, lazyFlatten(p->d));
      }
      // The callbacks capture the original node (one pointer) rather than copying its function.
      case DocKind::Column:
        return columnNode([d](std::int64_t c) { return flatten(static_cast<const IntFnNode*>(d.get())->call(c)); });
      case DocKind::Nesting:
        return nestingNode([d](std::int64_t c) { return flatten(static_cast<const IntFnNode*>(d.get())->call(c)); });
      case DocKind::WithPageWidth:
        return pageWidthNode(
            [d](const PageWidth& w) { return flatten(static_cast<const PageWidthFnNode*>(d.get())->f(w)); });
      case DocKind::Annotated: {
        auto p = static_cast<const AnnNode*>(d.get());
        return annNode(p->ann, lazyFlatten(p->d));
      }
    }
  }
}

namespace {
/// The analysis of changesUponFlattening; `build` false gives the kind alone and builds nothing.
FlattenRes analyseFlattening(const NodeP& root, bool build) {
  // Post-order walk through Cat, Nest and Annotated with an explicit stack: long chains of
  // concatenations are common (a sep of a million documents).
  struct Frame {
    NodeP node;  // resolved
    // How many children have been visited. It is advanced before a child is looked at, because the
    // frame is entered again from the top once that child's result is in `ret`.
    int stage;
    FlattenRes left;
  };
  std::vector<Frame> stack;
  // Carries the result of the node finished last up to the frame that waits for it; when the stack
  // runs empty it holds the answer for the root.
  FlattenRes ret{FlattenRes::AlreadyFlat, nullptr};
  auto leafResult = [build](const NodeP& d, FlattenRes& out) -> bool {
    switch (d->docKind()) {
      case DocKind::Fail:
      case DocKind::Line:
        out = {FlattenRes::NeverFlat, nullptr};
        return true;
      case DocKind::Empty:
      case DocKind::Char:
      case DocKind::Text:
        out = {FlattenRes::AlreadyFlat, nullptr};
        return true;
      case DocKind::FlatAlt:
        out = {FlattenRes::Flattened, build ? lazyFlatten(static_cast<const PairNode*>(d.get())->b) : nullptr};
        return true;
      case DocKind::Union:
        // The preferred side is handed back as it stands. flatten differs here: it goes on into
        // that side and flattens what it finds there.
        out = {FlattenRes::Flattened, build ? static_cast<const PairNode*>(d.get())->a : nullptr};
        return true;
      case DocKind::Column:
      case DocKind::Nesting:
      case DocKind::WithPageWidth:
        out = {FlattenRes::Flattened, build ? flattenNode(d) : nullptr};
        return true;
      default:
        return false;
    }
  };
  // Without building, a list node is a choice: its nodes are not made to be told so.
  auto listResult = [build](const NodeP& d, FlattenRes& out) -> bool {
    // When building, a list node falls through to resolve, because the walk then needs real child
    // nodes to make the flattened value from.
    if (build || !isList(d.get())) return false;
    out = {FlattenRes::Flattened, nullptr};
    return true;
  };
  {
    if (listResult(root, ret)) return ret;
    NodeP d = resolve(root);
    if (leafResult(d, ret)) return ret;
    stack.push_back(Frame{std::move(d), 0, {}});
  }
  while (!stack.empty()) {
    // This reference dies at the push_back that ends the loop body, as the vector may move its
    // frames. The child is therefore copied into a handle of its own, and `f` is not touched after
    // the push.
    Frame& f = stack.back();
    const Node* n = f.node.get();
    NodeP child;
    switch (n->docKind()) {
      case DocKind::Cat: {
        auto p = static_cast<const PairNode*>(n);
        if (f.stage == 0) {
          f.stage = 1;
          child = p->a;
        } else if (f.stage == 1) {
          // One part that never flattens settles the whole concatenation, so the second part is
          // not visited.
          if (ret.kind == FlattenRes::NeverFlat) {
            stack.pop_back();
            continue;  // ret stays NeverFlat
          }
          f.left = std::move(ret);
          f.stage = 2;
          child = p->b;
        } else {
          FlattenRes r = std::move(ret);
          if (r.kind == FlattenRes::NeverFlat) {
            ret = {FlattenRes::NeverFlat, nullptr};
          } else if (f.left.kind == FlattenRes::AlreadyFlat && r.kind == FlattenRes::AlreadyFlat) {
            ret = {FlattenRes::AlreadyFlat, nullptr};
          } else if (!build) {
            ret = {FlattenRes::Flattened, nullptr};
          } else {
            // A side that did not change is reused as it was, without a copy. For FlatAlt(Line,
            // Text " ") followed by Text "x", the left gives its flattened form, the right stays
            // p->b, and the result is a new Cat of the two.
            NodeP x = f.left.kind == FlattenRes::Flattened ? f.left.value : p->a;
            NodeP y = r.kind == FlattenRes::Flattened ? r.value : p->b;
            ret = {FlattenRes::Flattened, pairNode(DocKind::Cat, std::move(x), std::move(y))};
          }
          stack.pop_back();
          continue;
        }
        break;
      }
      case DocKind::Nest: {
        auto p = static_cast<const NestNode*>(n);
        if (f.stage == 0) {
          f.stage = 1;
          child = p->d;
        } else {
          // The nesting is put back only around a changed child. NeverFlat and AlreadyFlat carry
          // no value and pass upwards as they are.
          if (build && ret.kind == FlattenRes::Flattened) ret.value = nestNode(p->i, std::move(ret.value));
          stack.pop_back();
          continue;
        }
        break;
      }
      case DocKind::Annotated: {
        auto p = static_cast<const AnnNode*>(n);
        if (f.stage == 0) {
          f.stage = 1;
          child = p->d;
        } else {
          if (build && ret.kind == FlattenRes::Flattened) ret.value = annNode(p->ann, std::move(ret.value));
          stack.pop_back();
          continue;
        }
        break;
      }
      default:
        stack.pop_back();
        continue;  // not reached: leaves are answered directly
    }
    // An answer found without a frame goes straight into `ret`, and the loop returns to the
    // parent, which is still on top with its stage already advanced.
    if (listResult(child, ret)) continue;
    NodeP c = resolve(child);
    if (leafResult(c, ret)) continue;
    stack.push_back(Frame{std::move(c), 0, {}});
  }
  return ret;
}
}  // namespace

// Returns the flattened form along with the kind. The grouping code asks for the kind alone, since
// its preferred side is a view that needs no flattened document.
FlattenRes changesUponFlattening(const NodeP& root) { return analyseFlattening(root, true); }

namespace {
/// What flattening does to d, without building anything; a document that needs no walk is
/// answered without touching reference counts.
FlattenRes::Kind flatteningKind(const NodeP& d) {
  if (isList(d.get())) return FlattenRes::Flattened;  // a choice, told without building it
  switch (resolvePtr(d.get())->docKind()) {
    case DocKind::Fail:
    case DocKind::Line:
      return FlattenRes::NeverFlat;
    case DocKind::Empty:
    case DocKind::Char:
    case DocKind::Text:
      return FlattenRes::AlreadyFlat;
    case DocKind::FlatAlt:
    case DocKind::Union:
    case DocKind::Column:
    case DocKind::Nesting:
    case DocKind::WithPageWidth:
      return FlattenRes::Flattened;
    default:
      return analyseFlattening(d, false).kind;
  }
}
}  // namespace

namespace {
/// Whether group makes a choice of a join: a chain of concatenations changes if a part does,
/// unless a part never flattens.
bool groupChanges(const JoinNode* j) {
  // The separator and the break recur between every two elements: each is looked at once.
  bool changes = false;
  // Returns false for a part that never flattens, and notes in `changes` whether a part has a
  // different flat form. The quick test reads the kind without resolving; a delayed part matches
  // none of the three and goes on to flatteningKind.
  auto flattens = [&changes](const NodeP& x) {
    const DocKind k = x->docKind();
    if (k == DocKind::Text || k == DocKind::Char || k == DocKind::Empty) return true;  // already flat
    const FlattenRes::Kind r = flatteningKind(x);
    changes = changes || r == FlattenRes::Flattened;
    return r != FlattenRes::NeverFlat;
  };
  const NodeP* items = j->items();
  // Reads items[0] unconditionally, so a join needs at least one element. The break is a FlatAlt
  // and thus counts as a change, which means the answer is false exactly when some part never
  // flattens.
  if (!flattens(j->l) || !flattens(items[0]) || !flattens(*j->brk) || !flattens(j->s)) return false;
  for (std::uint32_t k = 1; k < j->count; ++k)
    if (!flattens(items[k])) return false;
  return changes;
}
}  // namespace

// Returns a Union of the flattened view and the original where flattening changes the document,
// and otherwise the document itself. An existing choice comes back untouched, so grouping twice
// does not stack choices. The original d0 goes into the new node, not the resolved d.
NodeP group(const NodeP& d0) {
  // The preferred side is a view of the document's own nodes: laid out in place, built as a
  // document only if someone inspects it.
  if (isJoin(d0.get()))
    return groupChanges(static_cast<const JoinNode*>(d0.get())) ? pairNode(DocKind::Union, groupViewNode(d0), d0) : d0;
  if (isList(d0.get())) return d0;  // a choice already
  const NodeP d = resolve(d0);
  if (d->docKind() == DocKind::Union) return d0;
  if (d->docKind() == DocKind::FlatAlt) {
    auto p = static_cast<const PairNode*>(d.get());
    // For a FlatAlt the flat side p->b is what matters. If it can never be flat, the choice
    // disappears and p->a remains. If it would still change, a view of it is preferred; if it is
    // already flat, it serves as the preferred side directly.
    switch (analyseFlattening(p->b, false).kind) {
      case FlattenRes::NeverFlat:
        return p->a;
      case FlattenRes::Flattened:
        return pairNode(DocKind::Union, groupViewNode(p->b), p->a);
      case FlattenRes::AlreadyFlat:
        return pairNode(DocKind::Union, p->b, p->a);
    }
  }
  FlattenRes::Kind k;
  if (d->docKind() == DocKind::Cat) {
    // Most often a grouped document before its closing delimiter: both parts tell at once.
    auto p = static_cast<const PairNode*>(d.get());
    const FlattenRes::Kind ka = flatteningKind(p->a);
    // Leaves before the second part is examined, since nothing there could make the whole flatten.
    if (ka == FlattenRes::NeverFlat) return d0;
    const FlattenRes::Kind kb = flatteningKind(p->b);
    k = kb == FlattenRes::NeverFlat                                      ? FlattenRes::NeverFlat
        : ka == FlattenRes::AlreadyFlat && kb == FlattenRes::AlreadyFlat ? FlattenRes::AlreadyFlat
                                                                         : FlattenRes::Flattened;
  } else {
    k = analyseFlattening(d, false).kind;
  }
  if (k == FlattenRes::Flattened) return pairNode(DocKind::Union, groupViewNode(d0), d0);
  return d0;
}

// ---- texts -----------------------------------------------------------------------------------

NodeP unsafeTextWithoutNewlines(const base::Text& t) {
  if (t.null()) return emptyNode();
  if (t.length() == 1) return charNode(t.head());
  return textNode(static_cast<std::int64_t>(t.length()), t);
}

// Writes the digits backwards from the end of the buffer. The sign is separate from the magnitude,
// so the lowest signed 64-bit value needs no special case. For 1234 the loop stores "34" and
// leaves 12, which the last step stores as one pair; for 105 it stores "05" and leaves 1, stored
// as a single digit. Zero skips the loop and gives "0".
NodeP integerNode(bool negative, std::uint64_t magnitude) {
  // Two digits a step: half the divisions.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // A 64-bit magnitude has at most 20 digits, so with the sign 21 bytes are in use at most.
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  while (magnitude >= 100) {
    const std::uint64_t r = magnitude % 100;
    magnitude /= 100;
    p -= 2;
    std::memcpy(p, kPairs + 2 * r, 2);
  }
  if (magnitude >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * magnitude, 2);
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  if (negative) *--p = '-';
  const auto n = static_cast<std::size_t>(end - p);
  if (n == 1) return charNode(static_cast<char32_t>(*p));
  // Short digits are held in the text itself, so the node is one allocation; they are ASCII, so
  // nothing needs checking on the way in.
  if (n <= base::Text::kInline) return makeNode<TextNode>(std::string_view(p, n));
  // Longer ones live in node memory beside the node, not in a heap block of their own.
  struct Digits {
    char c[24];
  };
  auto own = makeShared<Digits>();
  std::memcpy(own->c, p, n);
  // The address is taken before `own` is moved into the text. The move passes on ownership and
  // leaves the digits where they are, so the pointer stays valid.
  const char* text = own->c;
  return textNode(static_cast<std::int64_t>(n), base::Text::unsafeFromUtf8(std::move(own), text, n, n));
}

// Splits at newlines and joins the pieces with lineDoc, which lets a group turn the breaks into
// spaces. "a\nb" gives a, line, b; "a\n" gives a, line and an empty document, so a trailing
// newline is kept. Text without a newline comes out as a single piece with no separator.
NodeP textRule(const base::Text& t) {
  if (t.null()) return emptyNode();
  std::vector<NodeP> pieces;
  const char* p = t.data();
  const char* end = p + t.lengthBytes();
  std::size_t doneChars = 0;
  const char* start = p;
  std::size_t startChars = 0;
  for (const char* q = p; q < end;) {
    const auto b = static_cast<unsigned char>(*q);
    if (b == '\n') {
      const std::size_t off = static_cast<std::size_t>(start - p);
      // The slice takes both a byte count and a character count, which differ outside ASCII. The
      // two sets of counters move together so that the character count need not be recomputed.
      pieces.push_back(unsafeTextWithoutNewlines(
          t.unsafeSliceBytes(off, static_cast<std::size_t>(q - start), doneChars - startChars)));
      ++q;
      ++doneChars;
      start = q;
      startChars = doneChars;
      continue;
    }
    // The lead byte tells the length of a UTF-8 sequence, so `q` goes from one character to the
    // next and `b` is not a continuation byte. This relies on the text being well-formed UTF-8.
    q += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    ++doneChars;
  }
  const std::size_t off = static_cast<std::size_t>(start - p);
  pieces.push_back(unsafeTextWithoutNewlines(
      t.unsafeSliceBytes(off, static_cast<std::size_t>(end - start), doneChars - startChars)));
  const NodeP& sep = lineDoc();
  return joinWith(pieces, &sep);
}

// Zero and negative counts give the empty document. fill depends on this: it passes n - w, which
// is negative for a document wider than the target.
NodeP spaceRun(std::int64_t n) {
  if (n <= 0) return emptyNode();
  if (n == 1) return spaceDoc();
  return textNode(n, base::Text::replicate(static_cast<std::size_t>(n), base::Text(" ")));
}

// Repeats a document n times, with nothing for n <= 0. A character or text becomes one longer
// text, and repeating a failure or the empty document is the same as having it once. Everything
// else turns into a chain of concatenations.
NodeP stimes(std::int64_t n, const NodeP& d0) {
  if (n <= 0) return emptyNode();
  if (n == 1) return d0;
  const NodeP d = resolve(d0);
  switch (d->docKind()) {
    case DocKind::Fail:
    case DocKind::Empty:
      return d0;
    case DocKind::Char: {
      const base::Text one = base::Text::singleton(static_cast<const CharNode*>(d.get())->c);
      return textNode(n, base::Text::replicate(static_cast<std::size_t>(n), one));
    }
    case DocKind::Text: {
      auto t = static_cast<const TextNode*>(d.get());
      const auto bytes = static_cast<std::int64_t>(t->text.lengthBytes());
      // Tests n against the maximum divided by the byte length, so the product is never formed
      // when it would not fit. The bytes > 0 test also guards the division.
      if (bytes > 0 && n > std::numeric_limits<std::int64_t>::max() / bytes) base::error("overflow");
      // The recorded length is kept apart from the byte length and multiplied on its own, in
      // unsigned arithmetic, so that it wraps where a signed product would be undefined.
      const auto len = static_cast<std::int64_t>(static_cast<std::uint64_t>(t->len()) * static_cast<std::uint64_t>(n));
      return textNode(len, base::Text::replicate(static_cast<std::size_t>(n), t->text));
    }
    default:
      break;
  }
  // n copies, the chain after each produced when reached.
  struct Chain {
    // For three copies this makes d followed by a delayed node; resolving that gives d and another
    // delayed node, which yields the last d. A huge n therefore costs just as many nodes as the
    // consumer reaches. The caller has handled n below 2, so k starts at 2 or more and stops at 1.
    static NodeP make(const NodeP& d, std::int64_t k) {
      if (k == 1) return d;
      return pairNode(DocKind::Cat, d, delayNode([d, k] { return make(d, k - 1); }));
    }
  };
  return Chain::make(d0, n);
}

// ---- constants -------------------------------------------------------------------------------

const NodeP& spaceDoc() {
  static const NodeP n = immortalNode(charNode(U' '));
  return n;
}
// A line break that flattens to a single space.
const NodeP& lineDoc() {
  static const NodeP n = immortalNode(pairNode(DocKind::FlatAlt, lineNode(), spaceDoc()));
  return n;
}
// A line break that flattens to nothing. Joins use it as the break between their elements.
const NodeP& linePrimeDoc() {
  static const NodeP n = immortalNode(pairNode(DocKind::FlatAlt, lineNode(), emptyNode()));
  return n;
}
// A choice by itself, without a group around it: the space is preferred, and the line break is the
// other side.
const NodeP& softlineDoc() {
  static const NodeP n = immortalNode(pairNode(DocKind::Union, spaceDoc(), lineNode()));
  return n;
}
// Like softlineDoc, but the preferred side is empty, so nothing is printed where the line is not
// broken.
const NodeP& softlinePrimeDoc() {
  static const NodeP n = immortalNode(pairNode(DocKind::Union, emptyNode(), lineNode()));
  return n;
}

// The numeric value of l is the index into this array, so the entries must stay in the order in
// which Literal declares its values. A new literal has to be added in both places at the same
// position.
const NodeP& literal(Literal l) {
  static const NodeP docs[] = {
      textRule(base::Text(", ")),   textRule(base::Text("[ ")),    textRule(base::Text("[")),
      textRule(base::Text(" ]")),   textRule(base::Text("]")),     textRule(base::Text("( ")),
      textRule(base::Text("(")),    textRule(base::Text(" )")),    textRule(base::Text(")")),
      textRule(base::Text("True")), textRule(base::Text("False")), textRule(base::Text("()")),
  };
  // Initialised after `docs` and, as a function static, just once, so every entry has been made
  // immortal before the first reference is handed out.
  static const bool constants = [] {
    for (const NodeP& d : docs) immortalNode(d);
    return true;
  }();
  (void)constants;
  return docs[static_cast<std::size_t>(l)];
}

// ---- combinators -----------------------------------------------------------------------------

NodeP nest(std::int64_t i, const NodeP& d) { return i == 0 ? d : nestNode(i, d); }

// Stores the document itself in the node instead of a callback. The layout can then set the
// nesting to the current column directly, while other consumers get the same effect through
// IntFnNode::call.
NodeP align(const NodeP& d) {
  auto n = makeNode<IntFnNode>(DocKind::Column, d);
  n->setFlat(d->flatW, true, d->flatTail);  // flattened, the document is placed as it is
  return n;
}

// Without an aligned document the node must be a CallbackIntFnNode, as the cast relies on it. With
// one, k is the column, and the inner callback adds the difference to the current nesting: at
// column 7 with nesting 4 it nests by 3, which makes 7. The subtraction is unsigned so that
// extreme values wrap.
NodeP IntFnNode::call(std::int64_t k) const {
  if (!aligned) return static_cast<const CallbackIntFnNode*>(this)->f(k);
  return nestingNode([d = aligned, k](std::int64_t i) {
    return nest(static_cast<std::int64_t>(static_cast<std::uint64_t>(k) - static_cast<std::uint64_t>(i)), d);
  });
}

// The nesting lies inside the alignment, so later lines start i past the column where the document
// begins: with i = 2 at column 5, they start at 7.
NodeP hang(std::int64_t i, const NodeP& d) { return align(nest(i, d)); }

// The spaces come before the document inside the hang, so the first line is shifted by i and the
// following lines line up with it.
NodeP indent(std::int64_t i, const NodeP& d) { return hang(i, cat2(spaceRun(i), d)); }

// Reads the column before and after d and passes the difference to f. If d spans several lines,
// this is its end column less its start column, which can be negative. The function is held by a
// shared pointer because both callbacks capture it and may be copied; they then copy a pointer,
// not the function.
NodeP width(const NodeP& d, std::function<NodeP(std::int64_t)> f) {
  auto fp = std::make_shared<const std::function<NodeP(std::int64_t)>>(std::move(f));
  return columnNode([d, fp](std::int64_t c1) {
    return cat2(
        d, columnNode([fp, c1](std::int64_t c2) {
          return (*fp)(static_cast<std::int64_t>(static_cast<std::uint64_t>(c2) - static_cast<std::uint64_t>(c1)));
        }));
  });
}

// Pads on the right up to n columns: a document 6 wide with n = 10 gets 4 spaces, and one of 10 or
// more gets none.
NodeP fill(std::int64_t n, const NodeP& d) {
  return width(d, [n](std::int64_t w) { return spaceRun(n - w); });
}

// Like fill, except that a document wider than n is followed by a line break nested by n, so what
// comes next starts at the padded column anyway. At exactly n neither spaces nor a break are
// added.
NodeP fillBreak(std::int64_t n, const NodeP& d) {
  return width(d, [n](std::int64_t w) { return w > n ? nest(n, linePrimeDoc()) : spaceRun(n - w); });
}

NodeP cat2(const NodeP& a, const NodeP& b) { return pairNode(DocKind::Cat, a, b); }

// Builds from the last document backwards, so the chain leans to the right: a, sep, b becomes a
// followed by (sep followed by b). A null sep means plain concatenation, and no documents give the
// empty one.
NodeP joinWith(const std::vector<NodeP>& ds, const NodeP* sep) {
  if (ds.empty()) return emptyNode();
  NodeP acc = ds.back();
  for (std::size_t k = ds.size() - 1; k-- > 0;) {
    if (sep) acc = cat2(*sep, acc);
    acc = cat2(ds[k], acc);
  }
  return acc;
}

namespace {
/// The chain between the delimiters of encloseSep, for two or more documents.
NodeP separatedChain(const NodeP& l, const NodeP& s, const std::vector<NodeP>& ds) {
  // Starts from the last element, so l would be missing if there were just one. For a, b, c the
  // result is (l a) then break, (s b), break, (s c), leaning to the right. joinNode folds its
  // widths in this same shape, so a change here needs one there.
  NodeP acc = cat2(s, ds.back());
  for (std::size_t k = ds.size() - 1; k-- > 0;) {
    acc = cat2(linePrimeDoc(), acc);
    acc = cat2(k == 0 ? cat2(l, ds[0]) : cat2(s, ds[k]), acc);
  }
  return acc;
}
}  // namespace

// Shared by all joins. The layout tells the break from other parts by comparing addresses with
// this pointer, so it has to go on pointing at the one handle that linePrimeDoc returns.
const NodeP* const JoinNode::brk = &linePrimeDoc();

// Expands the join into the chain it stands for. The element handles are copied, not moved,
// because the join keeps its own.
NodeP JoinNode::build() const { return separatedChain(l, s, std::vector<NodeP>(items(), items() + count)); }

// Leaves the elements unconstructed: they lie in the memory behind the node, and joinNode fills
// them in right after this runs.
JoinNode::JoinNode(NodeP open, NodeP sep, std::uint32_t n) noexcept : count(n), l(std::move(open)), s(std::move(sep)) {
  view = kJoinView;
}

JoinNode::~JoinNode() {
  NodeP* it = const_cast<NodeP*>(items());
  // The elements' counts lie apart, each a miss in a large document: asked for all at once, the
  // misses overlap instead of following one another.
  for (std::uint32_t k = 0; k < count; ++k) __builtin_prefetch(it[k].get(), 1);
  // The elements were built with placement new in raw memory, so no compiler-generated code
  // destroys them; without this loop their references would leak.
  for (std::uint32_t k = count; k-- > 0;) it[k].~NodeP();
}

// Makes the node and its n elements in one allocation and moves the handles out of ds. Needs at
// least two elements, since the second is read below, and its callers keep n below 2^30.
NodeP joinNode(NodeP open, NodeP sep, std::vector<NodeP>&& ds) {
  const auto n = static_cast<std::uint32_t>(ds.size());
  const std::size_t bytes = sizeof(JoinNode) + n * sizeof(NodeP);
  std::uint16_t at = 0;
  void* m = nodeMemory(bytes, at);
  auto* j = ::new (m) JoinNode(std::move(open), std::move(sep), n);
  NodeP* it = const_cast<NodeP*>(j->items());
  for (std::uint32_t k = 0; k < n; ++k) ::new (it + k) NodeP(std::move(ds[k]));
  j->chunkAt = at;
  j->shape = static_cast<std::uint8_t>(Shape::Join);
  // Judged from the first two elements as a sample of the rest. The layout uses it to choose how
  // far to prefetch, so a wrong guess costs time and does not change the output.
  j->nested = !isLeafKind(it[0]->kind) || !isLeafKind(it[1]->kind);
  // What the nodes of the chain would record, computed as they would be built.
  struct Flat {
    std::int32_t w;
    bool same;
    std::uint16_t tail;
  };
  auto of = [](const NodeP& x) { return Flat{x->flatW, x->groupSame != 0, x->flatTail}; };
  auto cat = [](Flat a, Flat b) {
    // The tail follows the right-hand part, because that is where the flattened text ends, but it
    // means something only when the combined width is known.
    const std::int32_t w = Node::flatSum(a.w, b.w);
    return Flat{w, a.same && b.same && w != kFlatUnknown, w >= 0 ? b.tail : kTailUnknown};
  };
  // Where no part fails or is unknown and the whole fits, every partial chain fits as well: the
  // width is the sum, the tail the last element's, and all the parts decide the sameness.
  const Flat fl = of(j->l), fb = of(*j->brk), fs = of(j->s);
  if (fl.w >= 0 && fb.w >= 0 && fs.w >= 0) {
    // With an opening of 1, breaks of 0, separators of 2 and three elements of 4, this gives 1 + 2
    // * (0 + 2) = 5, and the loop adds 12 to make 17. As n is below 2^30 and each width fits 32
    // bits, the 64-bit sum cannot overflow.
    std::int64_t w = fl.w + std::int64_t{n - 1} * (std::int64_t{fb.w} + fs.w);
    bool same = fl.same && fb.same && fs.same, known = true;
    for (std::uint32_t k = 0; k < n; ++k) {
      known = known && it[k]->flatW >= 0;
      // An element with a negative, special width spoils the sum, but `known` is then false and
      // the sum is dropped.
      w += it[k]->flatW;
      same = same && it[k]->groupSame != 0;
    }
    if (known && w <= INT32_MAX) {
      j->setFlat(static_cast<std::int32_t>(w), same, it[n - 1]->flatTail);
      return NodeP::adopt(j);
    }
  }
  // The slow way, for a part that fails or is unknown or a total beyond 32 bits. It folds from the
  // back in the order of separatedChain, so the special values spread as they would through the
  // real nodes.
  Flat acc = cat(fs, of(it[n - 1]));
  for (std::uint32_t k = n - 1; k-- > 0;) {
    acc = cat(of(*j->brk), acc);
    acc = cat(k == 0 ? cat(of(j->l), of(it[0])) : cat(of(j->s), of(it[k])), acc);
  }
  j->setFlat(acc.w, acc.same, acc.tail);
  return NodeP::adopt(j);
}

// With no documents or a single one there is nothing to separate, and no group is made. Otherwise
// the group covers the opening, elements and separators, while r follows outside it. From 2^30
// documents on, the plain chain is used in place of a join.
NodeP encloseSep(const NodeP& l, const NodeP& r, const NodeP& s, std::vector<NodeP> ds) {
  if (ds.empty()) return cat2(l, r);
  if (ds.size() == 1) return cat2(l, cat2(ds[0], r));
  NodeP acc = ds.size() < (std::size_t{1} << 30) ? joinNode(l, s, std::move(ds)) : separatedChain(l, s, ds);
  return cat2(group(acc), r);
}

namespace {
/// group (encloseSep open close ", " ds) for delimiters that flatten (flat alternatives): where
/// the join's group is a choice, the group of it and `close` is one too, and one node stands
/// for both choices and their views.
NodeP groupedList(const NodeP& open, const NodeP& close, std::vector<NodeP>&& ds) {
  // Short lists have no join to share, and oversized ones exceed what a join may hold, so both
  // take the general route with a group around the whole.
  if (ds.size() < 2 || ds.size() >= (std::size_t{1} << 30))
    return group(encloseSep(open, close, literal(Literal::CommaSpace), std::move(ds)));
  NodeP j = joinNode(open, literal(Literal::CommaSpace), std::move(ds));
  // Here an element never flattens, so there is no choice for a list node to stand for.
  if (!groupChanges(static_cast<const JoinNode*>(j.get()))) return group(cat2(j, close));
  return makeNode<ListNode>(std::move(j), close);
}
}  // namespace

// The delimiters are flat alternatives: "[ " and " ]" when the list is broken over lines, "[" and
// "]" when it is flat. A flat list of 1 and 2 reads [1, 2].
NodeP list(std::vector<NodeP> ds) {
  static const NodeP open =
      immortalNode(pairNode(DocKind::FlatAlt, literal(Literal::LBracketSpace), literal(Literal::LBracket)));
  static const NodeP close =
      immortalNode(pairNode(DocKind::FlatAlt, literal(Literal::SpaceRBracket), literal(Literal::RBracket)));
  return groupedList(open, close, std::move(ds));
}

// The same as list, with parentheses: the spaced forms when broken, the tight ones when flat.
NodeP tupled(std::vector<NodeP> ds) {
  static const NodeP open =
      immortalNode(pairNode(DocKind::FlatAlt, literal(Literal::LParenSpace), literal(Literal::LParen)));
  static const NodeP close =
      immortalNode(pairNode(DocKind::FlatAlt, literal(Literal::SpaceRParen), literal(Literal::RParen)));
  return groupedList(open, close, std::move(ds));
}

// ---- annotations -----------------------------------------------------------------------------

namespace {
using AlterFn = std::shared_ptr<const std::function<std::vector<AnnP>(const AnnP&)>>;

NodeP alterImpl(const AlterFn& f, const NodeP& d0);

// Leaves and line breaks hold no annotation and come back unchanged. The kind is read without
// resolving, so a delayed document is not computed just to find out; it is wrapped, and f runs on
// its annotations when the layout gets there.
NodeP lazyAlter(const AlterFn& f, const NodeP& x) {
  if (isLeafKind(x->kind) || x->kind == static_cast<std::uint8_t>(DocKind::Line)) return x;
  return delayNode([f, x] { return alterImpl(f, x); });
}

NodeP alterImpl(const AlterFn& f, const NodeP& d0) {
  NodeP d = resolve(d0);
  switch (d->docKind()) {
    case DocKind::Fail:
    case DocKind::Empty:
    case DocKind::Char:
    case DocKind::Text:
    case DocKind::Line:
      return d;
    case DocKind::FlatAlt:
    case DocKind::Cat:
    case DocKind::Union: {
      auto p = static_cast<const PairNode*>(d.get());
      return pairNode(d->docKind(), lazyAlter(f, p->a), lazyAlter(f, p->b));
    }
    case DocKind::Nest: {
      auto p = static_cast<const NestNode*>(d.get());
      return nestNode(p->i, lazyAlter(f, p->d));
    }
    case DocKind::Column:
    case DocKind::Nesting: {
      // Called through the node: a callback may refer to its own node (align's does).
      auto h = [f, d](std::int64_t v) { return alterImpl(f, static_cast<const IntFnNode*>(d.get())->call(v)); };
      return d->docKind() == DocKind::Column ? columnNode(h) : nestingNode(h);
    }
    case DocKind::WithPageWidth: {
      auto g = static_cast<const PageWidthFnNode*>(d.get())->f;
      return pageWidthNode([f, g](const PageWidth& w) { return alterImpl(f, g(w)); });
    }
    case DocKind::Annotated: {
      auto p = static_cast<const AnnNode*>(d.get());
      std::vector<AnnP> bs = (*f)(p->ann);
      NodeP acc = lazyAlter(f, p->d);
      // Wraps from the last annotation inwards to the first outermost: for two results p and q, p
      // encloses q, which encloses the document. An empty result drops the annotation and keeps
      // the content.
      for (std::size_t k = bs.size(); k-- > 0;) acc = annNode(std::move(bs[k]), std::move(acc));
      return acc;
    }
  }
  return d;
}
}  // namespace

// The function moves into shared storage because the delayed nodes may outlive this call, and they
// all refer to the one copy.
NodeP alterAnnotations(std::function<std::vector<AnnP>(const AnnP&)> f, const NodeP& d) {
  return alterImpl(std::make_shared<const std::function<std::vector<AnnP>(const AnnP&)>>(std::move(f)), d);
}

// ---- fusion ----------------------------------------------------------------------------------

namespace {

NodeP lazyFuse(FusionDepth depth, const NodeP& x) {
  if (isLeafKind(x->kind) || x->kind == static_cast<std::uint8_t>(DocKind::Line)) return x;
  return delayNode([depth, x] { return fuse(depth, x); });
}

// Expects characters or texts on both sides. A character counts 1 and a text its recorded length,
// so "ab" and 'c' give a text of length 3.
NodeP merge(const Node* x, const Node* y) {
  base::TextBuilder b;
  std::int64_t len = 0;
  for (const Node* n : {x, y}) {
    if (n->docKind() == DocKind::Char) {
      b.push_back(static_cast<const CharNode*>(n)->c);
      len += 1;
    } else {
      auto t = static_cast<const TextNode*>(n);
      b.append(t->text);
      len = static_cast<std::int64_t>(static_cast<std::uint64_t>(len) + static_cast<std::uint64_t>(t->len()));
    }
  }
  return textNode(len, b.toText());
}

}  // namespace

// Joins neighbouring texts, drops empty parts and collapses nested nestings. It works on the top
// of the document and leaves the parts to delayed nodes. A shallow fusion returns callback nodes
// as they are, whereas a deeper one wraps them so that their results are fused as well.
NodeP fuse(FusionDepth depth, const NodeP& d0) {
  NodeP d = resolve(d0);
  for (;;) {
    switch (d->docKind()) {
      case DocKind::Fail:
      case DocKind::Empty:
      case DocKind::Char:
      case DocKind::Text:
      case DocKind::Line:
        return d;
      case DocKind::FlatAlt:
      case DocKind::Union: {
        auto p = static_cast<const PairNode*>(d.get());
        return pairNode(d->docKind(), lazyFuse(depth, p->a), lazyFuse(depth, p->b));
      }
      case DocKind::Annotated: {
        auto p = static_cast<const AnnNode*>(d.get());
        return annNode(p->ann, lazyFuse(depth, p->d));
      }
      case DocKind::Column:
      case DocKind::Nesting: {
        if (depth == FusionDepth::Shallow) return d;
        auto h = [depth, d](std::int64_t v) { return fuse(depth, static_cast<const IntFnNode*>(d.get())->call(v)); };
        return d->docKind() == DocKind::Column ? columnNode(h) : nestingNode(h);
      }
      case DocKind::WithPageWidth: {
        if (depth == FusionDepth::Shallow) return d;
        auto g = static_cast<const PageWidthFnNode*>(d.get())->f;
        return pageWidthNode([depth, g](const PageWidth& w) { return fuse(depth, g(w)); });
      }
      case DocKind::Nest: {
        auto p = static_cast<const NestNode*>(d.get());
        std::int64_t i = p->i;
        NodeP x = resolve(p->d);
        // Adds up directly nested levels: 2 around 3 becomes 5, and 2 around -2 becomes 0, which
        // removes the nesting altogether. Characters, texts and the empty document contain no line
        // break, so nesting has no effect on them and is dropped.
        for (;;) {
          if (isCharOrText(x.get())) return x;
          if (x->docKind() == DocKind::Empty) return x;
          if (x->docKind() != DocKind::Nest) break;
          auto q = static_cast<const NestNode*>(x.get());
          i = static_cast<std::int64_t>(static_cast<std::uint64_t>(i) + static_cast<std::uint64_t>(q->i));
          x = resolve(q->d);
        }
        if (i == 0) {
          d = std::move(x);
          continue;
        }
        return nestNode(i, lazyFuse(depth, x));
      }
      case DocKind::Cat: {
        auto p = static_cast<const PairNode*>(d.get());
        NodeP x = resolve(p->a);
        NodeP y = resolve(p->b);
        // Goes round until no rule applies to the pair. Both sides change on the way, so the tests
        // for an empty side are made again after each step.
        for (;;) {
          if (x->docKind() == DocKind::Empty) {
            d = std::move(y);
            break;
          }
          if (y->docKind() == DocKind::Empty) {
            d = std::move(x);
            break;
          }
          if (isCharOrText(x.get()) && isCharOrText(y.get())) return merge(x.get(), y.get());
          if (isCharOrText(x.get()) && y->docKind() == DocKind::Cat) {
            auto q = static_cast<const PairNode*>(y.get());
            NodeP y1 = resolve(q->a);
            if (isCharOrText(y1.get())) {
              // "a" followed by ("b" followed by r) becomes "ab" followed by r, and the next round
              // may take in the start of r too.
              x = merge(x.get(), y1.get());
              y = resolve(q->b);
              continue;
            }
          }
          if (x->docKind() == DocKind::Cat) {
            auto q = static_cast<const PairNode*>(x.get());
            NodeP x2 = resolve(q->b);
            if (isCharOrText(x2.get())) {
              // x2 is a character or text, so this inner fusion never nests further.
              NodeP r = fuse(depth, pairNode(DocKind::Cat, x2, y));
              // `q` is borrowed from the old x, which this assignment may release, so x2 and r are
              // obtained first. For (p, "a") followed by ("b", r), the pair is now p and the fused
              // ("ab", r).
              x = resolve(q->a);
              y = resolve(r);
              continue;
            }
          }
          return pairNode(DocKind::Cat, lazyFuse(depth, x), lazyFuse(depth, y));
        }
        continue;  // the Empty rows: fuse the other side
      }
    }
  }
}

}  // namespace lineform::detail
