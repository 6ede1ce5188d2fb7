// Tile storage of a sheet's cells (see cell_store.h).
#include "model/cell_store.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "calc/formula_node.h"

namespace sheet {

namespace {

// A run of a tile never written: blank cells.
constexpr std::array<uint8_t, CellStore::kSide> kBlankKinds{};
// Stands in for a row of a missing tile in DotNumbers, together with the blank kinds above. One
// tile side is long enough because a run there never crosses a tile border.
constexpr std::array<double, CellStore::kSide> kZeros{};

// The kinds of a tile row of numbers, to compare a stretch of cells with at once.
constexpr auto kAllNumbers = [] {
  std::array<uint8_t, CellStore::kSide> kinds{};
  kinds.fill(uint8_t(CellKind::Number));
  return kinds;
}();

}  // namespace

bool CellExtra::Unused() const {
  // The links in nodeDeps count as use, so a blank cell that a formula reads keeps its record.
  return text.empty() && !formula && !arrayOwner && numberFormat.empty() && comment.empty() && nodeDeps.empty();
}

// Slot 0 of extras_ is filled with a null record so that index 0 in a tile can mean no record.
CellStore::CellStore() : deps_(std::make_unique<SheetDeps>()) { extras_.emplace_back(); }
// Defined here, where the formula node type is complete; the header only forward-declares what its
// unique_ptr members must delete.
CellStore::~CellStore() = default;

CellStore::Tile& CellStore::EnsureTile(int32_t row, int32_t col) { return Ensure(dir_, row, col); }

Value CellStore::Get(int32_t row, int32_t col) const {
  const Tile* t = FindTile(row, col);
  if (!t) return {};
  size_t s = Slot(row, col);
  switch (CellKind(t->kind[s])) {
    case CellKind::Blank: return {};
    case CellKind::Number: return Value::Num(t->num[s]);
    case CellKind::Boolean: return Value::Bool(t->num[s] != 0);
    // Error codes and truth values share the number array with real numbers; a 32-bit code passes
    // through a double without loss.
    case CellKind::Error: return Value::Err(ErrorCode(int32_t(t->num[s])));
    // Relies on every text cell having a record: index 0 would lead to the null entry. Put creates
    // the record and Compact refuses to free it.
    case CellKind::Text: return Value::Str(extras_[t->ExtraAt(s)]->text);
  }
  return {};
}

void CellStore::Put(int32_t row, int32_t col, const Value& v) {
  if (v.IsBlank()) {
    // Clearing a cell never allocates: without a tile it is blank already.
    Tile* t = const_cast<Tile*>(FindTile(row, col));
    if (!t) return;
    size_t s = Slot(row, col);
    t->kind[s] = uint8_t(CellKind::Blank);
    // DotNumbers multiplies stored numbers without looking at blanks one by one, so a leftover
    // number would end up in its sum.
    t->num[s] = 0;
    if (uint32_t i = t->ExtraAt(s)) {
      extras_[i]->text.clear();
      Compact(row, col);
    }
    return;
  }
  Tile& t = EnsureTile(row, col);
  size_t s = Slot(row, col);
  switch (v.type()) {
    case Value::Type::Number: t.kind[s] = uint8_t(CellKind::Number); t.num[s] = v.number(); break;
    case Value::Type::Boolean: t.kind[s] = uint8_t(CellKind::Boolean); t.num[s] = v.boolean() ? 1 : 0; break;
    case Value::Type::Error: t.kind[s] = uint8_t(CellKind::Error); t.num[s] = double(int32_t(v.error())); break;
    case Value::Type::Text:
      t.kind[s] = uint8_t(CellKind::Text);
      t.num[s] = 0;
      EnsureExtra(row, col).text = v.text();
      // Returns before the shared clean-up below, which would erase the text just stored.
      return;
    default: break;
  }
  if (uint32_t i = t.ExtraAt(s)) extras_[i]->text.clear();
}

void CellStore::PutNumber(int32_t row, int32_t col, double v) {
  Tile& t = EnsureTile(row, col);
  size_t s = Slot(row, col);
  // Only a text cell has text to clear, so writing a number over a number leaves the extra records
  // alone. The emptied record stays until Compact is called.
  if (t.kind[s] == uint8_t(CellKind::Text)) extras_[t.ExtraAt(s)]->text.clear();
  t.kind[s] = uint8_t(CellKind::Number);
  t.num[s] = v;
}

void CellStore::ReleaseEmptyTiles(const Area& a) {
  for (int32_t tc = a.col1 >> kBits; tc <= (a.col2 >> kBits) && size_t(tc) < dir_.size(); ++tc) {
    auto& column = dir_[size_t(tc)];
    for (int32_t tr = a.row1 >> kBits; tr <= (a.row2 >> kBits) && size_t(tr) < column.size(); ++tr) {
      std::unique_ptr<Tile>& t = column[size_t(tr)];
      // A tile is judged whole, not just its part inside the area: one value outside the area
      // keeps it. Freed tiles leave a null entry in the directory, which lookups treat as missing.
      if (!t || std::any_of(t->kind.begin(), t->kind.end(), [](uint8_t k) { return k != 0; })) continue;
      if (t->extra && std::any_of(t->extra->begin(), t->extra->end(), [](uint32_t i) { return i != 0; })) continue;
      t.reset();
    }
  }
}

CellExtra* CellStore::Extra(int32_t row, int32_t col) const {
  const Tile* t = FindTile(row, col);
  if (!t) return nullptr;
  uint32_t i = t->ExtraAt(Slot(row, col));
  return i ? extras_[i].get() : nullptr;
}

CellExtra& CellStore::EnsureExtra(int32_t row, int32_t col) {
  Tile& t = EnsureTile(row, col);
  size_t s = Slot(row, col);
  if (!t.extra) t.extra = std::make_unique<ExtraIndexes>();
  uint32_t& index = (*t.extra)[s];
  if (!index) {
    uint32_t i;
    if (!freeExtras_.empty()) {
      // Freed slots are used before the vector grows. Growth moves only the pointers, so
      // references to records handed out earlier stay valid.
      i = freeExtras_.back();
      freeExtras_.pop_back();
    } else {
      i = uint32_t(extras_.size());
      extras_.emplace_back();
    }
    extras_[i] = std::make_unique<CellExtra>();
    index = i;
  }
  return *extras_[index];
}

void CellStore::Compact(int32_t row, int32_t col) {
  Tile* t = const_cast<Tile*>(FindTile(row, col));
  if (!t) return;
  size_t s = Slot(row, col);
  uint32_t i = t->ExtraAt(s);
  // A text cell holding an empty string looks unused but must keep its record, because Get follows
  // the index without a check.
  if (!i || !extras_[i]->Unused() || t->kind[s] == uint8_t(CellKind::Text)) return;
  extras_[i].reset();
  // The slot may go to another cell at once, so this cell's index has to be zeroed as well or two
  // cells would share a record.
  freeExtras_.push_back(i);
  (*t->extra)[s] = 0;
}

void CellStore::LinkListener(const Area& a, RangeListener* l) {
  for (int32_t tc = a.col1 >> kBits; tc <= (a.col2 >> kBits); ++tc) {
    // Clips the area to the tile. Columns 30 to 40 become 30 to 31 in tile column 0 and 32 to 40
    // in tile column 1.
    int32_t c1 = std::max(a.col1, tc << kBits), c2 = std::min(a.col2, (tc << kBits) + kMask);
    for (int32_t tr = a.row1 >> kBits; tr <= (a.row2 >> kBits); ++tr) {
      int32_t r1 = std::max(a.row1, tr << kBits), r2 = std::min(a.row2, (tr << kBits) + kMask);
      TileLinks& links = Ensure(links_, tr << kBits, tc << kBits);
      // The link keeps the full area, not the clipped part; ForEachCellListener tests a cell
      // against it once the covering count shows that some range holds the cell.
      links.listeners.push_back({a, l});
      for (int32_t r = r1; r <= r2; ++r)
        for (int32_t c = c1; c <= c2; ++c) ++links.covering[Slot(r, c)];
    }
  }
}

// Needs the same area as the matching LinkListener call, since the counts are taken down over
// exactly these cells.
void CellStore::UnlinkListener(const Area& a, RangeListener* l) {
  for (int32_t tc = a.col1 >> kBits; tc <= (a.col2 >> kBits); ++tc) {
    int32_t c1 = std::max(a.col1, tc << kBits), c2 = std::min(a.col2, (tc << kBits) + kMask);
    for (int32_t tr = a.row1 >> kBits; tr <= (a.row2 >> kBits); ++tr) {
      int32_t r1 = std::max(a.row1, tr << kBits), r2 = std::min(a.row2, (tr << kBits) + kMask);
      if (size_t(tc) >= links_.size() || size_t(tr) >= links_[size_t(tc)].size()) continue;
      std::unique_ptr<TileLinks>& links = links_[size_t(tc)][size_t(tr)];
      if (!links) continue;
      auto& list = links->listeners;
      auto it = std::find_if(list.begin(), list.end(), [&](const TileLinks::Link& k) { return k.listener == l; });
      // Without a link in this tile the counts must stay untouched; they are unsigned and would
      // wrap below zero.
      if (it == list.end()) continue;
      list.erase(it);  // keeps the others in the order they were linked
      // With the last link gone every count would drop to zero, so the block is freed without
      // counting down.
      if (list.empty()) {
        links.reset();
        continue;
      }
      for (int32_t r = r1; r <= r2; ++r)
        for (int32_t c = c1; c <= c2; ++c) --links->covering[Slot(r, c)];
    }
  }
}

// Tiles are visited one tile column after another, yet out is laid out row by row, so each stretch
// is written at its computed place. nonNumeric is added to, not reset, so the caller sets its
// starting value.
void CellStore::ReadNumbers(const Area& a, double* out, size_t& nonNumeric, bool& hasError, ErrorCode& firstError) const {
  const size_t cols = size_t(a.Cols());
  // The position of the best error so far is needed because tiles are not visited in row order: an
  // error in row 5, column 0 is met before one in row 2, column 40, but the latter comes first by
  // row.
  int32_t errRow = INT32_MAX, errCol = INT32_MAX;
  for (int32_t tc = a.col1 >> kBits; tc <= (a.col2 >> kBits); ++tc) {
    const std::vector<std::unique_ptr<Tile>>* column = size_t(tc) < dir_.size() ? &dir_[size_t(tc)] : nullptr;
    int32_t c1 = std::max(a.col1, tc << kBits), c2 = std::min(a.col2, (tc << kBits) + kMask);
    for (int32_t tr = a.row1 >> kBits; tr <= (a.row2 >> kBits); ++tr) {
      int32_t r1 = std::max(a.row1, tr << kBits), r2 = std::min(a.row2, (tr << kBits) + kMask);
      const Tile* t = column && size_t(tr) < column->size() ? (*column)[size_t(tr)].get() : nullptr;
      if (!t) {
        for (int32_t r = r1; r <= r2; ++r) {
          // For an area 40 columns wide starting at column 30, the second row of the tile starting
          // at column 32 begins at 1 * 40 + 2 = 42.
          double* o = out + size_t(r - a.row1) * cols + size_t(c1 - a.col1);
          std::fill(o, o + (c2 - c1 + 1), 0.0);
        }
        // Blank cells count as non-numeric, so a missing tile adds its whole clipped size.
        nonNumeric += size_t(r2 - r1 + 1) * size_t(c2 - c1 + 1);
        continue;
      }
      for (int32_t r = r1; r <= r2; ++r) {
        double* o = out + size_t(r - a.row1) * cols + size_t(c1 - a.col1);
        size_t s = Slot(r, c1);
        const double* num = &t->num[s];
        const uint8_t* kind = &t->kind[s];
        // At most 32, since the stretch lies in one tile row, so the comparison stays inside
        // kAllNumbers.
        int32_t n = c2 - c1 + 1;
        // Cells of numbers alone, the common case, copy in one sweep.
        if (std::memcmp(kind, kAllNumbers.data(), size_t(n)) == 0) {
          std::copy(num, num + n, o);
          continue;
        }
        for (int32_t k = 0; k < n; ++k) {
          if (kind[k] == uint8_t(CellKind::Number)) {
            o[k] = num[k];
          } else {
            o[k] = 0;
            ++nonNumeric;
            if (kind[k] == uint8_t(CellKind::Error) && (r < errRow || (r == errRow && c1 + k < errCol))) {
              errRow = r;
              errCol = c1 + k;
              firstError = ErrorCode(int32_t(num[k]));
              hasError = true;
            }
          }
        }
      }
    }
  }
}

int32_t CellStore::TileRowsEnd(const Area& a) const {
  size_t bands = 0;
  // A directory column is as long as its highest tile row ever allocated: a cell in row 40 gives 2
  // bands and the result 64. Freeing tiles does not shorten it, so the result is an upper bound,
  // and 0 when there are no tiles.
  for (int32_t tc = a.col1 >> kBits; tc <= (a.col2 >> kBits) && size_t(tc) < dir_.size(); ++tc)
    bands = std::max(bands, dir_[size_t(tc)].size());
  return int32_t(bands << kBits);
}

bool CellStore::DotNumbers(const Area& a, const CellStore& bs, const Area& b, double& sum) const {
  if (a.Rows() != b.Rows() || a.Cols() != b.Cols()) return false;
  static_assert(uint8_t(CellKind::Blank) == 0 && uint8_t(CellKind::Number) == 1);
  double s = 0;
  // Below the last tile either store holds in the columns read every product is 0 * 0, which
  // leaves the sum as it is: whole columns cost their used rows.
  const int32_t rows = std::min(a.Rows(), std::max(TileRowsEnd(a) - a.row1, bs.TileRowsEnd(b) - b.row1));
  // Each end is measured from the start of its own area, and the longer one counts: 64 - 10 = 54
  // rows against 32 - 0 = 32 gives 54. Areas starting below all tiles give a negative count, so
  // nothing is read and the sum is 0.
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t ra = a.row1 + i, rb = b.row1 + i;
    // Runs of columns that stay within one tile of each area.
    for (int32_t j = 0; j < a.Cols();) {
      const int32_t ca = a.col1 + j, cb = b.col1 + j;
      // The two areas may sit differently in their tiles. For 10 columns from column 30 in one and
      // column 0 in the other, the runs are 2 and then 8.
      const int32_t run = std::min({a.Cols() - j, kSide - (ca & kMask), kSide - (cb & kMask)});
      const Tile* ta = FindTile(ra, ca);
      const Tile* tb = bs.FindTile(rb, cb);
      const size_t pa = Slot(ra, ca), pb = Slot(rb, cb);
      // Blank cells (a missing tile is all blank) are zeros, as SUMPRODUCT reads them; text, truth
      // values and errors leave the sum to the general road.
      const uint8_t* kx = ta ? &ta->kind[pa] : kBlankKinds.data();
      const uint8_t* ky = tb ? &tb->kind[pb] : kBlankKinds.data();
      uint8_t kinds = 0;
      // Blank is 0 and Number is 1, so the combined bits exceed 1 exactly when some cell is of
      // another kind. This settles a run with one test.
      for (int32_t k = 0; k < run; ++k) kinds |= uint8_t(kx[k] | ky[k]);
      if (kinds > uint8_t(CellKind::Number)) return false;
      // A blank cell keeps the number 0, so every product is taken as stored, in order.
      const double* x = ta ? &ta->num[pa] : kZeros.data();
      const double* y = tb ? &tb->num[pb] : kZeros.data();
      for (int32_t k = 0; k < run; ++k) s += x[k] * y[k];
      j += run;
    }
  }
  // Written only on success; the earlier returns leave the caller's sum as it was.
  sum = s;
  return true;
}

// Since numbers are appended without a computed place, cells must be visited in true row order
// across all tile columns, unlike in ReadNumbers. An error does not stop the collection of later
// numbers.
void CellStore::AppendNumbers(const Area& a, std::vector<double>& out, bool& hasError, ErrorCode& firstError) const {
  const int32_t tc1 = a.col1 >> kBits, tc2 = a.col2 >> kBits;
  // An area to the right of every tile column holds no values, and leaving here also avoids sizing
  // the band for it.
  if (size_t(tc1) >= dir_.size()) return;
  // The tiles of one band of rows, by tile column; the bands end where no column has tiles.
  std::vector<const Tile*> band(size_t(tc2 - tc1 + 1));
  const size_t lastBand = size_t(TileRowsEnd(a) >> kBits);
  for (int32_t tr = a.row1 >> kBits; tr <= (a.row2 >> kBits) && size_t(tr) < lastBand; ++tr) {
    bool any = false;
    for (int32_t tc = tc1; tc <= tc2; ++tc) {
      const auto* column = size_t(tc) < dir_.size() ? &dir_[size_t(tc)] : nullptr;
      const Tile* t = column && size_t(tr) < column->size() ? (*column)[size_t(tr)].get() : nullptr;
      // Missing tiles are stored as null too, which overwrites the pointers left from the band
      // above.
      band[size_t(tc - tc1)] = t;
      any = any || t;
    }
    if (!any) continue;
    const int32_t r1 = std::max(a.row1, tr << kBits), r2 = std::min(a.row2, (tr << kBits) + kMask);
    for (int32_t r = r1; r <= r2; ++r)
      for (int32_t tc = tc1; tc <= tc2; ++tc) {
        const Tile* t = band[size_t(tc - tc1)];
        if (!t) continue;
        const int32_t c1 = std::max(a.col1, tc << kBits), c2 = std::min(a.col2, (tc << kBits) + kMask);
        const size_t s = Slot(r, c1);
        for (int32_t k = 0; k <= c2 - c1; ++k) {
          const uint8_t kind = t->kind[s + size_t(k)];
          if (kind == uint8_t(CellKind::Number)) {
            out.push_back(t->num[s + size_t(k)]);
          } else if (kind == uint8_t(CellKind::Error) && !hasError) {
            hasError = true;
            firstError = ErrorCode(int32_t(t->num[s + size_t(k)]));
          }
        }
      }
  }
}

}  // namespace sheet
