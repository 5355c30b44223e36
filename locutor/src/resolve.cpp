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
// The dot removal in place: what is kept moves towards the front over what was already read,
// so one buffer serves as input and output. Every kept piece but the last ends in "/", so the
// piece that ".." removes starts after the "/" before the last character kept.
void removeDotsInPlace(String& s) {
  char32_t* d = s.data();
  const std::size_t n = s.size();
  const std::size_t base = n > 0 && d[0] == U'/' ? 1 : 0;
  // Everything before the first "." or ".." segment stays as it is: skip to it.
  std::size_t r = n;
  for (std::size_t i = base; i < n; ++i) {
    if (d[i] != U'.' || (i > base && d[i - 1] != U'/')) continue;
    const std::size_t j = i + 1 < n && d[i + 1] == U'.' ? i + 2 : i + 1;
    if (j == n || d[j] == U'/') {
      r = i;
      break;
    }
  }
  if (r == n) return;
  std::size_t w = r;
  auto pop = [&] {
    if (w == base) return;
    std::size_t k = w - 1;
    while (k > base && d[k - 1] != U'/') --k;
    w = k;
  };
  while (r < n) {
    std::size_t e = r;
    while (e < n && d[e] != U'/') ++e;
    const std::size_t len = e - r;
    const std::size_t next = e < n ? e + 1 : n;  // past the segment and its "/"
    if (len == 1 && d[r] == U'.') {
      r = next;
    } else if (len == 2 && d[r] == U'.' && d[r + 1] == U'.') {
      r = next;
      pop();
    } else {
      // Forward copying is safe: the write position never passes the read position.
      if (w != r)
        for (std::size_t k = r; k < next; ++k) d[w + k - r] = d[k];
      w += next - r;
      r = next;
    }
  }
  s.resize(w);
}
}  // namespace

String removeDotSegments(std::u32string_view p) {
  String r(p);
  removeDotsInPlace(r);
  return r;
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
// The base's directory and the reference's path in one buffer, dots removed in place.
String mergeAndClean(const URI& base, SV p) {
  String r;
  if (base.uriAuthority && base.uriPath.empty()) {
    r.reserve(p.size() + 1);
    r.push_back(U'/');
  } else {
    const SV dir = splitLastView(base.uriPath).first;
    r.reserve(dir.size() + p.size());
    r.append(dir);
  }
  r.append(p);
  removeDotsInPlace(r);
  return r;
}
}  // namespace

namespace {
// A path starting with "//" and no authority would print as a text whose path reads back as an
// authority; "/." in front keeps the same resource and a text that reads back as itself.
URI keepPathApartFromAuthority(URI u) {
  if (!u.uriAuthority && u.uriPath.size() >= 2 && u.uriPath[0] == U'/' && u.uriPath[1] == U'/')
    u.uriPath.insert(0, U"/.");
  return u;
}
URI resolve(const URI& ref, const URI& base);
}  // namespace

URI relativeTo(const URI& ref, const URI& base) { return keepPathApartFromAuthority(resolve(ref, base)); }

namespace {
URI resolve(const URI& ref, const URI& base) {
  if (!ref.uriScheme.empty())
    return URI{ref.uriScheme, ref.uriAuthority, removeDotSegments(ref.uriPath), ref.uriQuery, ref.uriFragment};
  if (ref.uriAuthority)
    return URI{base.uriScheme, ref.uriAuthority, removeDotSegments(ref.uriPath), ref.uriQuery, ref.uriFragment};
  if (!ref.uriPath.empty()) {
    if (ref.uriPath.front() == U'/')
      return URI{base.uriScheme, base.uriAuthority, removeDotSegments(ref.uriPath), ref.uriQuery, ref.uriFragment};
    return URI{base.uriScheme, base.uriAuthority, mergeAndClean(base, ref.uriPath), ref.uriQuery, ref.uriFragment};
  }
  if (!ref.uriQuery.empty())
    return URI{base.uriScheme, base.uriAuthority, removeDotSegments(base.uriPath), ref.uriQuery, ref.uriFragment};
  return URI{base.uriScheme, base.uriAuthority, removeDotSegments(base.uriPath), base.uriQuery, ref.uriFragment};
}
}  // namespace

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
               relativePath(removeDirDotSegments(target.uriPath), removeDirDotSegments(base.uriPath)), target.uriQuery,
               target.uriFragment};
  if (target.uriQuery != base.uriQuery)
    return URI{String(), std::nullopt, String(), target.uriQuery, target.uriFragment};
  return URI{String(), std::nullopt, String(), String(), target.uriFragment};
}

}  // namespace locutor
