/*
 * Provides the decoder machinery. A decoder is a state (Done, Fail, Partial, BytesRead or
 * Continue), and work goes on by calling the resume function it holds. Deep call chains are cut by
 * tailCall, which returns a Continue past a depth limit, and drive runs those from a shallow
 * stack. Wrappers such as track, labelled and isolated inspect the state an inner decoder returns
 * and wrap its resume function to regain control afterwards. They copy that function, as a Partial
 * may be resumed more than once. The depth count, the one-shot flag and the release queue are kept
 * per thread.
 */
#include <memory>
#include <string>
#include <vector>

#include "base/lazy.hpp"
#include "binary/get/internal.hpp"

namespace binary::internal {

namespace detail {

// Deleting one body can release another, and a long chain would recurse once per link. A nested
// call therefore only queues its body through nextDead, and the outermost call deletes the queue
// in a loop.
void releaseBody(const SharedBody* b) noexcept {
  // The outermost release on a thread drains what the deletions below it hand back.
  thread_local const SharedBody* pending = nullptr;
  thread_local bool draining = false;
  if (draining) {
    b->nextDead = pending;
    pending = b;
    return;
  }
  draining = true;
  delete b;
  while (pending != nullptr) {
    const SharedBody* next = pending;
    // The link is read before the delete, which may itself push more bodies onto pending.
    pending = next->nextDead;
    delete next;
  }
  draining = false;
}

int& callDepth() noexcept {
  thread_local int depth = 0;
  return depth;
}

bool& oneShot() noexcept {
  thread_local bool on = false;
  return on;
}

// The count rises with each call and is not lowered on return; drive and enter reset it. Past
// kMaxDepth the call is returned as a Continue and not made, so the stack can unwind first.
Decoder tailCall(std::function<Decoder()> next) {
  if (++callDepth() > kMaxDepth) return Continue{std::move(next)};
  return next();
}

Decoder drive(Decoder d) {
  int& depth = callDepth();
  const int saved = depth;
  while (std::holds_alternative<Continue>(d.v)) {
    // Each Continue is run from this shallow frame, so it gets the full depth allowance.
    depth = 0;
    std::function<Decoder()> k = std::move(std::get<Continue>(d.v).resume);
    d = k();
  }
  depth = saved;
  return d;
}

namespace {

// Runs fn from a fresh depth count (the caller's stack is shallow) and drives the result.
template <class F>
Decoder enter(F&& fn) {
  int& depth = callDepth();
  const int saved = depth;
  depth = 0;
  Decoder d = drive(fn());
  depth = saved;
  return d;
}

struct ChunkCons {
  ByteString head;
  // Mutable so that the destructor can unlink nodes reached through pointers to const. That loop
  // stops at a link another list still holds.
  mutable std::shared_ptr<const ChunkCons> tail;
  // Released by a loop, not a call per link: a run may be met in a great many chunks.
  ~ChunkCons() {
    std::shared_ptr<const ChunkCons> p = std::move(tail);
    while (p && p.use_count() == 1) p = std::move(p->tail);
  }
};
using Chunks = std::shared_ptr<const ChunkCons>;

Chunks cons(ByteString c, Chunks t) { return std::make_shared<const ChunkCons>(ChunkCons{std::move(c), std::move(t)}); }
// The list runs newest first, so it is reversed into input order.
std::vector<ByteString> toVector(const Chunks& c) {
  std::vector<ByteString> v;
  for (const ChunkCons* p = c.get(); p; p = p->tail.get()) v.push_back(p->head);
  return {v.rbegin(), v.rend()};
}

// A single non-empty chunk is returned as it is; only two or more are joined into a new string.
ByteString concatAll(const std::vector<ByteString>& cs) {
  std::size_t nonEmpty = 0;
  const ByteString* one = nullptr;
  for (const auto& c : cs) {
    if (!c.null()) {
      ++nonEmpty;
      one = &c;
    }
  }
  if (nonEmpty == 0) return ByteString();
  if (nonEmpty == 1) return *one;
  return ByteString::concat(cs);
}

using OnEnough = std::function<Decoder(std::vector<ByteString>, ByteString)>;
using OnEof = std::function<Decoder(std::vector<ByteString>)>;

Decoder gatherFrom(Chunks acc, const GatherStep& step, ByteString i, const OnEnough& onEnough, const OnEof& onEof);

Decoder requestGather(Chunks acc, GatherStep step, OnEnough onEnough, OnEof onEof) {
  return Partial{[acc, step, onEnough, onEof](std::optional<ByteString> c) -> Decoder {
    if (!c) return onEof(toVector(acc));
    // An empty chunk does not mean the end of input, so the same request is simply made again.
    if (c->null()) return requestGather(acc, step, onEnough, onEof);
    return gatherFrom(acc, step, std::move(*c), onEnough, onEof);
  }};
}

// Feeds one chunk to step. If that is enough, the wanted part joins the earlier chunks and the
// rest becomes the remaining input; otherwise the whole chunk is kept and the next step waits for
// more.
Decoder gatherFrom(Chunks acc, const GatherStep& step, ByteString i, const OnEnough& onEnough, const OnEof& onEof) {
  Gather g = step(i);
  if (g.enough) {
    std::vector<ByteString> v = toVector(acc);
    v.push_back(std::move(g.wanted));
    return onEnough(std::move(v), std::move(g.rest));
  }
  return requestGather(cons(std::move(i), std::move(acc)), std::move(g.next), onEnough, onEof);
}

// Keeps whole chunks and does not split the last one. With 8 missing and chunks of 3, 4 and 6
// bytes, the need falls to 5, then 1, and the third chunk meets it, for 13 bytes in all.
GatherStep consumeAtLeast(std::int64_t missing) {
  return [missing](const ByteString& c) -> Gather {
    const auto l = static_cast<std::int64_t>(c.size());
    if (l >= missing) return Gather{true, nullptr, c, ByteString()};
    return Gather{false, consumeAtLeast(missing - l), {}, {}};
  };
}

}  // namespace

Decoder gatherChunks(ByteString i, GatherStep step, OnEnough onEnough, OnEof onEof) {
  return gatherFrom(nullptr, step, std::move(i), onEnough, onEof);
}

// Skipping leading empties is enough for the callers here: only the first chunk can be an empty
// current input, as requests for later ones drop empty chunks.
ByteString joinChunks(const std::vector<ByteString>& chunks) {
  std::size_t first = 0;
  while (first < chunks.size() && chunks[first].null()) ++first;
  if (first == chunks.size()) return ByteString();
  if (first + 1 == chunks.size()) return chunks[first];
  return ByteString::concat(std::span<const ByteString>(chunks.data() + first, chunks.size() - first));
}

Decoder readNSlow(std::int64_t n, ByteString i, std::function<Decoder(ByteString)> k) {
  return gatherChunks(
      std::move(i), consumeAtLeast(n),
      [k](std::vector<ByteString> chunks, ByteString) { return k(joinChunks(chunks)); },
      [](std::vector<ByteString> chunks) { return failOnEOFDecoder(chunks); });
}

// k sees either a non-empty chunk or the end of input, so it need not handle an empty one.
Decoder requestInput(std::function<Decoder(std::optional<ByteString>)> k) {
  return Partial{[k = std::move(k)](std::optional<ByteString> c) -> Decoder {
    if (c && c->null()) return requestInput(k);
    return k(std::move(c));
  }};
}

namespace {
using Finish = std::function<Decoder(Decoder, ByteString)>;

// Follows d to its end, recording in rec each chunk fed to it. finish then gets the result
// together with the input as it stood at the start, i followed by the recorded chunks, which lets
// it rewind. Requests and position questions go outward and are tracked again once answered.
Decoder track(Decoder d, ByteString i, Chunks rec, Finish finish) {
  {
    if (std::holds_alternative<Partial>(d.v)) {
      Resume k = std::get<Partial>(d.v).resume;
      return Partial{[k, i, rec, finish](std::optional<ByteString> c) {
        Chunks rec2 = c ? cons(*c, rec) : rec;
        return track(k(std::move(c)), i, std::move(rec2), finish);
      }};
    }
    if (std::holds_alternative<BytesRead>(d.v)) {
      auto& b = std::get<BytesRead>(d.v);
      auto k = b.resume;
      return BytesRead{b.count, [k, i, rec, finish](std::int64_t u) { return track(k(u), i, rec, finish); }};
    }
    if (std::holds_alternative<Continue>(d.v)) {
      auto k = std::get<Continue>(d.v).resume;
      return Continue{[k, i, rec, finish] { return track(k(), i, rec, finish); }};
    }
    {
      ByteString restored;
      if (!rec) {
        restored = std::move(i);
      } else {
        std::vector<ByteString> all = toVector(rec);
        all.insert(all.begin(), std::move(i));
        restored = concatAll(all);
      }
      return finish(std::move(d), std::move(restored));
    }
  }
}

// Adds name to a failure on a new line, so nested labels list the innermost first. On success
// onDone takes over, and what it returns is not labelled.
Decoder labelled(Decoder d, std::string name, std::function<Decoder(Done&)> onDone) {
  {
    if (std::holds_alternative<Fail>(d.v)) {
      const Fail& f = d.fail();
      return Fail{f.input, f.message + "\n" + name};
    }
    if (std::holds_alternative<Partial>(d.v)) {
      Resume k = std::get<Partial>(d.v).resume;
      return Partial{
          [k, name, onDone](std::optional<ByteString> c) { return labelled(k(std::move(c)), name, onDone); }};
    }
    if (auto* done = std::get_if<Done>(&d.v)) return onDone(*done);
    if (std::holds_alternative<BytesRead>(d.v)) {
      auto& b = std::get<BytesRead>(d.v);
      auto k = b.resume;
      return BytesRead{b.count, [k, name, onDone](std::int64_t u) { return labelled(k(u), name, onDone); }};
    }
    {
      auto k = std::get<Continue>(d.v).resume;
      return Continue{[k, name, onDone] { return labelled(k(), name, onDone); }};
    }
  }
}

struct Isolation {
  std::int64_t n;
  std::function<Decoder(std::any&, ByteString)> onDone;
};

Decoder isolated(Decoder d, std::int64_t r, ByteString outer, std::shared_ptr<const Isolation> iso);

// Gives the inner decoder at most r bytes of c. With r at 3 and a chunk of 5, it gets 3, r becomes
// 0 and the other 2 wait in outer.
Decoder handOver(const Resume& k, ByteString c, std::int64_t r, std::shared_ptr<const Isolation> iso) {
  const auto len = static_cast<std::int64_t>(c.size());
  if (len <= r) return isolated(k(std::move(c)), r - len, ByteString(), std::move(iso));
  const auto take = static_cast<std::size_t>(r);
  return isolated(k(c.take(take)), 0, c.drop(take), std::move(iso));
}

// Lets d see no more than iso->n bytes: r counts those not yet handed over, and outer holds input
// that d has not been given. A failure puts outer back behind the unread bytes.
Decoder isolated(Decoder d, std::int64_t r, ByteString outer, std::shared_ptr<const Isolation> iso) {
  for (;;) {
    {
      if (std::holds_alternative<Fail>(d.v)) {
        const Fail& f = d.fail();
        return Fail{f.input + outer, f.message};
      }
      if (std::holds_alternative<Done>(d.v)) {
        Done& done = std::get<Done>(d.v);
        if (r == 0 && done.input.null()) return iso->onDone(done.value, std::move(outer));
        // Bytes handed over minus bytes unread: with n 10, r 3 and 2 unread, 5 were consumed.
        const std::int64_t consumed = iso->n - r - static_cast<std::int64_t>(done.input.size());
        return Fail{done.input + outer, "isolate: the decoder consumed " + std::to_string(consumed) +
                                            " bytes which is less than the expected " + std::to_string(iso->n) +
                                            " bytes"};
      }
      if (std::holds_alternative<BytesRead>(d.v)) {
        auto& b = std::get<BytesRead>(d.v);
        auto k = b.resume;
        // Positions inside are relative to the isolated region, so the question is answered here
        // and not passed outward.
        d = k(iso->n - r - b.count);
        continue;
      }
      if (std::holds_alternative<Continue>(d.v)) {
        auto k = std::get<Continue>(d.v).resume;
        return Continue{[k, r, outer, iso] { return isolated(k(), r, outer, iso); }};
      }
      {  // Partial
        Resume k = std::get<Partial>(d.v).resume;
        // The region is used up, so the inner decoder is told that the input has ended even if
        // more follows.
        if (r == 0) {
          d = k(std::nullopt);
          continue;
        }
        if (!outer.null()) return handOver(k, std::move(outer), r, std::move(iso));
        return requestInput([k, r, iso](std::optional<ByteString> c) -> Decoder {
          if (!c) return isolated(k(std::nullopt), r, ByteString(), iso);
          return handOver(k, std::move(*c), r, iso);
        });
      }
    }
  }
}

}  // namespace

Decoder runTracked(ByteString i, std::function<Decoder(ByteString)> start, Finish finish) {
  Decoder d = start(i);
  return track(std::move(d), std::move(i), nullptr, std::move(finish));
}

Decoder runLabelled(ByteString i, std::function<Decoder(ByteString)> start, std::string name,
                    std::function<Decoder(Done&)> onDone) {
  return labelled(start(std::move(i)), std::move(name), std::move(onDone));
}

Decoder runIsolated(std::int64_t n, ByteString i, std::function<Decoder(ByteString)> start,
                    std::function<Decoder(std::any&, ByteString)> onDone) {
  if (n < 0) return Fail{std::move(i), "isolate: negative size"};
  auto iso = std::make_shared<const Isolation>(Isolation{n, std::move(onDone)});
  // Starting on no input makes the decoder ask for its first bytes, so these too pass through
  // handOver and its limit.
  return isolated(start(ByteString()), n, std::move(i), std::move(iso));
}

}  // namespace detail

// ---- failing and the current chunk ------------------------------------------------------------
Decoder failOnEOFDecoder(const std::vector<ByteString>& chunks) {
  // The bytes gathered before the end become the failure's remaining input, so a read that falls
  // short does not lose them.
  return Fail{detail::concatAll(chunks), notEnoughBytes()};
}

// Yields the current chunk without consuming it; input that has not arrived yet is not included.
Get<ByteString> get() {
  return Get<ByteString>([](ByteString i, const Success<ByteString>& ks) {
    ByteString copy = i;
    return callK<ByteString>(ks, std::move(i), std::move(copy));
  });
}

Get<Unit> put(ByteString s) {
  return Get<Unit>([s](ByteString, const Success<Unit>& ks) { return callK<Unit>(ks, s, Unit{}); });
}

Get<Unit> ensureN(std::int64_t n) {
  return Get<Unit>([n](ByteString i, const Success<Unit>& ks) -> Decoder {
    if (static_cast<std::int64_t>(i.size()) >= n) return callK<Unit>(ks, std::move(i), Unit{});
    return detail::readNSlow(n, std::move(i), [ks](ByteString j) { return callK<Unit>(ks, std::move(j), Unit{}); });
  });
}

// ---- the latch -----------------------------------------------------------------------------------
namespace {

// Answers each request with the end of input until d stops asking. A position question is handed
// outward, since only the runner knows the total, and draining resumes with its answer.
Decoder drain(Decoder d) {
  for (;;) {
    d = detail::drive(std::move(d));
    if (d.isPartial()) {
      Resume k = d.partial().resume;
      d = k(std::nullopt);
      continue;
    }
    if (std::holds_alternative<BytesRead>(d.v)) {
      auto& b = std::get<BytesRead>(d.v);
      auto k = b.resume;
      return BytesRead{b.count, [k](std::int64_t u) {
                         detail::OneShotScope scope(false);
                         return drain(detail::enter([&] { return k(u); }));
                       }};
    }
    return d;
  }
}

// Makes a decoder fit for repeated feeding. The end-of-input branch is stored on first use, and
// each resumption runs with the one-shot flag off and a fresh depth count. What a chunk leads to
// is latched again, so this holds at later steps too.
Decoder latch(Decoder d) {
  if (d.isPartial()) {
    Resume k = d.partial().resume;
    auto eof = std::make_shared<const base::Lazy<Decoder>>([k] {
      detail::OneShotScope scope(false);
      return drain(detail::enter([&] { return k(std::nullopt); }));
    });
    return Partial{[k, eof](std::optional<ByteString>&& c) -> Decoder {
      if (!c) return eof->force();
      detail::OneShotScope scope(false);
      return latch(detail::enter([&] { return k(std::move(c)); }));
    }};
  }
  if (std::holds_alternative<BytesRead>(d.v)) {
    auto& b = std::get<BytesRead>(d.v);
    auto k = b.resume;
    return BytesRead{b.count, [k](std::int64_t u) {
                       detail::OneShotScope scope(false);
                       return latch(detail::enter([&] { return k(u); }));
                     }};
  }
  return d;
}

}  // namespace

Decoder startRun(const std::function<Decoder(ByteString)>& start) {
  detail::OneShotScope scope(false);
  return latch(detail::enter([&] { return start(ByteString()); }));
}

namespace detail {
// Unlike in startRun, the result is not latched, so feeding the end twice would run that branch
// twice; oneShotRun calls each resume function once.
Decoder startOneShot(const std::function<Decoder(ByteString)>& start) {
  OneShotScope scope(true);
  return enter([&] { return start(ByteString()); });
}
Decoder resumeOneShot(const Resume& k, std::optional<ByteString> c) {
  OneShotScope scope(true);
  return enter([&] { return k(std::move(c)); });
}
Decoder answerOneShot(const std::function<Decoder(std::int64_t)>& k, std::int64_t consumed) {
  OneShotScope scope(true);
  return enter([&] { return k(consumed); });
}
}  // namespace detail

// ---- queries -----------------------------------------------------------------------------------
Get<std::int64_t> bytesRead() {
  // Sends the unread count outward; the runner answers with its total minus that count, and i goes
  // on unconsumed.
  return Get<std::int64_t>([](ByteString i, const Success<std::int64_t>& ks) -> Decoder {
    const auto len = static_cast<std::int64_t>(i.size());
    return BytesRead{len, [i, ks](std::int64_t u) { return callK<std::int64_t>(ks, i, u); }};
  });
}

namespace {
// Asks for input until it ends, keeping each chunk, then passes all of it on as the current input.
// Counting thus consumes nothing, but it brings the whole remaining input into memory.
Decoder remainingFrom(ByteString i, detail::Chunks rec, Success<std::int64_t> ks) {
  return Partial{[i, rec, ks](std::optional<ByteString> c) -> Decoder {
    if (!c) {
      std::vector<ByteString> all = detail::toVector(rec);
      all.insert(all.begin(), i);
      ByteString a = detail::concatAll(all);
      const auto n = static_cast<std::int64_t>(a.size());
      return callK<std::int64_t>(ks, std::move(a), n);
    }
    return remainingFrom(i, detail::cons(std::move(*c), rec), ks);
  }};
}
}  // namespace

Get<std::int64_t> remaining() {
  return Get<std::int64_t>(
      [](ByteString i, const Success<std::int64_t>& ks) { return remainingFrom(std::move(i), nullptr, ks); });
}

Get<bool> isEmpty() {
  return Get<bool>([](ByteString i, const Success<bool>& ks) -> Decoder {
    // Bytes at hand settle the question. Otherwise the requested chunk becomes the current input,
    // so the test consumes nothing.
    if (!i.null()) return callK<bool>(ks, std::move(i), false);
    return detail::requestInput([ks](std::optional<ByteString> c) -> Decoder {
      if (!c) return callK<bool>(ks, ByteString(), true);
      return callK<bool>(ks, std::move(*c), false);
    });
  });
}

// The value is type-erased, so the caller supplies showValue, which is called only for a Done.
std::string showDecoder(const Decoder& d, const std::function<std::string(const std::any&)>& showValue) {
  {
    if (std::holds_alternative<Fail>(d.v)) return "Fail: " + d.fail().message;
    if (std::holds_alternative<Partial>(d.v)) return "Partial _";
    if (std::holds_alternative<Done>(d.v)) return "Done: " + showValue(d.done().value);
    return "BytesRead";
  }
}

}  // namespace binary::internal
