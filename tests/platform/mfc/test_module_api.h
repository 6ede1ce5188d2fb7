// What the class-library test modules export, shared by the modules and the tests that load them.
#pragma once

#include "windows.h"

struct TestAppState {
  const void* app;    // AfxGetApp() inside the module
  const void* self;   // the module's own application object
  HINSTANCE instance;  // AfxGetInstanceHandle()
  HINSTANCE resource;  // AfxGetResourceHandle()
  HINSTANCE appInstance;  // the application object's m_hInstance
  wchar_t appName[64];
  wchar_t registryKey[64];
  wchar_t profileName[64];
  wchar_t exeName[64];
};

using TestApp_GetStateProc = void (*)(TestAppState* state);
// String `id` of the module's own string table through CString::LoadString; -1 when missing.
using TestApp_LoadStringProc = int (*)(UINT id, wchar_t* buffer, int size);
// CString::Format with the module's string 2 as the format, "%d" 7 and "%s" "seven".
using TestApp_FormatResourceProc = int (*)(wchar_t* buffer, int size);
using TestApp_WriteSettingProc = BOOL (*)(const wchar_t* section, const wchar_t* entry, const wchar_t* value);
using TestApp_ReadSettingProc = int (*)(const wchar_t* section, const wchar_t* entry, wchar_t* buffer, int size);
using TestApp_MessageBoxProc = int (*)(const wchar_t* text);
