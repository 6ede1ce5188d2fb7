// Test module whose attach entry refuses to load.
#include "recorder.h"

namespace {

BOOL RefuseMain(HINSTANCE, DWORD reason, LPVOID) {
  RecordModuleEvent("refuse", reason);
  return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

extern "C" int RefuseValue() { return 1; }
const WIN32_EXPORT kExports[] = {{1, "RefuseValue", WIN32_PROC(RefuseValue)}};

}  // namespace

WIN32_DECLARE_MODULE_NO_RESOURCES(RefuseMain, kExports)
