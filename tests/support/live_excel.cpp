// The stand-in spreadsheet behind the ExcelFixture seam (live_excel.h).
#include "support/live_excel.h"

#include <stdexcept>

#include <sheet/capi/host.h>

#include "hostbridge/capi_bridge.h"
#include "support/fake_capi.h"

namespace testsupport {
namespace {

// The LONG values Calculation() reports and SetCalculation() accepts, equal to Excel's
// XlCalculation constants.
constexpr LONG kAutomatic = -4105;
constexpr LONG kManual = -4135;
constexpr LONG kSemiAutomatic = 2;

// One property get or method call with at most one text argument; the object result, AddRef'd.
CComPtr<IDispatch> GetObjectOf(IDispatch* object, DISPID id, const std::wstring* argument) {
  VARIANT arg;
  VariantInit(&arg);
  if (argument) {
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(argument->c_str());
  }
  DISPPARAMS params{argument ? &arg : nullptr, nullptr, argument ? 1u : 0u, 0};
  VARIANT result;
  VariantInit(&result);
  // Both flags are passed so that one helper serves property gets such as ActiveWorkbook and calls
  // with an argument such as Item.
  const HRESULT hr = object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &params, &result,
                                    nullptr, nullptr);
  VariantClear(&arg);
  CComPtr<IDispatch> out;
  // The assignment takes a reference of its own, so clearing result below releases only the one
  // Invoke handed over.
  if (SUCCEEDED(hr) && result.vt == VT_DISPATCH) out = result.pdispVal;
  VariantClear(&result);
  // A failed call, a result that is not an object and a null object all leave out empty and end
  // here.
  if (!out) throw std::runtime_error("the stand-in's object model refused a fixture call");
  return out;
}

}  // namespace

// The locale is saved in the initializer list, before a setter can change it, so the destructor
// can put the same settings back.
LiveExcel::LiveExcel(std::optional<sheet::capi::EntryRoad> road) : savedLocale_(win32::GetLocaleSettings()) {
  book_ = &app_.AddWorkbook(L"Book1");
  model_ = std::make_unique<sheet::ObjectModel>(app_);
  if (road) {
    sheet::capi::OfferCApi(app_, *road, ProgramPath());
    offered_ = true;
  }
  Ambrel::CApi::ResetForTesting();
}

// The cached sheet pointers are released first, while the object model behind them still exists.
// The model is shut down and destroyed before app_, which it was built on and which goes with the
// members after this body.
LiveExcel::~LiveExcel() {
  sheets_.clear();
  if (offered_) sheet::capi::WithdrawCApi(app_);
  Ambrel::CApi::ResetForTesting();
  model_->ShutDown();
  model_.reset();
  win32::SetLocaleSettings(savedLocale_);
}

// A missing sheet is added, so every method that names a sheet through here creates it on first
// mention, even a lookup such as NameRefersTo.
sheet::Sheet& LiveExcel::CoreSheet(const std::wstring& name) {
  if (sheet::Sheet* s = book_->FindSheet(name)) return *s;
  return book_->AddSheet(name);
}

// The returned pointer is borrowed: sheets_ holds the reference until the fixture is destroyed,
// and a second request for the same name gets the same pointer.
IDispatch* LiveExcel::Sheet(const std::wstring& name) {
  auto it = sheets_.find(name);
  if (it != sheets_.end()) return it->second;
  // The sheet has to exist before Item is asked for it by name below.
  CoreSheet(name);
  CComPtr<IDispatch> book = GetObjectOf(Application(), 0x134, nullptr);  // ActiveWorkbook
  CComPtr<IDispatch> sheets = GetObjectOf(book, 0x1EE, nullptr);          // Worksheets
  CComPtr<IDispatch> sheet = GetObjectOf(sheets, 0xAA, &name);            // Item
  IDispatch* raw = sheet;
  sheets_[name] = sheet;
  return raw;
}

void LiveExcel::Activate(const std::wstring& sheet) { book_->Activate(CoreSheet(sheet)); }

std::wstring LiveExcel::ActiveSheetName() {
  sheet::Sheet* active = app_.activeSheet();
  return active ? active->name() : L"";
}

void LiveExcel::SetName(const std::wstring& sheet, const std::wstring& name, const std::wstring& refersToLocal) {
  // An empty sheet name means workbook scope, passed on as a null scope.
  sheet::Sheet* scope = sheet.empty() ? nullptr : &CoreSheet(sheet);
  const sheet::EditResult r = book_->DefineNameLocal(name, refersToLocal, scope, true);
  if (!r) throw std::runtime_error("the stand-in refused a defined name of the fixture");
}

std::optional<std::wstring> LiveExcel::NameRefersTo(const std::wstring& sheet, const std::wstring& name) {
  sheet::Sheet* scope = sheet.empty() ? nullptr : &CoreSheet(sheet);
  const sheet::DefinedName* n = book_->FindName(name, scope);
  if (!n) return std::nullopt;
  return n->RefersToLocal();
}

std::optional<bool> LiveExcel::NameVisible(const std::wstring& sheet, const std::wstring& name) {
  sheet::Sheet* scope = sheet.empty() ? nullptr : &CoreSheet(sheet);
  const sheet::DefinedName* n = book_->FindName(name, scope);
  // An absent name gives nullopt, which a test can tell from false, the answer for a name that
  // exists but is hidden.
  if (!n) return std::nullopt;
  return !n->hidden();
}

void LiveExcel::SetCellNumber(const std::wstring& sheet, const std::wstring& cell, double value) {
  sheet::Sheet& s = CoreSheet(sheet);
  const auto areas = app_.ResolveReference(cell, &s);
  if (!areas || areas->empty()) throw std::runtime_error("the fixture's cell text names no cell");
  // Only the top-left cell is written: a text such as B2:C4 sets B2.
  const sheet::CellPos at = areas->front().area.TopLeft();
  if (!s.SetValue(at.row, at.col, sheet::Value::Num(value))) throw std::runtime_error("the stand-in refused a cell");
}

// The spreadsheet and the locale are changed together so that both report one separator. The
// locale is read, altered and written back whole, which keeps its other fields;
// SetDecimalSeparator and SetLanguage follow the same pattern.
void LiveExcel::SetListSeparator(wchar_t separator) {
  app_.international.listSeparator = separator;
  win32::LocaleSettings s = win32::GetLocaleSettings();
  s.listSeparator = separator;
  win32::SetLocaleSettings(s);
}

void LiveExcel::SetDecimalSeparator(wchar_t separator) {
  app_.international.decimalSeparator = separator;
  win32::LocaleSettings s = win32::GetLocaleSettings();
  s.decimalSeparator = separator;
  win32::SetLocaleSettings(s);
}

void LiveExcel::SetLanguage(LONG languageId) {
  app_.international.language = static_cast<uint16_t>(languageId);
  win32::LocaleSettings s = win32::GetLocaleSettings();
  s.languageId = static_cast<LANGID>(languageId);
  win32::SetLocaleSettings(s);
}

LONG LiveExcel::Calculation() {
  switch (app_.calculation()) {
    case sheet::CalculationMode::Manual: return kManual;
    case sheet::CalculationMode::SemiAutomatic: return kSemiAutomatic;
    default: return kAutomatic;
  }
}

void LiveExcel::SetCalculation(LONG mode) {
  // A value that is neither of the two named modes, 0 for instance, selects automatic, just as
  // Calculation() reports automatic for its remaining modes.
  app_.SetCalculation(mode == kManual           ? sheet::CalculationMode::Manual
                      : mode == kSemiAutomatic ? sheet::CalculationMode::SemiAutomatic
                                               : sheet::CalculationMode::Automatic);
}

}  // namespace testsupport
