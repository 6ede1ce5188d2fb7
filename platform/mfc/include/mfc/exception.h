// The class library's exceptions. As in MFC they are thrown by pointer and caught as
// `catch (CException* e) { ...; e->Delete(); }`: the simple exceptions (memory, invalid
// argument, not supported, user) are one static object per module that Delete leaves alone;
// exceptions that carry data (COleException) are allocated for the throw and freed by Delete.
#pragma once

#include "mfc/object.h"
#include "ole/errors.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}

  // Frees the exception when it was allocated for the throw; a no-op for the static ones.
  void Delete();
  // Copies the message (truncated to nMaxError - 1 characters) and answers TRUE when there is one;
  // otherwise writes an empty text and answers FALSE. The help context is always 0.
  virtual BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
  // Shows the message (or string nMessageID, or a generic text) with AfxMessageBox; returns its answer.
  virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

  BOOL m_bAutoDelete;
};

// An exception whose message is fixed by its class.
class CSimpleException : public CException {
  DECLARE_DYNAMIC(CSimpleException)
 public:
  explicit CSimpleException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

 protected:
  virtual LPCWSTR MessageText() const { return nullptr; }
};

class CMemoryException : public CSimpleException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  explicit CMemoryException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}

 protected:
  LPCWSTR MessageText() const override;
};

class CNotSupportedException : public CSimpleException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  explicit CNotSupportedException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}

 protected:
  LPCWSTR MessageText() const override;
};

class CInvalidArgException : public CSimpleException {
  DECLARE_DYNAMIC(CInvalidArgException)
 public:
  explicit CInvalidArgException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}

 protected:
  LPCWSTR MessageText() const override;
};

// Thrown after the user has already been told: catch sites stop quietly.
class CUserException : public CSimpleException {
  DECLARE_DYNAMIC(CUserException)
 public:
  explicit CUserException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
};

// A failed COM call: the HRESULT travels in m_sc; the message is the system's text for it.
class COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  explicit COleException(SCODE sc = E_UNEXPECTED, BOOL bAutoDelete = TRUE) : CException(bAutoDelete), m_sc(sc) {}
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
  // The HRESULT that stands for any exception of the class library (E_UNEXPECTED for unknown ones).
  static SCODE Process(const CException* pAnyException);

  SCODE m_sc;
};

[[noreturn]] void AFXAPI AfxThrowMemoryException();
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] void AFXAPI AfxThrowInvalidArgException();
[[noreturn]] void AFXAPI AfxThrowUserException();
[[noreturn]] void AFXAPI AfxThrowOleException(SCODE sc);
