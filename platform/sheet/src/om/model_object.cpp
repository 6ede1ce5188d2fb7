// What every object-model object shares: the session, liveness checks, making ranges and sheets,
// and reading reference texts as the spreadsheet's Range(text) does.
#include <cwctype>

#include "om/objects.h"
#include "om/value_variant.h"

namespace sheet::om {

Session& ModelObject::S() const { return app_->session(); }

void ModelObject::GetApplication(Call& c) { c.SetObject(app_.p); }

// Objects keep plain pointers that can outlast the sheet, so this check comes before any use of
// it. The return line relies on Fail not returning.
Sheet& ModelObject::Live(Sheet* sheet) const {
  if (!sheet || !S().IsLive(sheet)) Fail(L"The sheet this object refers to no longer exists.");
  return *sheet;
}

Workbook& ModelObject::Live(Workbook* book) const {
  if (!book || !S().IsLive(book)) Fail(L"The workbook this object refers to is no longer open.");
  return *book;
}

CComPtr<IDispatch> MakeSheetObject(ApplicationObject& app, Sheet& sheet) {
  return CComPtr<IDispatch>(Make<WorksheetObject>(app.Self(), &sheet).p);
}

// An empty list of areas gives a null pointer, so a RangeObject made here has at least one area.
CComPtr<IDispatch> MakeRange(ApplicationObject& app, std::vector<RangeRef> areas, RangeBy by) {
  if (areas.empty()) return {};
  return CComPtr<IDispatch>(Make<RangeObject>(app.Self(), std::move(areas), by).p);
}

std::optional<std::vector<RangeRef>> RangeAreasOf(IDispatch* object) {
  if (auto* range = As<RangeObject>(object)) return range->areas();
  return std::nullopt;
}

// Spaces around the text and one leading "=" are dropped: " =A1 " starts at 1, steps over "=" to 2
// and ends as "A1". Text with nothing left gives no result.
std::optional<std::vector<RangeRef>> ResolveRangeText(Session& s, std::wstring_view text, Sheet* sheet, bool formulas) {
  size_t start = 0;
  while (start < text.size() && std::iswspace(text[start])) ++start;
  if (start < text.size() && text[start] == L'=') ++start;
  std::wstring_view body = text.substr(start);
  while (!body.empty() && std::iswspace(body.back())) body.remove_suffix(1);
  if (body.empty()) return std::nullopt;
  if (!sheet) sheet = s.app.activeSheet();
  const RefStyle styles[] = {s.app.international.referenceStyle,
                             s.app.international.referenceStyle == RefStyle::A1 ? RefStyle::R1C1 : RefStyle::A1};
  // With A1 as the set style, the order is A1, R1C1, local A1, local R1C1, and the first reading
  // that resolves wins. One area without a sheet or with an invalid rectangle rejects that whole
  // reading.
  for (bool local : {false, true})
    for (RefStyle style : styles) {
      auto refs = s.app.ResolveReference(body, sheet, style, local, formulas);
      if (refs && !refs->empty()) {
        bool ok = true;
        for (const RangeRef& r : *refs)
          if (!r.sheet || !r.area.Valid()) ok = false;
        if (ok) return refs;
      }
    }
  return std::nullopt;
}

std::wstring ExternalAddress(Session& s, const std::vector<RangeRef>& areas, bool local, RefStyle style) {
  AddressOptions options;
  options.external = true;
  options.style = style;
  return local ? s.app.AddressLocal(areas, options) : s.app.Address(areas, options);
}

std::wstring VariantText(const VARIANT& v) {
  // Objects are handled before VariantChangeType, which would otherwise read the object's default
  // property. The by-reference flag is masked off, so both forms take this path.
  if ((v.vt & ~VT_BYREF) == VT_DISPATCH) {
    IDispatch* d = (v.vt & VT_BYREF) ? (v.ppdispVal ? *v.ppdispVal : nullptr) : v.pdispVal;
    if (auto areas = RangeAreasOf(d)) {
      if (auto* range = As<RangeObject>(d)) return range->Describe();
    }
    return L"<object>";
  }
  Var text;
  if (SUCCEEDED(VariantChangeType(&text, &v, 0, VT_BSTR)) && text.bstrVal)
    return std::wstring(text.bstrVal, SysStringLen(text.bstrVal));
  return L"";
}

}  // namespace sheet::om
