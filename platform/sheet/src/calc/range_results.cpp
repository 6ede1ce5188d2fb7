// Results of aggregate functions over large areas, kept for one recalculation pass.
#include "calc/range_results.h"

#include <algorithm>
#include <string_view>

namespace sheet {
namespace {

// Below this many cells a call reads its areas faster than it would look itself up.
constexpr int64_t kMinCells = 1024;

// Functions whose result over references depends on the values of the cells alone: not on the
// calling cell (ROW, CELL), nor on the time (NOW), nor on anything but the areas given.
bool KeptFunction(const FunctionDef& decl) {
  static constexpr std::wstring_view kNames[] = {L"SUM",   L"SUMSQ", L"PRODUCT", L"COUNT", L"COUNTA", L"COUNTBLANK",
                                                 L"AVERAGE", L"MIN", L"MAX",     L"SUMPRODUCT"};
  return !decl.isVolatile && std::find(std::begin(kNames), std::end(kNames), decl.name) != std::end(kNames);
}

}  // namespace

bool RangeResults::Worth(const FunctionDef& decl, std::span<const Operand> args) {
  if (args.empty()) return false;
  int64_t cells = 0;
  for (const Operand& o : args) {
    if (o.missing || !o.IsRef()) return false;
    for (size_t k = 0; k < o.AreaCount(); ++k) cells += o.area(k).area.Count();
  }
  return cells >= kMinCells && KeptFunction(decl);
}

bool RangeResults::Same(const Entry& e, const FunctionDef& decl, std::span<const Operand> args) {
  if (e.decl != &decl) return false;
  size_t p = 0;
  for (uint32_t i = 0; i < args.size(); ++i)
    for (size_t k = 0; k < args[i].AreaCount(); ++k, ++p) {
      if (p >= e.pieces.size()) return false;
      const Piece& piece = e.pieces[p];
      const RangeRef& r = args[i].area(k);
      if (piece.argument != i || piece.range.sheet != r.sheet || !(piece.range.area == r.area)) return false;
    }
  return p == e.pieces.size();
}

const Operand* RangeResults::Find(const FunctionDef& decl, std::span<const Operand> args) const {
  if (entries_.empty() || args.empty() || !args[0].IsRef()) return nullptr;
  for (const Entry& e : entries_)
    if (Same(e, decl, args)) return &e.result;
  return nullptr;
}

std::optional<RangeResults::Entry> RangeResults::Candidate(const FunctionDef& decl, std::span<const Operand> args) {
  if (!KeptFunction(decl) || !Worth(decl, args)) return std::nullopt;
  Entry e{&decl, {}, {}};
  for (uint32_t i = 0; i < args.size(); ++i)
    for (size_t k = 0; k < args[i].AreaCount(); ++k) e.pieces.push_back({i, args[i].area(k)});
  return e;
}

void RangeResults::Keep(Entry entry, const Operand& result) {
  if (result.IsRef() || result.value.IsArray()) return;
  entry.result = result;
  if (entries_.size() < kMaxEntries) {
    entries_.push_back(std::move(entry));
  } else {
    entries_[next_] = std::move(entry);
    next_ = (next_ + 1) % kMaxEntries;
  }
}

void RangeResults::Written(const Sheet* sheet, const Area& area) {
  if (entries_.empty()) return;
  Area overlap;
  std::erase_if(entries_, [&](const Entry& e) {
    return std::any_of(e.pieces.begin(), e.pieces.end(), [&](const Piece& p) {
      return p.range.sheet == sheet && Intersect(p.range.area, area, overlap);
    });
  });
  next_ = 0;
}

}  // namespace sheet
