/*
 * Precomputes, for each value 0 to 255 plus the high and end cases, which alternatives are ruled
 * out, so that a choice becomes a table lookup. A null FirstInfo means nothing is known, and that
 * alternative is never ruled out.
 */
#include "tessel/detail/choice.hpp"

namespace tessel::detail {

AltPlan::AltPlan(const std::vector<const FirstInfo*>& fs) {
  std::vector<std::vector<bool>> sigs;
  auto classOf = [&](auto mayOf) {
    std::vector<bool> sig(fs.size());
    for (std::size_t i = 0; i < fs.size(); ++i) sig[i] = !fs[i] || mayOf(*fs[i]);
    for (std::size_t k = 0; k < sigs.size(); ++k)
      if (sigs[k] == sig) return static_cast<std::uint16_t>(k);
    // sigs and plans grow in step, so one index fits both, and inputs with equal signatures share
    // a plan.
    sigs.push_back(sig);
    plans.push_back(stepsFor(fs, sig));
    return static_cast<std::uint16_t>(sigs.size() - 1);
  };
  for (std::size_t c = 0; c < 256; ++c) cls[c] = classOf([c](const FirstInfo& x) { return x.may.test(c); });
  high = classOf([](const FirstInfo& x) { return x.mayHigh; });
  end = classOf([](const FirstInfo& x) { return x.mayEnd; });
  all = classOf([](const FirstInfo&) { return true; });
}

AltPlan::Steps AltPlan::stepsFor(const std::vector<const FirstInfo*>& fs, const std::vector<bool>& sig) {
  Steps out;
  std::shared_ptr<std::vector<Message>> run;
  for (std::size_t i = 0; i < fs.size(); ++i) {
    if (sig[i]) {
      run.reset();
      out.push_back({static_cast<std::int32_t>(i), nullptr});
      continue;
    }
    // Neighbouring excluded alternatives share one -1 step, filled through run after it is pushed:
    // sig {0,0,1,0} gives steps -1, 2, -1. A null fs[i] never gets here, since its signature bit
    // is true.
    if (!run) {
      run = std::make_shared<std::vector<Message>>();
      out.push_back({-1, run});
    }
    run->insert(run->end(), fs[i]->parts->begin(), fs[i]->parts->end());
  }
  return out;
}

PlusPlan::PlusPlan(const FirstInfo* l, const FirstInfo* r) {
  auto bits = [&](auto excl) {
    return static_cast<std::uint8_t>((l && excl(*l) ? kLeft : 0) | (r && excl(*r) ? kRight : 0));
  };
  for (std::size_t c = 0; c < 256; ++c) cls[c] = bits([c](const FirstInfo& x) { return !x.may.test(c); });
  high = bits([](const FirstInfo& x) { return !x.mayHigh; });
  end = bits([](const FirstInfo& x) { return !x.mayEnd; });
  known = l || r;
}

}  // namespace tessel::detail
