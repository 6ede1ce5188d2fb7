// The one exception of every failed call into the spreadsheet's object model: the HRESULT and,
// when the server gave them, its description, source and help reference.
#pragma once

#include <afx.h>
#include <ole2.h>

namespace Excel {

class CComException {
 public:
  explicit CComException(HRESULT code);
  CComException(HRESULT code, const wchar_t* description, const wchar_t* source, const wchar_t* helpFile,
                DWORD helpContext);
  CComException(const CComException& other) = default;
  CComException& operator=(const CComException& other) = default;
  virtual ~CComException() = default;

  // The server's description when it gave one, else the platform's text for the code.
  const wchar_t* GetErrorMessage();

  HRESULT code;
  CString description;
  CString source;
  CString helpFile;
  DWORD helpContext;
  wchar_t message[1024];
};

}  // namespace Excel
