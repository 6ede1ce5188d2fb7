// Table references: their grammar and the areas they name (see structured_ref.h).
#include "formula/structured_ref.h"

#include <vector>

#include "sheet/formula_text.h"

namespace sheet {

namespace {

bool IsWhitespace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

std::optional<uint8_t> SpecialItem(std::wstring_view word) {
  static constexpr std::pair<std::wstring_view, uint8_t> kItems[] = {
      {L"#All", StructuredRef::kAll},         {L"#Data", StructuredRef::kData},
      {L"#Headers", StructuredRef::kHeaders}, {L"#Totals", StructuredRef::kTotals},
      {L"#This Row", StructuredRef::kThisRow}};
  // The whole word must match, so a name that merely starts with an item, such as "#Total Cost",
  // stays a column name.
  for (const auto& [name, item] : kItems)
    if (CompareTextNoCase(word, name) == 0) return item;
  return std::nullopt;
}

// A column name as written, with its "'" escapes removed and outer blanks dropped.
std::wstring Unescape(std::wstring_view text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The escaped character is copied unexamined, so "''" gives one apostrophe; an apostrophe at
    // the very end has nothing to escape and is kept.
    if (text[i] == L'\'' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// Reads the items of a bracketed list: "[#Totals],[Sales]", "[A]:[C]", "@[A]", "@A", "A".
class ItemReader {
 public:
  // Only a view is held, so the text must outlive the reader.
  explicit ItemReader(std::wstring_view text) : t_(text) {}

  bool Read(StructuredRef& out) {
    Skip();
    if (p_ < t_.size() && t_[p_] == L'@') {
      out.items |= StructuredRef::kThisRow;
      ++p_;
      Skip();
      // A bare "@" names the formula's row across all columns, since firstColumn stays empty.
      if (p_ == t_.size()) return true;
      if (t_[p_] != L'[') return Column(out, Unescape(t_.substr(p_)));
      return Columns(out);
    }
    // Empty brackets succeed with no items and no columns, which ResolveStructuredRef turns into
    // the data rows of every column.
    if (p_ == t_.size()) return true;
    if (t_[p_] != L'[') {
      // One item without inner brackets: a special item or a column name.
      std::wstring_view word = t_.substr(p_);
      if (auto item = SpecialItem(word)) {
        out.items |= *item;
        return true;
      }
      return Column(out, Unescape(word));
    }
    for (;;) {
      Skip();
      // The end is one past the closing bracket. For "[#Totals],[Sales]" at position 0 it is 9, so
      // the inner text is the 7 characters from position 1, "#Totals".
      size_t end = StructuredRefEnd(t_, p_);
      if (p_ >= t_.size() || t_[p_] != L'[' || end == std::wstring_view::npos) return false;
      std::wstring_view inner = t_.substr(p_ + 1, end - p_ - 2);
      if (auto item = SpecialItem(inner)) {
        if (!out.firstColumn.empty()) return false;  // items come before columns
        out.items |= *item;
        p_ = end;
      } else if (!Columns(out)) {
        return false;
      }
      Skip();
      // The list may end only after an entry. A trailing comma starts another round, which fails
      // for want of a "[".
      if (p_ == t_.size()) return true;
      if (t_[p_] != L',') return false;
      ++p_;
    }
  }

 private:
  // "[A]" or "[A]:[C]" at p_.
  bool Columns(StructuredRef& out) {
    size_t end = StructuredRefEnd(t_, p_);
    if (end == std::wstring_view::npos) return false;
    std::wstring first = Unescape(t_.substr(p_ + 1, end - p_ - 2));
    p_ = end;
    Skip();
    // Without a colon the range is one column, so both ends get the same name.
    std::wstring last = first;
    if (p_ < t_.size() && t_[p_] == L':') {
      ++p_;
      Skip();
      end = p_ < t_.size() && t_[p_] == L'[' ? StructuredRefEnd(t_, p_) : std::wstring_view::npos;
      if (end == std::wstring_view::npos) return false;
      last = Unescape(t_.substr(p_ + 1, end - p_ - 2));
      p_ = end;
    }
    // A reference holds one column or one range, so a second one, as in "[A],[B]", is rejected.
    if (!out.firstColumn.empty() || first.empty()) return false;
    out.firstColumn = std::move(first);
    out.lastColumn = std::move(last);
    return true;
  }
  static bool Column(StructuredRef& out, std::wstring name) {
    if (name.empty()) return false;
    out.firstColumn = out.lastColumn = std::move(name);
    return true;
  }
  void Skip() {
    while (p_ < t_.size() && IsWhitespace(t_[p_])) ++p_;
  }

  std::wstring_view t_;
  size_t p_ = 0;
};

}  // namespace

std::optional<StructuredRef> ParseStructuredRef(std::wstring_view text) {
  size_t open = text.find(L'[');
  // The bracket opened first must close at the very end of the text, which rules out anything
  // after the reference.
  if (open == std::wstring_view::npos || StructuredRefEnd(text, open) != text.size()) return std::nullopt;
  StructuredRef out;
  out.table = std::wstring(text.substr(0, open));
  // Strips the outer brackets: in "Table1[Sales]" open is 6 and the size 13, so the reader gets
  // the 5 characters from position 7.
  if (!ItemReader(text.substr(open + 1, text.size() - open - 2)).Read(out)) return std::nullopt;
  return out;
}

bool ResolveStructuredRef(const Table& table, const StructuredRef& ref, CellPos base, Area& area, ErrorCode& error) {
  // Preset so that the plain failure returns below report #REF!. Callers should read error and
  // area only according to the result, as both are written early.
  error = ErrorCode::Ref;
  area = table.area;
  if (!ref.firstColumn.empty()) {
    int32_t first = table.ColumnIndex(ref.firstColumn), last = table.ColumnIndex(ref.lastColumn);
    if (first < 0 || last < 0) return false;
    // Columns may be named in either order; "[Mar]:[Jan]" gives the same area as "[Jan]:[Mar]".
    if (first > last) std::swap(first, last);
    // Indexes count from the table's first column: with col1 at 3, indexes 1 and 3 give columns 4
    // to 6.
    area.col1 = table.area.col1 + first;
    area.col2 = table.area.col1 + last;
  }
  uint8_t items = ref.items ? ref.items : uint8_t(StructuredRef::kData);
  if (items & StructuredRef::kThisRow) {
    if (items != StructuredRef::kThisRow) return false;
    if (base.row < table.FirstDataRow() || base.row > table.LastDataRow()) {
      error = ErrorCode::Value;
      return false;
    }
    area.row1 = area.row2 = base.row;
    return true;
  }
  // The area still spans the table's full height here, so #All wins over any parts named with it.
  if (items & StructuredRef::kAll) return true;
  // The rows of the parts named, which must be adjacent: headers, data, totals.
  const bool headers = items & StructuredRef::kHeaders, data = items & StructuredRef::kData,
             totals = items & StructuredRef::kTotals;
  // Headers and totals without the data between them would not form one rectangle.
  if (headers && totals && !data) return false;
  if ((headers && table.headerRows == 0) || (totals && table.totalsRows == 0)) return false;
  // The top comes from the uppermost part named and the bottom from the lowest. Headers alone give
  // the table's first row, totals alone its last.
  area.row1 = headers ? table.area.row1 : data ? table.FirstDataRow() : table.area.row2;
  area.row2 = totals ? table.area.row2 : data ? table.LastDataRow() : table.area.row1;
  // When the data rows are empty the bottom lies above the top, and the preset #REF! stands.
  return area.row1 <= area.row2;
}

}  // namespace sheet
