// A scripted C API for the bridge's tests: a dispatcher that records every call reaching the
// spreadsheet's side and answers through a handler, offered through the real entry roads of the
// stand-in (host MdCallBack12, XLCall32's Excel12v, or Excel4v only).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sheet/capi/dispatcher.h>
#include <sheet/capi/entry_roads.h>

namespace testsupport {

struct CApiCall {
  int xlfn;
  std::vector<DWORD> argTypes;
  std::vector<std::wstring> argTexts;  // the texts of Str arguments ("" for others)
  std::vector<double> argNumbers;      // the numbers of Num arguments (0 for others)
};

class RecordingCApi : public sheet::capi::Dispatcher {
 public:
  // Answers a call: writes `result` (with the builders of sheet/capi/records.h) and returns the code.
  using Handler = std::function<int(int xlfn, std::span<XLOPER12* const> args, XLOPER12* result)>;

  int Call12(int xlfn, int count, XLOPER12* const* args, XLOPER12* result) override;

  Handler handler;
  std::vector<CApiCall> calls;
};

// Installs the road and the dispatcher for one test and removes both afterwards; the bridge's
// cached entries are reset on both ends so each test finds its own road.
class CApiRoadScope {
 public:
  CApiRoadScope(sheet::capi::EntryRoad road, RecordingCApi* dispatcher);
  ~CApiRoadScope();
  CApiRoadScope(const CApiRoadScope&) = delete;
  CApiRoadScope& operator=(const CApiRoadScope&) = delete;

 private:
  sheet::capi::Dispatcher* previous_;
};

std::wstring ProgramPath();

}  // namespace testsupport
