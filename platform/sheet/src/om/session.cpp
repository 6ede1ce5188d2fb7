// Liveness checks of core objects that object-model objects point at, and the common failure.
#include "om/session.h"

#include "om/om_errors.h"

namespace sheet::om {

bool Session::IsLive(const Workbook* book) const {
  for (size_t i = 0; i < app.WorkbookCount(); ++i)
    if (&app.workbook(i) == book) return true;
  return false;
}

bool Session::IsLive(const Sheet* sheet) const {
  for (size_t i = 0; i < app.WorkbookCount(); ++i) {
    Workbook& b = app.workbook(i);
    for (size_t s = 0; s < b.SheetCount(); ++s)
      if (&b.sheet(s) == sheet) return true;
  }
  return false;
}

void Fail(const std::wstring& what) { throw SheetError(what); }

}  // namespace sheet::om
