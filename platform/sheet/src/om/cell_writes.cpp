// Copies and fills of many cells (see cell_writes.h).
#include "om/cell_writes.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

#include "formula/compiled.h"
#include "model/cell_store.h"
#include "model/cell_styles.h"
#include "om/objects.h"

namespace sheet::om {
namespace {

// The cells of an area that hold something a copy carries, row by row: only the cells the sheet
// stores or styles are visited, so a whole column costs what it holds.
std::vector<CellPos> HeldCells(const Sheet& sheet, const Area& area) {
  const CellStore& store = sheet.store();
  std::vector<CellPos> cells;
  store.ForEachStored(area, [&](int32_t r, int32_t c) {
    const CellExtra* ex = store.Extra(r, c);
    if (store.Kind(r, c) != CellKind::Blank || (ex && ex->Marked())) cells.push_back({r, c});
  });
  const std::vector<CellPos> styled = StyledCells(sheet, area);
  cells.insert(cells.end(), styled.begin(), styled.end());
  std::sort(cells.begin(), cells.end(),
            [](const CellPos& a, const CellPos& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return cells;
}

// Address space mapped without access, never touched, counted against the process's limit: given
// back, it is room the allocator can take again. (An allocation that is never used could be left
// out by the compiler altogether.)
class HeldAddressSpace {
 public:
  explicit HeldAddressSpace(size_t bytes) : bytes_(bytes) {
    void* at = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    at_ = at;
  }
  ~HeldAddressSpace() { Release(); }
  HeldAddressSpace(const HeldAddressSpace&) = delete;
  HeldAddressSpace& operator=(const HeldAddressSpace&) = delete;
  void Release() {
    if (at_) munmap(at_, bytes_);
    at_ = nullptr;
  }

 private:
  void* at_ = nullptr;
  size_t bytes_;
};

}  // namespace

std::wstring Grouped(int64_t n) {
  const std::wstring digits = std::to_wstring(n);
  std::wstring out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += L',';
    out += digits[i];
  }
  return out;
}

void RefuseProtected(const Session& s, const std::vector<RangeRef>& areas) {
  for (const RangeRef& a : areas)
    if (s.IsProtected(*a.sheet))
      Fail(L"The cell or chart you're trying to change is on a protected sheet. To make a change, unprotect the "
           L"sheet.");
}

CopiedCells ReadCells(const Sheet& sheet, const Area& area, Sheet& into) {
  CopiedCells out;
  out.area = area;
  const std::vector<CellPos> held = HeldCells(sheet, area);
  out.cells.reserve(held.size());
  // A formula shared by many cells of another sheet is compiled for `into` once, and its copy
  // shared as the original is: a copy costs the same on any sheet.
  std::unordered_map<const Formula*, std::shared_ptr<Formula>> boundInto;
  for (const CellPos p : held) {
    const int32_t r = p.row, col = p.col;
    CopiedCell cell{{r - area.row1, col - area.col1}, sheet.GetValue(r, col)};
    CopiedMarks m;
    m.format = OwnNumberFormat(sheet, r, col);
    m.style = CellStyleName(sheet, r, col);
    if (m.style == L"Normal") m.style.clear();
    m.comment = sheet.Comment(r, col);
    if (sheet.HasFormula(r, col)) {
      m.formula = true;
      m.unparsed = sheet.IsUnparsedFormula(r, col);
      std::optional<Area> array = sheet.ArrayArea(r, col);
      if (array && !area.Contains(*array)) Fail(L"You cannot change part of an array.");
      m.array = array;
      // The top-left cell carries the array formula.
      m.covered = array && array->TopLeft() != CellPos{r, col};
      if (!m.covered) ++out.formulas;
      m.shared = sheet.SharedFormula(r, col);
      if (m.shared && &sheet != &into) {
        std::shared_ptr<Formula>& bound = boundInto[m.shared.get()];
        if (!bound) {
          // Read relative to its cell, so that the copy keeps the original's relative parts.
          const std::wstring r1c1 = sheet.GetFormula(r, col, RefStyle::R1C1);
          CompileError error;
          bound = CompileFormula(std::wstring_view(r1c1).substr(1), FormulaDialect::English(RefStyle::R1C1),
                                 into.workbook(), &into, {r, col}, error);
          if (!bound || !Shareable(*bound)) bound = nullptr;
        }
        m.shared = bound;
      }
      if (!m.shared) m.text = m.unparsed ? sheet.GetFormula(r, col) : sheet.GetFormula(r, col, RefStyle::R1C1);
    }
    if (m.formula || !m.format.empty() || !m.style.empty() || !m.comment.empty()) {
      out.marks.push_back(std::move(m));
      cell.more = out.marks.size();
    }
    out.cells.push_back(std::move(cell));
  }
  return out;
}

namespace {

// The references of a shared formula whose relative parts would leave the sheet on `cell`: one
// flag per reference, none set when all stay.
std::vector<bool> OffTheSheet(const Formula& f, CellPos cell) {
  const int64_t dr = int64_t(cell.row) - f.base.row, dc = int64_t(cell.col) - f.base.col;
  const auto off = [](int64_t v, int32_t size) { return v < 0 || v >= size; };
  std::vector<bool> cut;
  for (size_t i = 0; i < f.refs.size(); ++i) {
    const CompiledRef& ref = f.refs[i];
    if (ref.invalid) continue;
    const RefArea& a = ref.ref;
    bool leaves = false;
    if (a.kind != RefKind::Columns)
      leaves = (!a.row1Abs && off(a.area.row1 + dr, kMaxRows)) || (!a.row2Abs && off(a.area.row2 + dr, kMaxRows));
    if (a.kind != RefKind::Rows)
      leaves = leaves || (!a.col1Abs && off(a.area.col1 + dc, kMaxCols)) || (!a.col2Abs && off(a.area.col2 + dc, kMaxCols));
    if (!leaves) continue;
    cut.resize(f.refs.size());
    cut[i] = true;
  }
  return cut;
}

// The formula `f` as placed on `cell`: itself, or, where a relative reference would leave the
// sheet there, a copy with those references made #REF! (one copy for each set of them).
class PlacedFormulas {
 public:
  std::shared_ptr<Formula> On(const std::shared_ptr<Formula>& f, CellPos cell) {
    std::pair<const Formula*, std::vector<bool>> key{f.get(), OffTheSheet(*f, cell)};
    if (key.second.empty()) return f;
    auto [at, fresh] = cut_.try_emplace(key);
    if (fresh) {
      at->second = std::make_shared<Formula>(*f);
      for (size_t i = 0; i < key.second.size(); ++i)
        if (key.second[i]) at->second->refs[i].invalid = at->second->refs[i].deleted = true;
    }
    return at->second;
  }

 private:
  std::map<std::pair<const Formula*, std::vector<bool>>, std::shared_ptr<Formula>> cut_;
};

}  // namespace

void PasteCells(Sheet& sheet, const CopiedCells& copied, CellPos to, int32_t down, int32_t across) {
  const Area& area = copied.area;
  const Area written{to.row, to.col, to.row + down * area.Rows() - 1, to.col + across * area.Cols() - 1};
  if (EditResult cleared = sheet.ClearContents(written); !cleared) Fail(L"You cannot change part of an array.");
  PlacedFormulas placed;
  sheet.ClearFormatsAndComments(written);
  SetCellStyleName(sheet, written, L"Normal");
  // Each copy, row by row; a source that holds nothing leaves the cleared area.
  for (int32_t i = 0; i < down && !copied.cells.empty(); ++i)
    for (int32_t j = 0; j < across; ++j)
      for (const CopiedCell& cell : copied.cells) {
        const int32_t r = to.row + i * area.Rows() + cell.offset.row, col = to.col + j * area.Cols() + cell.offset.col;
        const CopiedMarks* m = cell.more ? &copied.marks[cell.more - 1] : nullptr;
        EditResult done;
        if (!m || !m->formula) {
          if (!cell.value.IsBlank()) done = sheet.SetValue(r, col, cell.value);
        } else if (m->covered) {
        } else if (m->array) {
          const Area a{r, col, r + m->array->Rows() - 1, col + m->array->Cols() - 1};
          done = m->unparsed ? sheet.SetUnparsedArrayFormula(a, m->text, cell.value)
                             : sheet.SetArrayFormula(a, m->text, RefStyle::R1C1);
        } else if (m->shared) {
          done = sheet.PlaceFormula(r, col, placed.On(m->shared, {r, col}));
        } else {
          done = m->unparsed ? sheet.SetUnparsedFormula(r, col, m->text, cell.value)
                             : sheet.SetFormula(r, col, m->text, RefStyle::R1C1);
        }
        if (!done) Fail(L"Copy method of Range class failed: " + done.reason);
        if (!m) continue;
        if (!m->format.empty()) sheet.SetNumberFormat(Area::Cell(r, col), m->format);
        if (!m->style.empty()) SetCellStyleName(sheet, Area::Cell(r, col), m->style);
        if (!m->comment.empty()) sheet.SetComment(r, col, m->comment);
      }
}

void WriteAllOrNothing(const std::vector<RangeRef>& areas, int64_t cells, const std::function<void()>& write) {
  if (areas.empty()) return;
  Application& app = areas.front().sheet->app();
  // Arrays reaching out of an area would be cleared beyond it, or cut.
  std::vector<CopiedCells> before;
  before.reserve(areas.size());
  for (const RangeRef& a : areas) before.push_back(ReadCells(*a.sheet, a.area, *a.sheet));
  // Clearing what was written lists its cells and formulas (16 bytes each) before it frees them:
  // that room is held until the write is done or undone.
  HeldAddressSpace reserve(size_t(4 << 20) + size_t(std::max<int64_t>(cells, 0)) * 32);
  Application::OneRecalc once(app);
  {
    Application::QuietEdits quiet(app);
    try {
      write();
    } catch (...) {
      // What was written goes (freeing what it took) and the areas get back what they held, the
      // last first so that overlapping areas end as the first read them; a failure of that is the
      // same failure.
      reserve.Release();
      try {
        for (size_t i = areas.size(); i-- > 0;) PasteCells(*areas[i].sheet, before[i], areas[i].area.TopLeft(), 1, 1);
        once.Done();
      } catch (...) {
      }
      throw;
    }
  }
  // As a single edit does: the change is told first, then the recalculation it causes.
  for (const RangeRef& a : areas) app.NotifyChange(*a.sheet, a.area);
  once.Done();
}

void WriteAllOrNothing(Sheet& sheet, const Area& area, int64_t cells, const std::function<void()>& write) {
  WriteAllOrNothing(std::vector<RangeRef>{RangeRef{&sheet, area}}, cells, write);
}

void RefuseArrayCells(const std::vector<RangeRef>& areas) {
  for (const RangeRef& a : areas) {
    bool array = false;
    a.sheet->store().ForEachExtra(a.area, [&](int32_t, int32_t, const CellExtra& ex) {
      if (ex.arrayOwner) array = true;
    });
    if (array) Fail(L"You cannot change part of an array.");
  }
}

void RefuseTooLarge(int64_t cells, int64_t formulas, const std::wstring& failed) {
  if (formulas > kMaxWrittenFormulas)
    Fail(failed + L": it would fill " + Grouped(formulas) + L" cells with a formula, more than the " +
         Grouped(kMaxWrittenFormulas) + L" formulas a fill may write.");
  if (cells > kMaxWrittenCells)
    Fail(failed + L": it would fill " + Grouped(cells) + L" cells, more than the " + Grouped(kMaxWrittenCells) +
         L" a fill may write.");
}

int64_t LinksOf(const Formula& f) { return int64_t(f.refs.size() + f.names.size()); }

int64_t LinksAtMost(std::wstring_view text) { return int64_t(text.size() / 2); }

int64_t FreeMemory() {
  int64_t free = std::numeric_limits<int64_t>::max();
  if (FILE* info = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    long long kb = 0;
    while (std::fgets(line, sizeof line, info))
      if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) free = int64_t(kb) * 1024;
    std::fclose(info);
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    long long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%lld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const int64_t mapped = int64_t(pages) * int64_t(sysconf(_SC_PAGESIZE));
    free = std::min(free, std::max<int64_t>(0, int64_t(limit.rlim_cur) - mapped));
  }
  return free;
}

namespace {

// Below this a write is not weighed against the free memory (reading it costs a file read).
constexpr int64_t kWeighedFrom = int64_t(64) << 20;

int64_t BytesFor(int64_t formulas, int64_t links) { return formulas * kFormulaBytes + links * kLinkBytes; }

}  // namespace

bool FormulasFit(int64_t formulas, int64_t links) {
  const int64_t need = BytesFor(formulas, links);
  return need < kWeighedFrom || need <= FreeMemory();
}

void RefuseOutOfMemory(int64_t formulas, int64_t links, const std::wstring& failed) {
  const int64_t need = BytesFor(formulas, links);
  if (need < kWeighedFrom) return;
  const int64_t free = FreeMemory();
  if (need <= free) return;
  const auto megabytes = [](int64_t bytes) { return Grouped((bytes + (1 << 20) - 1) >> 20); };
  Fail(failed + L": its " + Grouped(formulas) + L" formulas holding " + Grouped(links) +
       L" references would take about " + megabytes(need) + L" MB of memory, more than the " +
       Grouped(free >> 20) + L" MB free.");
}

}  // namespace sheet::om
