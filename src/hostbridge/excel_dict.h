// Excel::CExcelDict: the name of a macro function (CALL, GET.DEF) in the language of the
// spreadsheet's user interface, from the add-in's FUNCTRANS translation table.
#pragma once

#include <afx.h>

#include <string_view>

#include "hostbridge/excel_application.h"

namespace Excel {

class CExcelDict {
 public:
  explicit CExcelDict(const CExcelApplication& application) : m_application(application) {}
  virtual ~CExcelDict() = default;

  CString LookupName(const CString& name);
  CString TranslateName(const wchar_t* name) { return LookupName(CString(name ? name : L"")); }
  // Fills the process-wide table from the resource once (a missing resource leaves it empty).
  static void Load();
  // Parses a translation text into the process-wide table (what Load does with the resource).
  static void LoadFromText(std::wstring_view text);
  static void ClearForTesting();

 private:
  CExcelApplication m_application;
};

}  // namespace Excel

// From `pos`, the position of the next letter, digit or "[" ("#" comments skipped to their line's
// end); text.size() at the end.
size_t SkipToTranslationToken(std::wstring_view text, size_t pos);
