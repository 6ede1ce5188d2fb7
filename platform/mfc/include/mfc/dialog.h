// CDialog (modal and modeless), data exchange (CDataExchange, DDX_ and DDV_ helpers).
//
// DoModal creates the dialog from its template, disables its owner, runs a modal loop until
// EndDialog and enables the owner again; modal loops nest, each ending on its own dialog's
// EndDialog. A loop with nothing queued asks the platform's input hook for the user's next action
// (win32::SetInputHook), then waits for timers; when nothing could ever arrive it ends the dialog
// with IDCANCEL.
//
// Data exchange runs DoDataExchange in one direction. A helper that fails (a text that is not a
// number, a value out of range) shows its message, puts the focus on the control and stops the
// exchange: UpdateData answers FALSE. A dialog object without a window exchanges nothing: the
// helpers do nothing when the dialog has no window, and UpdateData answers TRUE.
#pragma once

#include "mfc/window.h"

class CDialog;

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  int m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;
  // The control's handle, remembered as the one a failure puts the focus on; throws
  // CNotSupportedException when the dialog has no such control.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Puts the focus on the last prepared control (selecting an edit's text) and stops the exchange.
  [[noreturn]] void Fail();
  // False when the dialog has no window: the helpers then leave everything as it is.
  bool HasWindow() const { return m_pDlgWnd && m_pDlgWnd->m_hWnd; }
};

void AFXAPI DDX_Control(CDataExchange* dx, int id, CWnd& control);
void AFXAPI DDX_Text(CDataExchange* dx, int id, CString& value);
void AFXAPI DDX_Text(CDataExchange* dx, int id, int& value);
void AFXAPI DDX_Text(CDataExchange* dx, int id, UINT& value);
void AFXAPI DDX_Text(CDataExchange* dx, int id, long& value);
void AFXAPI DDX_Text(CDataExchange* dx, int id, double& value);
void AFXAPI DDX_Text(CDataExchange* dx, int id, float& value);
void AFXAPI DDX_Check(CDataExchange* dx, int id, int& value);
void AFXAPI DDX_Radio(CDataExchange* dx, int id, int& value);
void AFXAPI DDX_CBString(CDataExchange* dx, int id, CString& value);
void AFXAPI DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
void AFXAPI DDX_CBIndex(CDataExchange* dx, int id, int& index);
void AFXAPI DDX_LBString(CDataExchange* dx, int id, CString& value);
void AFXAPI DDX_LBIndex(CDataExchange* dx, int id, int& index);
void AFXAPI DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void AFXAPI DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
void AFXAPI DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue);
void AFXAPI DDV_MinMaxDouble(CDataExchange* dx, double const& value, double minValue, double maxValue);
void AFXAPI DDV_MinMaxFloat(CDataExchange* dx, float const& value, float minValue, float maxValue);
void AFXAPI DDV_MaxChars(CDataExchange* dx, CString const& value, int maxChars);

// Numbers as data exchange writes and reads them, with AfxGetDecimalSeparator: the shortest text
// that reads back as the same double; reading takes the whole text (blanks around it allowed).
CString AFXAPI AfxFormatDouble(double value);
bool AFXAPI AfxParseDouble(const CString& text, double* value);
bool AFXAPI AfxParseInt(const CString& text, long long* value);

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCWSTR templateName, CWnd* parent = nullptr);
  ~CDialog() override;

  // A template given as its text (the resource is not looked up).
  BOOL InitModalIndirect(LPCDLGTEMPLATEW templateText, CWnd* parent = nullptr);
  virtual INT_PTR DoModal();
  // Modeless: the window is created (visible when its template says VISIBLE).
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL CreateIndirect(LPCDLGTEMPLATEW templateText, CWnd* parent = nullptr);
  void EndDialog(int result);
  // True while this dialog's modal loop runs.
  bool IsModalLoopRunning() const { return m_continueModal; }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* msg) override;

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);
  void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }
  DWORD GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }

  UINT m_nIDHelp = 0;
  LPCWSTR m_lpszTemplateName = nullptr;
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;
  INT_PTR m_nModalResult = -1;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;
  // The template text: the indirect one, else the RT_DIALOG resource of the resource module.
  bool LoadTemplate(std::wstring& text) const;
  BOOL CreateFromTemplate(const std::wstring& text, HWND parent);
  void RunModalLoop();

 private:
  std::wstring m_indirectTemplate;
  bool m_continueModal = false;
  friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
};

INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
