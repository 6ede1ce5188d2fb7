// What the function library asks of the spreadsheet beyond the workbook reader: the formula texts
// of a range (SUBTOTAL's nesting marks), and the spreadsheet's own worksheet functions called late
// bound through Application.WorksheetFunction (ROMAN, DAYS360, WEEKDAY and the like, whose exact
// rules only the spreadsheet knows), and whether the workbooks' macro projects may be read.
#pragma once
#include <ole2.h>

#include <string>
#include <unordered_map>

#include "interp/frontend/host_reader.h"
#include "interp/functions/core/function_library.h"

namespace interp {

class HostFunctionHost : public FunctionHost {
 public:
  // More arguments than this refuse the call (the late-bound call's argument slots).
  static constexpr size_t kMaxArguments = 32;

  HostFunctionHost(HostWorkbookReader& reader, IDispatch* application) : reader_(reader), application_(application) {}
  ~HostFunctionHost() override;
  HostFunctionHost(const HostFunctionHost&) = delete;
  HostFunctionHost& operator=(const HostFunctionHost&) = delete;
  // A new Application forgets what the old one told.
  void SetApplication(IDispatch* application) {
    if (functions_) functions_->Release();
    functions_ = nullptr;
    ids_.clear();
    application_ = application;
  }

  bool VbaProjectAccessible() override { return reader_.VbaModulesReadable(); }
  bool ReadFormulas(const CellRange& range, std::vector<std::wstring>& texts) override;
  // The function's value: a number, text or Boolean; an error value of the function, or a call
  // that fails, answers false.
  bool CallWorksheetFunction(std::wstring_view name, std::span<const SheetArgument> arguments,
                             TypedValue& result) override;
  bool KnowsSheetFunction(std::wstring_view name) override;
  bool EvaluateSheetFunction(std::wstring_view name, int32_t count, const TypedValue* const* arguments,
                             TypedValue& result) override;
  // The longest formula the spreadsheet takes.
  static constexpr size_t kMaxFormulaLength = 8192;

 private:
  // The DISPID of a WorksheetFunction member, DISPID_UNKNOWN for a name the spreadsheet lacks.
  DISPID FunctionId(std::wstring_view name);

  HostWorkbookReader& reader_;
  IDispatch* application_;
  IDispatch* functions_ = nullptr;  // the WorksheetFunction object, held once asked for
  std::unordered_map<std::wstring, DISPID> ids_;
};

}  // namespace interp
