// Reference texts: to ranges (GetRange), to the text the user should see (FormatReference), and
// the address texts of ranges.
#include "hostbridge/reference_text.h"

#include "hostbridge/addin_hooks.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_dict.h"
#include "hostbridge/excel_invoke.h"
#include "hostbridge/text_helpers.h"

std::optional<size_t> FindUnquotedChar(std::wstring_view text, wchar_t ch) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (quoted) {
      if (c == L'\'') {
        if (i + 1 < text.size() && text[i + 1] == L'\'') ++i;  // '' stands for one quote
        else quoted = false;
      }
      continue;
    }
    if (c == ch) return i;
    if (c == L'\'') quoted = true;
  }
  return std::nullopt;
}

std::optional<size_t> FindUnquotedText(std::wstring_view text, std::wstring_view pattern) {
  if (pattern.empty()) return std::nullopt;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!quoted) {
      // Try a match here; '' in the text matches one ' of the pattern.
      size_t t = i, p = 0;
      while (t < text.size() && p < pattern.size() && text[t] == pattern[p]) {
        if (text[t] == L'\'' && t + 1 < text.size() && text[t + 1] == L'\'') ++t;
        ++t;
        ++p;
      }
      if (p == pattern.size()) return i;
    }
    const wchar_t c = text[i];
    if (c == L'\'') {
      if (quoted && i + 1 < text.size() && text[i + 1] == L'\'') ++i;
      else quoted = !quoted;
    }
  }
  return std::nullopt;
}

CString DoubleQuotes(const wchar_t* text) {
  CString out(text ? text : L"");
  out.Replace(L"\"", L"\"\"");
  return out;
}

namespace Excel {
using namespace detail;
namespace {

constexpr DISPID kAddress = 0xEC;
constexpr DISPID kAddressLocal = 0x1B5;

// A converted formula as text, or nothing when the spreadsheet answered with anything but a text.
std::optional<CString> TextOf(VARIANT value) {
  std::optional<CString> out;
  if (value.vt == VT_BSTR) out = CString(value.bstrVal ? value.bstrVal : L"");
  VariantClear(&value);
  return out;
}

// The sheet part of "sheet!address" without its quotes: '' becomes ', a lone ' is dropped.
CString UnquoteSheet(std::wstring_view sheet) {
  if (!sheet.empty() && sheet.front() == L'\'') sheet.remove_prefix(1);
  if (!sheet.empty() && sheet.back() == L'\'') sheet.remove_suffix(1);
  CString out;
  for (size_t i = 0; i < sheet.size(); ++i) {
    if (sheet[i] == L'\'') {
      if (i + 1 < sheet.size() && sheet[i + 1] == L'\'') {
        out.AppendChar(L'\'');
        ++i;
      }
      continue;
    }
    out.AppendChar(sheet[i]);
  }
  return out;
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Whether a sheet name stands between apostrophes in a reference: empty, a leading digit, a
// character other than a letter, a digit, "_" or "." (any non-ASCII character counts as a letter),
// TRUE or FALSE, or a name that a formula could read as a reference: letters then digits (A1), or
// a letter, digits, and maybe a letter and digits (R2C3, R, C4, or a translated R1C1 style's
// letters). Quotes the spreadsheet would leave out are still read right; missing ones are not.
bool SheetNeedsQuotes(const CString& sheet) {
  const std::wstring_view name = sheet.View();
  if (name.empty() || IsDigit(name[0])) return true;
  for (wchar_t c : name)
    if (!(IsAsciiLetter(c) || IsDigit(c) || c == L'_' || c == L'.' || c > 0x7F)) return true;
  if (sheet.CompareNoCase(L"TRUE") == 0 || sheet.CompareNoCase(L"FALSE") == 0) return true;
  size_t i = 0;
  while (i < name.size() && IsAsciiLetter(name[i])) ++i;
  size_t j = i;
  while (j < name.size() && IsDigit(name[j])) ++j;
  if (j == name.size() && i <= 3 && j > i) return true;
  // A letter and its digits, once or twice.
  auto letterAndDigits = [&](size_t& k) {
    if (k >= name.size() || !IsAsciiLetter(name[k])) return false;
    for (++k; k < name.size() && IsDigit(name[k]);) ++k;
    return true;
  };
  size_t k = 0;
  if (letterAndDigits(k) && (k == name.size() || (letterAndDigits(k) && k == name.size()))) return true;
  return false;
}

CString QuoteSheet(const CString& sheet) {
  CString doubled(sheet);
  doubled.Replace(L"'", L"''");
  return L"'" + doubled + L"'!";
}

}  // namespace

CString CExcelRange::AddressOf(DISPID id, LONG style, bool external) {
  return GetText(*this, id, DISPATCH_PROPERTYGET, CArg::Null(), CArg::Null(), CArg::Long(style), CArg::Bool(external),
                 CArg::Null());
}

CString CExcelRange::AreasAddress(DISPID id) {
  if (m_singleArea) return AddressOf(id, xlA1, true);
  CExcelRange areas = GetAreas();
  const LONG count = areas.GetCount();
  const CString separator = g_excelApp.GetListSeparator();
  CString out;
  for (LONG i = 1; i <= count; ++i) {
    if (i > 1) out += separator;
    CExcelRange area = areas.GetItem(static_cast<int>(i));
    area.SetSingleArea(true);
    out += area.AddressOf(id, xlA1, true);
  }
  return out;
}

CString CExcelRange::GetExternalAddress() { return AreasAddress(kAddress); }
CString CExcelRange::GetExternalAddressLocal() { return AreasAddress(kAddressLocal); }
CString CExcelRange::GetAddressR1C1() { return AddressOf(kAddress, xlR1C1, false); }
CString CExcelRange::GetAddressLocalR1C1() { return AddressOf(kAddressLocal, xlR1C1, false); }
CString CExcelRange::GetExternalAddressLocalR1C1() { return AddressOf(kAddressLocal, xlR1C1, true); }

CExcelRange CExcelApplication::RangeOfA1Text(const CString& text) {
  const CString v = TextOf(ConvertFormula(text, xlA1, xlA1)).value_or(text);
  return GetObject<CExcelRange>(*this, 0xC5, DISPATCH_PROPERTYGET, Nothing::refused, CArg::Text(v));
}

std::optional<CExcelRange> CExcelApplication::RangeInTheUsersStyle(const CString& text) {
  // A text that is a reference in both styles ("C4", "R2") means what the user's style says:
  // under A1, the cell C4, not column 4.
  if (GetReferenceStyle() != xlA1) return std::nullopt;
  try {
    return RangeOfA1Text(text);
  } catch (...) {
    return std::nullopt;
  }
}

CExcelRange CExcelApplication::GetRange(const wchar_t* reference) {
  const CString input(reference ? reference : L"");
  if (auto range = RangeInTheUsersStyle(input)) return *range;
  return RangeOfA1Text(TextOf(ConvertFormula(input, xlR1C1, xlA1)).value_or(input));
}

CExcelRange CExcelApplication::GetRangeA(const char* reference) {
  return GetRange(WidenString(reference).GetString());
}

CString CExcelApplication::FormatReference(const wchar_t* reference, const CExcelWorksheet& worksheetGiven) {
  const CString input(reference ? reference : L"");
  CExcelWorksheet worksheet(worksheetGiven);
  if (!worksheet.GetIDispatch()) {
    Ambrel::CAddinHooks* hooks = Ambrel::GetAddinHooks();
    if (hooks && hooks->IsMainDialogOpen()) worksheet = hooks->GetMainDialogWorksheet();
  }

  // Several areas: each formatted by itself, joined again by the list separator.
  const CString separator = GetListSeparator();
  const std::wstring_view text = input.View();
  if (!separator.IsEmpty() && FindUnquotedText(text, separator.View())) {
    CString joined;
    size_t start = 0;
    bool first = true;
    while (true) {
      const auto found = FindUnquotedText(text.substr(start), separator.View());
      const size_t end = found ? start + *found : text.size();
      if (!first) joined += separator;
      joined += FormatReference(CString(text.substr(start, end - start)), worksheet);
      first = false;
      if (!found) break;
      start = end + static_cast<size_t>(separator.GetLength());
    }
    return joined;
  }

  // One area.
  size_t pos = 0;
  while (pos < text.size() && text[pos] == L' ') ++pos;
  if (pos < text.size() && text[pos] == L'=') ++pos;
  const std::wstring_view body = text.substr(pos);
  std::optional<CString> sheet;
  CString address = input;
  if (const auto bang = FindUnquotedChar(body, L'!')) {
    sheet = UnquoteSheet(body.substr(0, *bang));
    address = CString(body.substr(*bang + 1));
  }

  CExcelRange range;
  if (auto inStyle = RangeInTheUsersStyle(input)) {
    range = *inStyle;
  } else {
    CString v;
    if (auto converted = TextOf(ConvertFormula(address, xlR1C1, xlA1)))
      v = sheet ? QuoteSheet(*sheet) + *converted : *converted;
    else
      v = input;
    v = TextOf(ConvertFormula(v, xlA1, xlA1)).value_or(input);
    try {
      range = RangeOfA1Text(v);
    } catch (...) {
      if (sheet) return address;
      CString bare(body);
      bare.TrimLeft(L"= ");
      return bare;
    }
  }

  IDispatch* rangeSheet = range.GetWorksheet();
  CExcelWorksheet owner(rangeSheet, TRUE);
  if (m_useNames) {
    try {
      // Macro text is read in the user's language: its reference texts too (Z1S1 for a German user).
      const CString getDef = CExcelDict(*this).TranslateName(L"GET.DEF");
      CString formula;
      formula.Format(L"%s(\"%s\"%s \"%s\")", getDef.GetString(), DoubleQuotes(range.GetAddressLocalR1C1()).GetString(),
                     separator.GetString(), DoubleQuotes(owner.GetName()).GetString());
      VARIANT name = ExecuteExcel4Macro(formula);
      if ((name.vt & VT_TYPEMASK) != VT_ERROR) return TakeText(name);
      VariantClear(&name);
    } catch (const CComException&) {
      return input;
    }
  }

  CString external = GetReferenceStyle() == xlA1 ? range.GetExternalAddressLocal() : range.GetExternalAddressLocalR1C1();
  CExcelWorkbook rangeBook(owner.GetParent(), TRUE);
  if (GetActiveWorkbook().GetName() != rangeBook.GetName()) return external;
  const int bang = external.ReverseFind(L'!');
  if (bang < 0) return external;
  const CString bare = external.Mid(bang + 1);
  CExcelWorksheet target = worksheet.GetIDispatch() ? worksheet : GetActiveSheet();
  const CString sheetName = owner.GetName();
  if (sheetName == target.GetName()) return bare;
  // Without the book, whose name may be what needed the quotes, the sheet's name alone decides.
  return (SheetNeedsQuotes(sheetName) ? QuoteSheet(sheetName) : sheetName + L"!") + bare;
}

}  // namespace Excel
