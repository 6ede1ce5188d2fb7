// The exception classes, their message texts and the AfxThrow functions. The simple exceptions
// are thrown as one static object each (per module), so a catch site that forgets Delete leaks
// nothing; COleException is allocated for each throw and freed by Delete.
#include "mfc/exception.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string_view>

#include "mfc/app.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(COleException, CException)

namespace {

// The texts the exceptions report.
constexpr LPCWSTR kMemoryText = L"Out of memory.";
constexpr LPCWSTR kNotSupportedText = L"The operation is not supported.";
constexpr LPCWSTR kInvalidArgText = L"An invalid argument was encountered.";
constexpr LPCWSTR kNoMessageText = L"No error message is available.";

BOOL CopyMessage(std::wstring_view text, LPWSTR buffer, UINT size, UINT* helpContext) {
  if (helpContext) *helpContext = 0;
  if (!buffer || size == 0) return FALSE;
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::wmemcpy(buffer, text.data(), n);
  buffer[n] = L'\0';
  return text.empty() ? FALSE : TRUE;
}

// Built on first use, so that a throw from another static initialiser finds them ready.
template <typename E>
E* SimpleException() {
  static E exception(FALSE);
  return &exception;
}

}  // namespace

void CException::Delete() {
  // Thrown by pointer, as the class library does: the exception owns itself until its catcher
  // calls Delete, the one place where such an object is freed.
  if (m_bAutoDelete > 0) delete this;
}

BOOL CException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  return CopyMessage({}, lpszError, nMaxError, pnHelpContext);
}

int CException::ReportError(UINT nType, UINT nMessageID) {
  wchar_t message[512];
  CString text;
  if (GetErrorMessage(message, static_cast<UINT>(std::size(message)))) {
    text = message;
  } else if (nMessageID == 0 || !text.LoadString(nMessageID)) {
    text = kNoMessageText;
  }
  return AfxMessageBox(text, nType);
}

BOOL CSimpleException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  const LPCWSTR text = MessageText();
  return CopyMessage(text ? std::wstring_view(text) : std::wstring_view(), lpszError, nMaxError, pnHelpContext);
}

LPCWSTR CMemoryException::MessageText() const { return kMemoryText; }
LPCWSTR CNotSupportedException::MessageText() const { return kNotSupportedText; }
LPCWSTR CInvalidArgException::MessageText() const { return kInvalidArgText; }

BOOL COleException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  lpszError[0] = L'\0';
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(m_sc), 0, lpszError, nMaxError, nullptr);
  if (n == 0) {
    lpszError[0] = L'\0';
    return FALSE;
  }
  return TRUE;
}

SCODE COleException::Process(const CException* pAnyException) {
  if (!pAnyException) return E_UNEXPECTED;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(COleException))) return static_cast<const COleException*>(pAnyException)->m_sc;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(CMemoryException))) return E_OUTOFMEMORY;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(CNotSupportedException))) return E_NOTIMPL;
  if (pAnyException->IsKindOf(RUNTIME_CLASS(CInvalidArgException))) return E_INVALIDARG;
  return E_UNEXPECTED;
}

void AFXAPI AfxThrowMemoryException() { throw SimpleException<CMemoryException>(); }
void AFXAPI AfxThrowNotSupportedException() { throw SimpleException<CNotSupportedException>(); }
void AFXAPI AfxThrowInvalidArgException() { throw SimpleException<CInvalidArgException>(); }
void AFXAPI AfxThrowUserException() { throw SimpleException<CUserException>(); }

void AFXAPI AfxThrowOleException(SCODE sc) {
  auto exception = std::make_unique<COleException>(sc, TRUE);
  throw exception.release();  // owned by the catcher, which frees it with Delete
}
