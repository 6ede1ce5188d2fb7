// The scripted C API of fake_capi.h.
#include "support/fake_capi.h"

#include <unistd.h>

#include <sheet/capi/records.h>

#include "hostbridge/capi_bridge.h"

namespace testsupport {

// The call is recorded before the handler is looked at, so a call that fails for want of a handler
// still shows in calls. Each argument adds one entry to all three lists, which keeps their indexes
// aligned.
int RecordingCApi::Call12(int xlfn, int count, XLOPER12* const* args, XLOPER12* result) {
  CApiCall call{xlfn, {}, {}, {}};
  for (int i = 0; i < count; ++i) {
    call.argTypes.push_back(args[i]->xltype);
    call.argTexts.push_back(args[i]->xltype == xltypeStr ? std::wstring(sheet::capi::Text(*args[i])) : L"");
    call.argNumbers.push_back(args[i]->xltype == xltypeNum ? args[i]->val.num : 0);
  }
  calls.push_back(call);
  if (!handler) return xlretFailed;
  return handler(xlfn, std::span<XLOPER12* const>(args, static_cast<size_t>(count)), result);
}

std::wstring ProgramPath() {
  // The path is read up to n because readlink adds no terminator. On failure n is -1 and the
  // result is empty.
  char buffer[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::wstring out;
  for (ssize_t i = 0; i < n; ++i) out += static_cast<wchar_t>(static_cast<unsigned char>(buffer[i]));
  return out;
}

CApiRoadScope::CApiRoadScope(sheet::capi::EntryRoad road, RecordingCApi* dispatcher) {
  sheet::capi::InstallEntryRoad(road, ProgramPath());
  previous_ = sheet::capi::InstallDispatcher(dispatcher);
  // The reset comes last, so that the next lookup finds the road just installed.
  Ambrel::CApi::ResetForTesting();
}

CApiRoadScope::~CApiRoadScope() {
  // Putting back the earlier dispatcher, not null, lets an enclosing one resume.
  sheet::capi::InstallDispatcher(previous_);
  sheet::capi::UninstallEntryRoad();
  Ambrel::CApi::ResetForTesting();
}

}  // namespace testsupport
