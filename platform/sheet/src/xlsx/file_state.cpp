// The table of kept file state per open workbook (see file_state.h).
#include "xlsx/file_state.h"

#include <algorithm>

namespace sheet::xlsx {

namespace {

std::vector<std::unique_ptr<BookFileState>>& Table() {
  static std::vector<std::unique_ptr<BookFileState>> table;
  return table;
}

// An entry belongs to a workbook when the workbook and one of its sheets are the ones it was made
// for; only the live workbook is read, never the entry's pointers.
bool Matches(const BookFileState& st, const Workbook& book) {
  if (st.book != &book || st.app != &book.app()) return false;
  for (size_t i = 0; i < book.SheetCount(); ++i)
    for (const auto& s : st.sheets)
      if (s.sheet == &book.sheet(i)) return true;
  return st.sheets.empty();
}

}  // namespace

BookFileState* FindFileState(const Workbook& book) {
  for (auto& e : Table())
    if (Matches(*e, book)) return e.get();
  return nullptr;
}

void StoreFileState(std::unique_ptr<BookFileState> state) {
  auto& t = Table();
  const Workbook* book = state->book;
  std::erase_if(t, [&](const auto& e) { return e->book == book; });
  t.push_back(std::move(state));
}

void ForgetWorkbook(const Workbook& book) {
  std::erase_if(Table(), [&](const auto& e) { return e->book == &book; });
}

std::optional<CalcProperties> FileCalcProperties(const Workbook& book) {
  if (BookFileState* st = FindFileState(book)) return st->calc;
  return std::nullopt;
}

}  // namespace sheet::xlsx
