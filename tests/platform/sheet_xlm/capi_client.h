// The tests' add-in side: finds the C API entry as an add-in does (the program's MdCallBack12,
// else Excel12v of "XLCall32.dll"), calls it with records and releases results with xlFree; and
// a fixture with one workbook whose Application offers the C API.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/capi/host.h"
#include "sheet/capi/records.h"
#include "sheet/workbook.h"
#include "xlcall.h"

namespace xlmtest {

// A result of one call: the return code and the record, released through xlFree when it goes.
struct Answer {
  int code = xlretFailed;
  XLOPER12 record{};
  Answer() = default;
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  Answer(Answer&& other) noexcept;
  ~Answer();
  DWORD type() const { return record.xltype; }
  double num() const { return record.val.num; }
  std::wstring text() const { return std::wstring(sheet::capi::Text(record)); }
};

// Argument records that own their payloads (host-built, released on destruction).
class Args {
 public:
  Args& num(double n);
  Args& str(std::wstring_view s);
  Args& boolean(bool b);
  Args& missing();
  Args& ref(IDSHEET sheet, int row1, int col1, int row2, int col2);  // 0-based, inclusive
  Args& sref(int row1, int col1, int row2, int col2);
  Args& record(XLOPER12 hostBuilt);
  std::vector<XLOPER12*> pointers();

 private:
  std::vector<sheet::capi::Record12> records_;
};

Answer Excel(int xlfn, Args& args);
Answer Excel(int xlfn);

std::wstring ProgramPath();

// One application with a workbook "Book1" of two sheets, offering the C API on the host road
// (the program's exports include ExecuteMacroForTest, which runs macro text).
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Offer(sheet::capi::EntryRoad road);
  IDSHEET Id(const sheet::Sheet& s) const { return sheet::capi::SheetIdOf(s); }

  sheet::Application app;
  sheet::Workbook* book = nullptr;
  sheet::Sheet* sheet1 = nullptr;
  sheet::Sheet* sheet2 = nullptr;
};

}  // namespace xlmtest
