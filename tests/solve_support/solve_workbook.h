// The spreadsheet of the solve core's tests: a stand-in Application offered on the C API's host
// road and through its object model, the engine harness attached to it, the macro context open,
// and helpers to write cells, formulas and hidden names.
#pragma once

#include <memory>
#include <string>

#include "sheet/capi/dispatcher.h"
#include "sheet/object_model.h"
#include "sheet/workbook.h"
#include "solve_support/engine_harness.h"

namespace solvetest {

class SolveWorkbook {
 public:
  // The harness loads the module given (default: the solve core's test module).
  explicit SolveWorkbook(const wchar_t* modulePath = AMBREL_SOLVE_TEST_MODULE);
  ~SolveWorkbook();

  sheet::Application& app() { return app_; }
  sheet::Workbook& book() { return *book_; }
  sheet::Sheet& sheet() { return *sheet_; }
  solvesupport::EngineHarness& engine() { return *harness_; }
  sheet::ObjectModel& objects() { return *objects_; }

  void Number(const wchar_t* cell, double value);
  void Formula(const wchar_t* cell, const wchar_t* formula);
  // One array formula over a range ("F3:F4").
  void ArrayFormula(const wchar_t* range, const wchar_t* formula);
  // Clears a cell or an area ("F5:F6"); an array is cleared whole, as the spreadsheet allows.
  void Clear(const wchar_t* cells);
  double Value(const wchar_t* cell);
  bool IsBlank(const wchar_t* cell);
  std::wstring Text(const wchar_t* cell);
  // A hidden name on the model sheet, refers-to as typed ("=Model!$B$2", "=3").
  void Name(const std::wstring& name, const std::wstring& refersTo);
  void Unname(const std::wstring& name);
  std::wstring RefersTo(const std::wstring& name);
  sheet::Sheet& AddSheet(const wchar_t* name);
  void Activate(sheet::Sheet& s);

 private:
  sheet::Application app_;
  sheet::Workbook* book_ = nullptr;
  sheet::Sheet* sheet_ = nullptr;
  std::unique_ptr<sheet::ObjectModel> objects_;
  std::unique_ptr<sheet::capi::MacroContextScope> macro_;
  std::unique_ptr<solvesupport::EngineHarness> harness_;
};

}  // namespace solvetest
