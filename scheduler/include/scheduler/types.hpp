#pragma once
// The values a scheduler passes around: worker and batch identifiers, early-termination requests,
// the outcome of a batch, the scheduler handle itself, per-worker states and the exceptions.
//
// A Scheduler belongs to the run that made it: it must not be used once that run has returned.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/lazy.hpp"
#include "base/lazy_list.hpp"
#include "base/read.hpp"
#include "base/show.hpp"
#include "rt/exception.hpp"
#include "rt/ioref.hpp"
#include "scheduler/computation.hpp"

namespace scheduler {

/// The number of a worker within one run, from 0.
/// Arithmetic is the underlying integer's.
struct WorkerId {
  std::int64_t getWorkerId = 0;
  friend auto operator<=>(const WorkerId&, const WorkerId&) = default;
  friend WorkerId operator+(WorkerId a, WorkerId b) { return {a.getWorkerId + b.getWorkerId}; }
  friend WorkerId operator-(WorkerId a, WorkerId b) { return {a.getWorkerId - b.getWorkerId}; }
  friend WorkerId operator*(WorkerId a, WorkerId b) { return {a.getWorkerId * b.getWorkerId}; }
  friend WorkerId operator/(WorkerId a, WorkerId b) { return {a.getWorkerId / b.getWorkerId}; }
  friend WorkerId operator%(WorkerId a, WorkerId b) { return {a.getWorkerId % b.getWorkerId}; }
};

/// The identifier of a batch.
struct BatchId {
  std::int64_t getBatchId = 0;
  friend auto operator<=>(const BatchId&, const BatchId&) = default;
};

/// A request to end the current batch early: keep the results so far and add the value (`Early`),
/// or replace them by the value (`EarlyWith`).
template <class R>
struct Early {
  bool with = false;
  R value;
  /// `Early r`.
  static Early early(R r) { return Early{false, std::move(r)}; }
  /// `EarlyWith r`.
  static Early earlyWith(R r) { return Early{true, std::move(r)}; }
};
/// `EarlyWith r`.
template <class R>
Early<R> EarlyWith(R r) {
  return Early<R>::earlyWith(std::move(r));
}
/// The request's value, for either form.
template <class R>
const R& unEarly(const Early<R>& e) {
  return e.value;
}

/// The list of a Results value: a LazyList whose first cell, like the others, may be made on
/// demand, so that mapping a function over results runs it on no element before that element is
/// read. It converts to the LazyList (making the first cell) and offers the common list reads.
template <class R>
class ResultsList {
 public:
  ResultsList() : ResultsList(base::LazyList<R>()) {}
  ResultsList(base::LazyList<R> xs)  // NOLINT(google-explicit-constructor)
      : l_(base::Lazy<base::LazyList<R>>::ready(std::move(xs))) {}
  /// A list whose first cell is made by the Lazy on first read.
  explicit ResultsList(base::Lazy<base::LazyList<R>> deferred) : l_(std::move(deferred)) {}

  const base::LazyList<R>& get() const { return l_.force(); }
  operator const base::LazyList<R>&() const { return get(); }  // NOLINT(google-explicit-constructor)

  bool empty() const { return get().empty(); }
  const R& head() const { return get().head(); }
  const base::LazyList<R>& tail() const { return get().tail(); }
  std::size_t length() const { return get().length(); }
  std::vector<R> toVector() const { return get().toVector(); }
  auto begin() const { return get().begin(); }
  auto end() const { return get().end(); }
  friend bool operator==(const ResultsList& a, const ResultsList& b) { return a.get() == b.get(); }

 private:
  base::Lazy<base::LazyList<R>> l_;
};

/// Every job of the batch ran; their results.
template <class R>
struct Finished {
  ResultsList<R> list;
  friend bool operator==(const Finished&, const Finished&) = default;
};
/// Ended by `Early`: the results collected until then and the request's value.
template <class R>
struct FinishedEarly {
  ResultsList<R> list;
  R value;
  friend bool operator==(const FinishedEarly&, const FinishedEarly&) = default;
};
/// Ended by `EarlyWith`: the request's value alone.
template <class R>
struct FinishedEarlyWith {
  R value;
  friend bool operator==(const FinishedEarlyWith&, const FinishedEarlyWith&) = default;
};

/// The outcome of a batch or a run.
template <class R>
struct Results : std::variant<Finished<R>, FinishedEarly<R>, FinishedEarlyWith<R>> {
  using std::variant<Finished<R>, FinishedEarly<R>, FinishedEarlyWith<R>>::variant;
  using value_type = R;
  /// Same constructor and equal fields; lists are compared before the early value.
  friend bool operator==(const Results& a, const Results& b) {
    return static_cast<const typename Results::variant&>(a) == static_cast<const typename Results::variant&>(b);
  }
  // Unordered: hides the variant's unconstrained `<`, which would let ordering checks (a list of
  // results asking whether its elements order) pass and then fail to compile.
  friend bool operator<(const Results&, const Results&) = delete;
};

// ---------------------------------------------------------------------------
// Exceptions

/// A `WorkerStates` is already in use by another scheduler.
class FAMILY_EXPORT MutexException : public base::Exception {
 public:
  MutexException() : base::Exception("MutexException") {}
  /// "MutexException: WorkerStates cannot be used at the same time by different schedulers".
  std::string displayException() const;
  friend bool operator==(const MutexException&, const MutexException&) noexcept { return true; }
};
/// Thrown at a worker to end it.
class FAMILY_EXPORT WorkerTerminateException : public base::Exception {
 public:
  WorkerTerminateException() : base::Exception("WorkerTerminateException") {}
};
/// The current batch has been cancelled.
class FAMILY_EXPORT CancelBatchException : public base::Exception {
 public:
  CancelBatchException() : base::Exception("CancelBatchException") {}
};
/// The current batch has been ended early.
class FAMILY_EXPORT TerminateEarlyException : public base::Exception {
 public:
  TerminateEarlyException() : base::Exception("TerminateEarlyException") {}
};
/// A job failed; holds the job's exception unchanged.
class FAMILY_EXPORT WorkerException : public base::Exception {
 public:
  explicit WorkerException(rt::SomeException e);
  const rt::SomeException& exception() const noexcept { return e_; }

 private:
  rt::SomeException e_;
};

/// What a worker reports to the waiting thread: idle (nothing set) or a job's failure.
struct SchedulerStatus {
  std::optional<WorkerException> failure;
  bool isIdle() const noexcept { return !failure.has_value(); }
};

// ---------------------------------------------------------------------------
// The scheduler handle

/// The operations of a running scheduler; the run that made it fills them in.
template <class R>
struct Scheduler {
  std::int64_t _numWorkers = 1;
  std::function<void(std::function<R(WorkerId)>)> _scheduleWorkId;
  std::function<R(Early<R>)> _terminate;
  std::function<Results<R>()> _waitForCurrentBatch;
  std::function<std::optional<Results<R>>()> _earlyResults;
  std::function<BatchId()> _currentBatchId;
  std::function<bool(BatchId, Early<R>)> _cancelBatch;
  std::function<std::optional<Early<R>>()> _batchEarly;
};

/// The handle of one batch.
template <class R>
struct Batch {
  std::function<bool(R)> batchCancel;
  std::function<bool(R)> batchCancelWith;
  std::function<bool()> batchHasFinished;
};

/// One state per worker of a strategy, usable by one scheduler at a time.
template <class S>
struct WorkerStates {
  Comp _workerStatesComp;
  std::shared_ptr<std::vector<S>> _workerStatesArray;
  rt::AtomicCell<std::int64_t> _workerStatesMutex;
};

/// A scheduler together with the worker states its jobs use.
template <class S, class R>
struct SchedulerWS {
  WorkerStates<S> _workerStates;
  Scheduler<R> _getScheduler;
};

}  // namespace scheduler

template <>
struct base::Show<scheduler::WorkerId> {
  static void showsPrec(int d, const scheduler::WorkerId& w, std::string& out) {
    base::showRecord(out, d, "WorkerId", {base::field("getWorkerId", w.getWorkerId)});
  }
};
template <>
struct base::Show<scheduler::BatchId> {
  static void showsPrec(int d, const scheduler::BatchId& b, std::string& out) {
    base::showRecord(out, d, "BatchId", {base::field("getBatchId", b.getBatchId)});
  }
};
#define SCHEDULER_SHOW_BARE(E)                                                            \
  template <>                                                                             \
  struct base::Show<E> {                                                                  \
    static void showsPrec(int, const E& e, std::string& out) { out.append(e.message()); } \
  };
SCHEDULER_SHOW_BARE(scheduler::MutexException)
SCHEDULER_SHOW_BARE(scheduler::WorkerTerminateException)
SCHEDULER_SHOW_BARE(scheduler::CancelBatchException)
SCHEDULER_SHOW_BARE(scheduler::TerminateEarlyException)
#undef SCHEDULER_SHOW_BARE
template <>
struct base::Show<scheduler::WorkerException> {
  static void showsPrec(int d, const scheduler::WorkerException& e, std::string& out) {
    base::showParen(out, d >= 11, [&] {
      out.append("WorkerException ");
      e.exception().showsPrec(11, out);
    });
  }
};

/// "Finished [..]", "FinishedEarly [..] x", "FinishedEarlyWith x"; parenthesised from precedence 11.
template <class R>
struct base::Show<scheduler::Results<R>> {
  static void showsPrec(int d, const scheduler::Results<R>& r, std::string& out) {
    base::showParen(out, d >= 11, [&] {
      auto list = [&](const base::LazyList<R>& xs) {
        std::vector<R> v = xs.toVector();
        base::showListOf<R>(out, v.begin(), v.end());
      };
      if (auto* f = std::get_if<scheduler::Finished<R>>(&r)) {
        out.append("Finished ");
        list(f->list);
      } else if (auto* e = std::get_if<scheduler::FinishedEarly<R>>(&r)) {
        out.append("FinishedEarly ");
        list(e->list);
        out.push_back(' ');
        base::Show<R>::showsPrec(11, e->value, out);
      } else {
        out.append("FinishedEarlyWith ");
        base::Show<R>::showsPrec(11, std::get<scheduler::FinishedEarlyWith<R>>(r).value, out);
      }
    });
  }
};

/// Exactly the text form, in any number of parentheses, at precedences up to 11.
template <>
struct base::Read<scheduler::WorkerId> {
  static std::optional<scheduler::WorkerId> readPrec(base::ReadInput& in, int d) {
    auto r = base::readRecord<std::int64_t>(in, d, "WorkerId", {"getWorkerId"});
    if (!r) return std::nullopt;
    return scheduler::WorkerId{std::get<0>(*r)};
  }
};
