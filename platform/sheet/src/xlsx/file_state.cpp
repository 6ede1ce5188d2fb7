// What is kept of a workbook's file, as an extension of the workbook (see file_state.h).
#include "xlsx/file_state.h"

namespace sheet::xlsx {

namespace {

// The key of the extension.
const char kFileStateKey = 0;

}  // namespace

BookFileState* FindFileState(const Workbook& book) { return book.extensions().Find<BookFileState>(&kFileStateKey); }

void StoreFileState(Workbook& book, std::unique_ptr<BookFileState> state) {
  book.extensions().Set(&kFileStateKey, std::move(state));
}

void ForgetWorkbook(const Workbook& book) { book.extensions().Take(&kFileStateKey); }

std::optional<CalcProperties> FileCalcProperties(const Workbook& book) {
  if (BookFileState* st = FindFileState(book)) return st->calc;
  return std::nullopt;
}

}  // namespace sheet::xlsx
