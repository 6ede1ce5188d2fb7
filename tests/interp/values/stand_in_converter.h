// A text converter for the value layer's tests that follows the stand-in spreadsheet's rules: a
// number as the spreadsheet reads it (with the settings' decimal and thousands characters), else
// the date or time the spreadsheet's own operators read from the text, computed by the stand-in
// in process. Sheets can be marked as evaluated with transition formula evaluation.
#pragma once
#include <set>
#include <utility>

#include "interp/values/interpreter_context.h"
#include "sheet/workbook.h"

namespace interp_test {

class StandInConverter : public interp::TextConverter {
 public:
  StandInConverter();
  bool CoerceText(int32_t mode, std::wstring_view text, interp::TypedValue& out, const interp::CellRef* cell) override;
  bool IsTransitionEvalSheet(uint8_t book, uint8_t sheet) override;

  void MarkTransitionSheet(uint8_t book, uint8_t sheet) { transition_.insert({book, sheet}); }
  wchar_t decimal = L'.';
  wchar_t thousands = L',';

 private:
  bool DateOf(std::wstring_view text, double& serial);

  sheet::Application app_;
  sheet::Sheet* scratch_ = nullptr;
  std::set<std::pair<uint8_t, uint8_t>> transition_;
};

}  // namespace interp_test
