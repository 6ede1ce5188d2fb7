// The macro interface and the worksheet behind the block edits (see macro_model_editor.h).
#include "objectmodel/macro_model_editor.h"

#include <cwchar>

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_names.h"
#include "hostbridge/excel_range.h"
#include "macroapi/macro_exports.h"

namespace Ambrel::COMSDK {
namespace {

// An owned VARIANT argument; omitted as the macro language omits one.
struct Arg {
  VARIANT v;
  Arg() {
    VariantInit(&v);
    // This pair is how Automation marks an optional argument as not given; VT_EMPTY would instead
    // pass a value that happens to be empty.
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
  }
  // The length is passed on, so the text is copied whole even with a NUL inside. The destructor
  // frees the string.
  explicit Arg(const std::wstring& text) {
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  explicit Arg(int32_t value) {
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
  }
  explicit Arg(double value) {
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
  }
  // A copy would share the string pointer, and both destructors would free it.
  Arg(const Arg&) = delete;
  Arg& operator=(const Arg&) = delete;
  ~Arg() { VariantClear(&v); }
};

// Returning Arg works although it cannot be copied, because the result is constructed directly in
// the caller's variable.
template <class T>
Arg Optional(const std::optional<T>& value) {
  return value ? Arg(*value) : Arg();
}

// "R1C2" or "R1C2:R5C3" into the rectangle's corner, width and height.
bool ParseR1C1(const wchar_t* text, CellRect& rect) {
  // %n stores how many characters were read and is not counted in the result, so the tests ask for
  // 4 or 2 fields and then for the end of the text. "R1C2:R5C3" gives left 2, top 1, width 2 and
  // height 5; "R1C2" gives a single cell. A list of several areas leaves text over and is refused.
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  int used = 0;
  if (std::swscanf(text, L"R%dC%d:R%dC%d%n", &r1, &c1, &r2, &c2, &used) == 4 && text[used] == 0) {
  } else if (std::swscanf(text, L"R%dC%d%n", &r1, &c1, &used) == 2 && text[used] == 0) {
    r2 = r1;
    c2 = c1;
  } else {
    return false;
  }
  rect.left = c1;
  rect.top = r1;
  rect.width = c2 - c1 + 1;
  rect.height = r2 - r1 + 1;
  // Corners in reverse order give a width or height below 1 and are refused.
  return rect.width > 0 && rect.height > 0;
}

}  // namespace

int32_t CMacroModelEditor::Add(const std::wstring& cells, std::optional<int32_t> relation,
                               std::optional<double> rightSide) {
  // The last two arguments are default-constructed, so they reach the export as omitted.
  Arg cell(cells), rel = Optional(relation), rhs = Optional(rightSide), comment, report;
  return SolvAdd(cell.v, rel.v, rhs.v, comment.v, report.v);
}

int32_t CMacroModelEditor::Delete(const std::wstring& cells, std::optional<int32_t> relation,
                                  const std::optional<std::wstring>& rightSide) {
  Arg cell(cells), rel = Optional(relation), rhs = Optional(rightSide);
  return SolvDelete(cell.v, rel.v, rhs.v);
}

int32_t CMacroModelEditor::SetObjective(const std::wstring& cell, int32_t goal, double valueOf) {
  Arg setCell(cell), maxMin(goal), value(valueOf), byChange, engine, engineDesc;
  return SolvOK(setCell.v, maxMin.v, value.v, byChange.v, engine.v, engineDesc.v);
}

// An absent name and a COM failure give the same empty result, so the caller cannot tell them
// apart.
std::optional<std::wstring> CMacroModelEditor::NameText(const std::wstring& name) {
  try {
    Excel::CExcelName item;
    if (!m_worksheet.GetNames().TryGetItem(name.c_str(), item)) return std::nullopt;
    const CString text = item.GetRefersToLocal();
    // Skips the first character, the equals sign of a reference text: "=Sheet1!$A$1" becomes
    // "Sheet1!$A$1". The test for empty text keeps the step inside the string.
    return std::wstring(text.IsEmpty() ? L"" : text.GetString() + 1);
  } catch (Excel::CComException&) {
    return std::nullopt;
  }
}

// A name that cannot be fetched and one that cannot be deleted both give false when the
// spreadsheet raises an error.
bool CMacroModelEditor::DeleteName(const std::wstring& name) {
  try {
    m_worksheet.GetNames().GetItem(name.c_str()).Delete();
    return true;
  } catch (Excel::CComException&) {
    return false;
  }
}

// Resolves the reference through the application, then takes the numbers from its R1C1 address and
// the sheet name from the range's own worksheet. A range that is not one rectangle gives no
// result, like a failed lookup.
std::optional<CellRect> CMacroModelEditor::Rectangle(const std::wstring& reference) {
  try {
    Excel::CExcelRange range = Excel::g_excelApp.GetRange(reference.c_str());
    CellRect rect;
    if (!ParseR1C1(range.GetAddressR1C1().GetString(), rect)) return std::nullopt;
    Excel::CExcelWorksheet sheet(range.GetWorksheet(), TRUE);
    rect.sheet = sheet.GetName().GetString();
    return rect;
  } catch (Excel::CComException&) {
    return std::nullopt;
  }
}

std::optional<std::wstring> CMacroModelEditor::ExternalAddress(const std::wstring& reference) {
  try {
    return std::wstring(Excel::g_excelApp.GetRange(reference.c_str()).GetExternalAddress().GetString());
  } catch (Excel::CComException&) {
    return std::nullopt;
  }
}

}  // namespace Ambrel::COMSDK
