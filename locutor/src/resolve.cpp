#include "locutor/uri.hpp"

namespace locutor {
namespace {

using SV = std::u32string_view;

// (text up to and including the first "/", the rest); without "/", (p, "").
std::pair<SV, SV> firstSegment(SV p) {
  const std::size_t i = p.find(U'/');
  if (i == SV::npos) return {p, SV()};
  return {p.substr(0, i + 1), p.substr(i + 1)};
}

std::pair<SV, SV> splitLastView(SV p) {
  const std::size_t i = p.rfind(U'/');
  if (i == SV::npos) return {SV(), p};
  return {p.substr(0, i + 1), p.substr(i + 1)};
}

String elimDotsView(SV input, std::vector<SV>& stack) {
  for (;;) {
    if (input.empty()) break;
    if (input.starts_with(U"./")) {
      input.remove_prefix(2);
    } else if (input == U".") {
      input = SV();
    } else if (input.starts_with(U"../")) {
      input.remove_prefix(3);
      if (!stack.empty()) stack.pop_back();
    } else if (input == U"..") {
      input = SV();
      if (!stack.empty()) stack.pop_back();
    } else {
      auto [seg, rest] = firstSegment(input);
      stack.push_back(seg);
      input = rest;
    }
  }
  String out;
  for (SV s : stack) out += s;
  return out;
}

String removeDirDotSegments(SV p) {
  auto [d, n] = splitLastView(p);
  String r = removeDotSegments(d);
  r += n;
  return r;
}

String mergeWithBase(const URI& base, SV p) {
  if (base.uriAuthority && base.uriPath.empty()) {
    String r(1, U'/');
    r += p;
    return r;
  }
  String r(splitLastView(base.uriPath).first);
  r += p;
  return r;
}

// "../" once for every segment of b, in front of t.
String upSteps(SV t, SV b) {
  String ups;
  while (!b.empty()) {
    ups += U"../";
    b = firstSegment(b).second;
  }
  ups += t;
  return ups;
}

String directorySteps(SV t, SV b) {
  while (!(t.empty() && b.empty())) {
    auto [t1, tr] = firstSegment(t);
    auto [b1, br] = firstSegment(b);
    if (t1 != b1) return upSteps(t, b);
    t = tr;
    b = br;
  }
  return String();
}

String relativeFromDirectory(SV t, SV b) {
  auto [td, tn] = splitLastView(t);
  auto [bd, bn] = splitLastView(b);
  String steps = directorySteps(td, bd);
  if (!steps.empty()) {
    steps += tn;
    return steps;
  }
  if (tn == bn) return String();
  if (tn.empty() || tn.find(U':') != SV::npos) {
    String r(U"./");
    r += tn;
    return r;
  }
  return String(tn);
}

String relativePath(SV t, SV b) {
  if (t.empty()) return U"/";
  if (b.empty()) return String(t);
  auto [t1, tr] = firstSegment(t);
  auto [b1, br] = firstSegment(b);
  if (t1 != b1) return String(t);
  if (t1 == U"/") {
    auto [t2, tr2] = firstSegment(tr);
    auto [b2, br2] = firstSegment(br);
    if (t2 == b2) return relativeFromDirectory(tr2, br2);
    return String(t);
  }
  return relativeFromDirectory(tr, br);
}

}  // namespace

String elimDots(std::u32string_view input, std::vector<String> stack) {
  std::vector<SV> views(stack.begin(), stack.end());
  return elimDotsView(input, views);
}

namespace {
// Whether any segment is "." or "..": only those change a path.
bool hasDotSegment(SV p) {
  while (true) {
    const std::size_t i = p.find(U'/');
    const SV seg = p.substr(0, i);
    if (seg == U"." || seg == U"..") return true;
    if (i == SV::npos) return false;
    p.remove_prefix(i + 1);
  }
}
}  // namespace

String removeDotSegments(std::u32string_view p) {
  if (!hasDotSegment(p)) return String(p);
  std::vector<SV> stack;
  if (p.starts_with(U'/')) {
    String r(1, U'/');
    r += elimDotsView(p.substr(1), stack);
    return r;
  }
  return elimDotsView(p, stack);
}

std::pair<String, String> splitLast(std::u32string_view p) {
  auto [d, n] = splitLastView(p);
  return {String(d), String(n)};
}

std::vector<String> pathSegments(const URI& u) {
  std::vector<String> segs;
  SV p = u.uriPath;
  while (!p.empty()) {
    const std::size_t i = p.find(U'/');
    if (i == SV::npos) {
      segs.emplace_back(p);
      break;
    }
    segs.emplace_back(p.substr(0, i));
    p.remove_prefix(i + 1);
  }
  if (!segs.empty() && segs.front().empty()) segs.erase(segs.begin());
  return segs;
}

namespace {
// removeDotSegments of a path the caller no longer needs: kept as it is when nothing changes.
String cleanOwned(String&& p) {
  if (!hasDotSegment(p)) return std::move(p);
  return removeDotSegments(p);
}
}  // namespace

URI relativeTo(const URI& ref, const URI& base) {
  if (!ref.uriScheme.empty())
    return URI{ref.uriScheme, ref.uriAuthority, removeDotSegments(ref.uriPath), ref.uriQuery, ref.uriFragment};
  if (ref.uriAuthority)
    return URI{base.uriScheme, ref.uriAuthority, removeDotSegments(ref.uriPath), ref.uriQuery, ref.uriFragment};
  if (!ref.uriPath.empty()) {
    String p = ref.uriPath.front() == U'/' ? removeDotSegments(ref.uriPath)
                                            : cleanOwned(mergeWithBase(base, ref.uriPath));
    return URI{base.uriScheme, base.uriAuthority, std::move(p), ref.uriQuery, ref.uriFragment};
  }
  if (!ref.uriQuery.empty())
    return URI{base.uriScheme, base.uriAuthority, removeDotSegments(base.uriPath), ref.uriQuery, ref.uriFragment};
  return URI{base.uriScheme, base.uriAuthority, removeDotSegments(base.uriPath), base.uriQuery, ref.uriFragment};
}

URI nonStrictRelativeTo(const URI& ref, const URI& base) {
  if (ref.uriScheme == base.uriScheme) {
    URI r = ref;
    r.uriScheme.clear();
    return relativeTo(r, base);
  }
  return relativeTo(ref, base);
}

URI relativeFrom(const URI& target, const URI& base) {
  if (target.uriScheme != base.uriScheme) return target;
  if (target.uriAuthority != base.uriAuthority) {
    URI r = target;
    r.uriScheme.clear();
    return r;
  }
  if (target.uriPath != base.uriPath)
    return URI{String(), std::nullopt,
               relativePath(removeDirDotSegments(target.uriPath), removeDirDotSegments(base.uriPath)),
               target.uriQuery, target.uriFragment};
  if (target.uriQuery != base.uriQuery)
    return URI{String(), std::nullopt, String(), target.uriQuery, target.uriFragment};
  return URI{String(), std::nullopt, String(), String(), target.uriFragment};
}

}  // namespace locutor
