// Sparse cell storage of one sheet: 32x32 tiles of contiguous numbers and kinds, found through a
// two-level directory, so that an area is read without a lookup per cell. Text values, formulas,
// formats, comments and single-cell dependency links live in a per-cell extra record, allocated on
// demand; the ranges that formulas read are linked per tile (TileLinks, in a directory of their own
// so that a range over blocks that hold nothing allocates no cells), not per cell.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sheet/grid.h"
#include "sheet/value.h"

namespace sheet {

struct FormulaNode;
struct RangeListener;
struct SheetDeps;

enum class CellKind : uint8_t { Blank, Number, Text, Boolean, Error };

struct CellExtra {
  std::wstring text;                        // the text value
  std::unique_ptr<FormulaNode> formula;     // a formula whose anchor is this cell
  FormulaNode* arrayOwner = nullptr;        // set on every cell of an array formula
  std::wstring numberFormat;
  std::wstring comment;
  std::vector<FormulaNode*> nodeDeps;  // formulas that read this cell alone

  bool Unused() const;
  // What the cell holds besides its value that the used range and a copy count: a formula, a
  // number format or a comment (not the links of the formulas that read it).
  bool Marked() const { return formula || arrayOwner || !numberFormat.empty() || !comment.empty(); }
};

class CellStore {
 public:
  static constexpr int kBits = 5;
  static constexpr int kSide = 1 << kBits;
  static constexpr int kMask = kSide - 1;
  static constexpr int kCells = kSide * kSide;

  // The ranges formulas read that overlap a tile, in the order they were linked, and for each cell
  // how many of them hold it: a range is linked with one entry per tile and a count per cell, so
  // that registering a large range allocates nothing per cell.
  struct TileLinks {
    struct Link {
      Area area;  // the listener's
      RangeListener* listener;
    };
    std::vector<Link> listeners;
    std::array<uint32_t, kCells> covering{};
  };

  // Each cell's extra record (0: none). Most tiles of a model hold numbers alone: the indexes are
  // allocated with a tile's first extra record.
  using ExtraIndexes = std::array<uint32_t, kCells>;

  // A blank cell's number is always 0 (DotNumbers multiplies it as stored).
  struct Tile {
    std::array<double, kCells> num{};
    std::array<uint8_t, kCells> kind{};
    std::unique_ptr<ExtraIndexes> extra;

    uint32_t ExtraAt(size_t slot) const { return extra ? (*extra)[slot] : 0; }
  };

  CellStore();
  ~CellStore();

  // The ranges formulas read on this sheet (owned here, kept by the recalculation engine).
  SheetDeps& deps() { return *deps_; }

  const Tile* FindTile(int32_t row, int32_t col) const { return Find(dir_, row, col); }
  // The ranges linked to the tile of a cell.
  const TileLinks* FindLinks(int32_t row, int32_t col) const { return Find(links_, row, col); }
  static size_t Slot(int32_t row, int32_t col) { return (size_t(row & kMask) << kBits) | size_t(col & kMask); }

  CellKind Kind(int32_t row, int32_t col) const {
    const Tile* t = FindTile(row, col);
    return t ? CellKind(t->kind[Slot(row, col)]) : CellKind::Blank;
  }
  Value Get(int32_t row, int32_t col) const;
  double NumberAt(int32_t row, int32_t col) const {
    const Tile* t = FindTile(row, col);
    return t ? t->num[Slot(row, col)] : 0;
  }
  // Stores a scalar value (the cell's formula, format and links stay).
  void Put(int32_t row, int32_t col, const Value& v);
  void PutNumber(int32_t row, int32_t col, double v);

  // Frees the tiles of `a` that hold nothing any more (every cell blank, no extra record), so that
  // cleared cells cost nothing.
  void ReleaseEmptyTiles(const Area& a);

  CellExtra* Extra(int32_t row, int32_t col) const;
  CellExtra& EnsureExtra(int32_t row, int32_t col);
  // Frees the extra record when nothing is left in it.
  void Compact(int32_t row, int32_t col);

  // Links a range listener to every cell of `a` (tile by tile), or unlinks it again.
  void LinkListener(const Area& a, RangeListener* l);
  void UnlinkListener(const Area& a, RangeListener* l);
  // Calls f(listener) for each listener linked to the cell, in the order they were linked.
  template <class F>
  void ForEachCellListener(int32_t row, int32_t col, F&& f) const;
  // Calls f(row, col) for every cell of `a` that ForEachStored visits or that a listener is linked
  // to, tile by tile in ForEachStored's order.
  template <class F>
  void ForEachLinked(const Area& a, F&& f) const {
    for (int32_t tc = a.col1 >> kBits; tc <= (a.col2 >> kBits); ++tc) {
      const size_t cellBands = size_t(tc) < dir_.size() ? dir_[size_t(tc)].size() : 0;
      const size_t linkBands = size_t(tc) < links_.size() ? links_[size_t(tc)].size() : 0;
      if (size_t(tc) >= dir_.size() && size_t(tc) >= links_.size()) break;
      for (int32_t tr = a.row1 >> kBits; tr <= (a.row2 >> kBits) && size_t(tr) < std::max(cellBands, linkBands); ++tr) {
        const Tile* t = size_t(tr) < cellBands ? dir_[size_t(tc)][size_t(tr)].get() : nullptr;
        const TileLinks* links = size_t(tr) < linkBands ? links_[size_t(tc)][size_t(tr)].get() : nullptr;
        if (!t && !links) continue;
        int32_t r1 = std::max(a.row1, tr << kBits), r2 = std::min(a.row2, (tr << kBits) + kMask);
        int32_t c1 = std::max(a.col1, tc << kBits), c2 = std::min(a.col2, (tc << kBits) + kMask);
        for (int32_t r = r1; r <= r2; ++r)
          for (int32_t c = c1; c <= c2; ++c) {
            const size_t s = Slot(r, c);
            if ((t && (t->kind[s] != uint8_t(CellKind::Blank) || t->ExtraAt(s) != 0)) || (links && links->covering[s] != 0))
              f(r, c);
          }
      }
    }
  }

  // Reads the numbers of an area row by row into out (size Count()): non-numbers become 0 and are
  // counted; the first error (row by row) is reported.
  void ReadNumbers(const Area& a, double* out, size_t& nonNumeric, bool& hasError, ErrorCode& firstError) const;

  // The sum of the products of two areas of one shape (a of this store, b of store bs), element by
  // element and row by row, read where the cells are stored, blank cells as zeros; false, with
  // nothing computed, unless every cell of both holds a number or nothing.
  bool DotNumbers(const Area& a, const CellStore& bs, const Area& b, double& sum) const;
  // The row below the last band of tiles allocated in the columns of `a` (every cell from there
  // down is blank).
  int32_t TileRowsEnd(const Area& a) const;

  // Appends the numbers of an area row by row to out, passing over every other cell (tiles never
  // written are skipped whole); the first error, row by row, is reported.
  void AppendNumbers(const Area& a, std::vector<double>& out, bool& hasError, ErrorCode& firstError) const;

  // Calls f(row, col) for every cell of `a` that has content or an extra record, tile by tile.
  template <class F>
  void ForEachStored(const Area& a, F&& f) const {
    ForEachTileSlot(a, [&](const Tile& t, size_t s, int32_t r, int32_t c) {
      if (t.kind[s] != uint8_t(CellKind::Blank) || t.ExtraAt(s) != 0) f(r, c);
    });
  }

  // Calls f(row, col) for every cell of `a` that holds a value, tile by tile: not the blank cells
  // kept for a format, a comment or the formulas that read them.
  template <class F>
  void ForEachValued(const Area& a, F&& f) const {
    ForEachTileSlot(a, [&](const Tile& t, size_t s, int32_t r, int32_t c) {
      if (t.kind[s] != uint8_t(CellKind::Blank)) f(r, c);
    });
  }

  // Calls f(row, col, extra) for every cell with an extra record, tile by tile; a tile that holds
  // numbers alone is passed over whole.
  template <class F>
  void ForEachExtra(F&& f) const {
    for (size_t tc = 0; tc < dir_.size(); ++tc)
      for (size_t tr = 0; tr < dir_[tc].size(); ++tr) {
        const Tile* t = dir_[tc][tr].get();
        if (!t || !t->extra) continue;
        for (size_t s = 0; s < size_t(kCells); ++s)
          if (const uint32_t i = (*t->extra)[s])
            f(int32_t((tr << kBits) | (s >> kBits)), int32_t((tc << kBits) | (s & kMask)), *extras_[i]);
      }
  }

  // The same for the cells of `a`, in ForEachStored's order.
  template <class F>
  void ForEachExtra(const Area& a, F&& f) const {
    ForEachTile(a, [&](const Tile& t, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
      if (!t.extra) return;
      for (int32_t r = r1; r <= r2; ++r)
        for (int32_t c = c1; c <= c2; ++c)
          if (const uint32_t i = (*t.extra)[Slot(r, c)]) f(r, c, *extras_[i]);
    });
  }

  // Every extra record that holds a formula anchor.
  template <class F>
  void ForEachFormula(F&& f) const {
    for (const auto& e : extras_)
      if (e && e->formula) f(*e->formula);
  }

 private:
  Tile& EnsureTile(int32_t row, int32_t col);
  template <class T>
  using Directory = std::vector<std::vector<std::unique_ptr<T>>>;  // [tile column][tile row]
  template <class T>
  static T* Find(const Directory<T>& dir, int32_t row, int32_t col) {
    size_t tc = size_t(col) >> kBits, tr = size_t(row) >> kBits;
    if (tc >= dir.size()) return nullptr;
    const auto& column = dir[tc];
    return tr < column.size() ? column[tr].get() : nullptr;
  }
  template <class T>
  static T& Ensure(Directory<T>& dir, int32_t row, int32_t col) {
    size_t tc = size_t(col) >> kBits, tr = size_t(row) >> kBits;
    if (tc >= dir.size()) dir.resize(tc + 1);
    auto& column = dir[tc];
    if (tr >= column.size()) column.resize(tr + 1);
    if (!column[tr]) column[tr] = std::make_unique<T>();
    return *column[tr];
  }
  // Calls f(tile, row1, col1, row2, col2) for every existing tile that `a` meets, with the part of
  // `a` inside it: tile column by tile column, then tile row by tile row.
  template <class F>
  void ForEachTile(const Area& a, F&& f) const {
    int32_t tc1 = a.col1 >> kBits, tc2 = a.col2 >> kBits;
    for (int32_t tc = tc1; tc <= tc2 && size_t(tc) < dir_.size(); ++tc) {
      const auto& column = dir_[size_t(tc)];
      int32_t tr1 = a.row1 >> kBits, tr2 = a.row2 >> kBits;
      for (int32_t tr = tr1; tr <= tr2 && size_t(tr) < column.size(); ++tr) {
        const Tile* t = column[size_t(tr)].get();
        if (!t) continue;
        int32_t r1 = std::max(a.row1, tr << kBits), r2 = std::min(a.row2, (tr << kBits) + kMask);
        int32_t c1 = std::max(a.col1, tc << kBits), c2 = std::min(a.col2, (tc << kBits) + kMask);
        f(*t, r1, c1, r2, c2);
      }
    }
  }
  // Calls f(tile, slot, row, col) for every cell of `a` in an existing tile, in ForEachTile's
  // order and row by row within a tile.
  template <class F>
  void ForEachTileSlot(const Area& a, F&& f) const {
    ForEachTile(a, [&](const Tile& t, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
      for (int32_t r = r1; r <= r2; ++r)
        for (int32_t c = c1; c <= c2; ++c) f(t, Slot(r, c), r, c);
    });
  }

  Directory<Tile> dir_;
  Directory<TileLinks> links_;
  std::vector<std::unique_ptr<CellExtra>> extras_;       // index 0 unused
  std::vector<uint32_t> freeExtras_;
  std::unique_ptr<SheetDeps> deps_;
};

template <class F>
void CellStore::ForEachCellListener(int32_t row, int32_t col, F&& f) const {
  const TileLinks* links = FindLinks(row, col);
  if (!links || links->covering[Slot(row, col)] == 0) return;
  for (const TileLinks::Link& k : links->listeners)
    if (k.area.Contains(row, col)) f(k.listener);
}

}  // namespace sheet
