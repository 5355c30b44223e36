/*
 * Decides a column's final width and alignment from its length spec and its measured cells.
 * ColumnMeasure picks at construction what has to be measured, and its result goes through
 * resolveLenSpec, which either fills up to the measured width or fits to a limit. The remaining
 * functions read, print, widen or strip the alignment from such a decision.
 */
#include "gridset/column_modifier.hpp"

#include "gridset/detail/arith.hpp"

namespace gridset {

std::int64_t widthCMI(const ColModInfo& d) noexcept {
  if (const auto* a = std::get_if<FillAligned>(&d)) return widthAI(a->alignInfo);
  if (const auto* f = std::get_if<FillTo>(&d)) return f->width;
  return std::get<FitTo>(d).width;
}

ColModInfo unalignedCMI(const ColModInfo& d) {
  if (const auto* a = std::get_if<FillAligned>(&d)) return FillTo{widthAI(a->alignInfo)};
  // The width stays but the alignment goes, so cells are then cut or padded without regard to an
  // alignment character.
  if (const auto* f = std::get_if<FitTo>(&d)) return FitTo{f->width, std::nullopt};
  return d;
}

std::string showCMI(const ColModInfo& d) {
  if (const auto* a = std::get_if<FillAligned>(&d)) return "FillAligned .. " + showAI(a->alignInfo);
  if (const auto* f = std::get_if<FillTo>(&d)) return "FillTo " + std::to_string(f->width);
  return "FitTo " + std::to_string(std::get<FitTo>(d).width) + "..";
}

ColModInfo ensureWidthCMI(std::int64_t w, Position<H> p, const ColModInfo& d) {
  if (const auto* f = std::get_if<FillTo>(&d)) return FillTo{std::max(f->width, w)};
  const auto* fa = std::get_if<FillAligned>(&d);
  // A FitTo column keeps its set width even when w is larger.
  if (!fa) return d;
  const AlignInfo& a = fa->alignInfo;
  const std::int64_t extra = detail::wsub(w, widthAI(a));
  if (extra <= 0) return d;
  AlignInfo n = a;
  // Without a rightWidth, leftWidth is the whole width. Setting a rightWidth here would also add a
  // column for the alignment character and overshoot w.
  if (!a.rightWidth || p.value == PosCase::End) {
    n.leftWidth = detail::wadd(a.leftWidth, extra);
  } else if (p.value == PosCase::Start) {
    n.rightWidth = detail::wadd(*a.rightWidth, extra);
  } else {
    // Centred: the content stays centred, an odd column of room on the right.
    const std::int64_t half = detail::floorHalf(extra);
    n.leftWidth = detail::wadd(a.leftWidth, half);
    n.rightWidth = detail::wadd(*a.rightWidth, detail::wsub(extra, half));
  }
  return FillAligned{fa->occSpec, n};
}

std::vector<std::pair<LenSpec, AlignSpec>> unpackColSpecs(const std::vector<ColSpec>& specs) {
  std::vector<std::pair<LenSpec, AlignSpec>> out;
  out.reserve(specs.size());
  for (const auto& s : specs) out.emplace_back(s.lenSpec, s.alignSpec);
  return out;
}

namespace detail {

// Keeps pointers into la, so the pair must outlive this object.
ColumnMeasure::ColumnMeasure(const std::pair<LenSpec, AlignSpec>& la) : lenSpec_(&la.first) {
  if (const auto* occ = std::get_if<AlignOcc>(&la.second))
    occ_ = &occ->occSpec;
  else
    wantsLength_ = !std::holds_alternative<Fixed>(la.first);
}

ColModInfo ColumnMeasure::result() const {
  if (occ_) return resolveLenSpec(*lenSpec_, widthAI(align_), std::pair{*occ_, align_});
  // A fixed column never needs its cells measured.
  if (!wantsLength_) return FitTo{std::get<Fixed>(*lenSpec_).n, std::nullopt};
  return resolveLenSpec(*lenSpec_, width_, std::nullopt);
}

ColModInfo resolveLenSpec(const LenSpec& ls, std::int64_t w, const std::optional<std::pair<OccSpec, AlignInfo>>& al) {
  const auto fill = [&]() -> ColModInfo {
    if (al) return FillAligned{al->first, al->second};
    return FillTo{w};
  };
  // The alignment travels along, so a column held to a limit still lines up its cells.
  const auto fit = [&](std::int64_t m) -> ColModInfo { return FitTo{m, al}; };
  return std::visit(
      [&](const auto& s) -> ColModInfo {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, Expand>) {
          return fill();
        } else if constexpr (std::is_same_v<S, Fixed>) {
          return fit(s.n);
        } else if constexpr (std::is_same_v<S, ExpandUntil>) {
          // The limit is a maximum here: with n 10, a width of 12 is fitted to 10 while 8 stays 8.
          return w > s.n ? fit(s.n) : fill();
        } else if constexpr (std::is_same_v<S, FixedUntil>) {
          // The limit is a minimum here: with n 10, a width of 8 is fitted to 10 while 12 stays
          // 12.
          return w > s.n ? fill() : fit(s.n);
        } else {
          if (w > s.upper) return fit(s.upper);
          if (w < s.lower) return fit(s.lower);
          return fill();
        }
      },
      ls);
}

}  // namespace detail
}  // namespace gridset
