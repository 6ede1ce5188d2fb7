// Test modules report their attach and detach calls to the test program through an export that
// only the program's own module offers (found with GetModuleHandle(NULL)).
#pragma once

#include <windows.h>

using TestRecorder = void (*)(const char* module, DWORD reason);

inline void RecordModuleEvent(const char* module, DWORD reason) {
  auto record = reinterpret_cast<TestRecorder>(GetProcAddress(GetModuleHandleW(nullptr), "TestRecordModuleEvent"));
  if (record) record(module, reason);
}
