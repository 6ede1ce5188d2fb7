// The class the test server module offers: a counter with one method, created through the registry.
#pragma once

#include "ole2.h"

inline constexpr CLSID CLSID_TestCounter{0x6A1C0D3E, 0x2B4F, 0x4C11, {0x9A, 0x10, 0x5E, 0x33, 0x71, 0x20, 0xAB, 0x01}};
inline constexpr IID IID_ITestCounter{0x6A1C0D3E, 0x2B4F, 0x4C11, {0x9A, 0x10, 0x5E, 0x33, 0x71, 0x20, 0xAB, 0x02}};

struct ITestCounter : IUnknown {
  STDMETHOD(Next)(LONG* value) PURE;  // 1, 2, 3, ...

 protected:
  ~ITestCounter() = default;
};
OLE_INTERFACE_IID(ITestCounter, IID_ITestCounter);
