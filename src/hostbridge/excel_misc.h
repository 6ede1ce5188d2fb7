// Wrappers of the spreadsheet's smaller objects: add-ins, comments, fonts, hyperlinks, language
// settings, outlines, scenarios, styles and windows.
#pragma once

#include "hostbridge/excel_wrapper_base.h"

namespace Excel {

class CExcelRange;

// Reached through CExcelAddIns::GetItem.
class CExcelAddIn : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelAddIn, CDispatchDriver)
  void PutInstalled(BOOL installed);
};

class CExcelAddIns : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelAddIns, CDispatchDriver)
  CExcelAddIn GetItem(const wchar_t* name);
};

// Comes from CExcelRange::AddComment, or from GetComment, where it is empty if the cell has no
// comment.
class CExcelComment : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelComment, CDispatchDriver)
  CString GetText();
};

// Holds no formatting of its own: each setter is a separate call to the spreadsheet.
class CExcelFont : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelFont, CDispatchDriver)
  void PutBold(BOOL bold);
  // A position in the workbook's color palette, not an RGB value; it is sent unchecked.
  void PutColorIndex(LONG index);
};

// Has no members of its own; it owns the reference that CExcelHyperlinks::Add returns.
class CExcelHyperlink : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelHyperlink, CDispatchDriver)
};

class CExcelHyperlinks : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelHyperlinks, CDispatchDriver)
  CExcelHyperlink Add(IDispatch* anchor, const char* address, const char* subAddress);
};

// Its one member is invoked by name, unlike the DISPID calls of the other wrappers here.
class CExcelLanguageSettings : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelLanguageSettings, CDispatchDriver)
  // 2: the user-interface language.
  LONG GetLanguageID(int idType);
};

// Reached through CExcelWorksheet::GetOutline. ShowLevels hands back a raw VARIANT that the caller
// must clear.
class CExcelOutline : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelOutline, CDispatchDriver)
  VARIANT ShowLevels(const VARIANT& rowLevels);
};

// A handle without members of its own, returned by CExcelScenarios::Add or filled in by
// TryGetItem.
class CExcelScenario : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelScenario, CDispatchDriver)
};

// Reached through CExcelWorksheet::GetScenarios. Add throws on failure, whereas TryGetItem turns a
// failed lookup into false.
class CExcelScenarios : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelScenarios, CDispatchDriver)
  CExcelScenario Add(const wchar_t* name, const CExcelRange& changingCells);
  // Scenarios.Item(name): false when the sheet has no scenario of that name.
  bool TryGetItem(const wchar_t* name, CExcelScenario& item);
};

class CExcelStyle : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelStyle, CDispatchDriver)
  CString GetName();
};

class CExcelWindow : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelWindow, CDispatchDriver)
  void PutDisplayGridlines(BOOL show);
  CString GetCaption();
};

}  // namespace Excel
