// The global interface table: a process-wide table of interface pointers held under cookies.
// Created with CoCreateInstance(CLSID_StdGlobalInterfaceTable); one thread here, so no marshalling.
#pragma once

#include "ole/unknwn.h"

inline constexpr CLSID CLSID_StdGlobalInterfaceTable{
    0x00000323, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IGlobalInterfaceTable{
    0x00000146, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IGlobalInterfaceTable : IUnknown {
  STDMETHOD(RegisterInterfaceInGlobal)(IUnknown* object, REFIID riid, DWORD* cookie) PURE;
  STDMETHOD(RevokeInterfaceFromGlobal)(DWORD cookie) PURE;
  STDMETHOD(GetInterfaceFromGlobal)(DWORD cookie, REFIID riid, void** object) PURE;

 protected:
  ~IGlobalInterfaceTable() = default;
};
OLE_INTERFACE_IID(IGlobalInterfaceTable, IID_IGlobalInterfaceTable);
