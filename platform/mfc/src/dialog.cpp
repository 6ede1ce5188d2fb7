// CDialog: templates, modeless creation, the modal loop and the default OK and Cancel.
#include "afxwin.h"
#include "win32/testing.h"

// Creates dialogs from a resource or a template held in memory and runs them modeless or modal.
// Both ways pass the object's address to the dialog manager, which hands it to AfxDlgProc with
// WM_INITDIALOG; there the window is attached and OnInitDialog fills the controls. DoModal then
// pumps messages until EndDialog clears m_continueModal, and returns the stored result.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

// The dialog manager calls this procedure for the dialog's messages after the library's own
// procedure; it attaches the object when the dialog is being initialised.
INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT message, WPARAM /*wParam*/, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* dialog = reinterpret_cast<CDialog*>(lParam);
  // TRUE lets the dialog manager set the default focus.
  if (!dialog) return TRUE;
  if (CWnd::FromHandlePermanent(hwnd) != dialog && !dialog->SubclassWindow(hwnd)) return TRUE;
  try {
    return dialog->OnInitDialog();
  } catch (CException* e) {
    // The exception is freed here and does not travel through the dialog manager's frames; the
    // dialog stays open.
    e->Delete();
    return TRUE;
  }
}

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEW(templateId)), m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {
  // A small integer packed into the pointer is a resource number, not a string, and is recorded as
  // such.
  if (templateName && IS_INTRESOURCE(templateName))
    m_nIDTemplate = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(templateName));
}

CDialog::~CDialog() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEW templateText, CWnd* parent) {
  if (!templateText) return FALSE;
  m_indirectTemplate = templateText;
  m_lpszTemplateName = nullptr;
  if (parent) m_pParentWnd = parent;
  return TRUE;
}

bool CDialog::LoadTemplate(std::wstring& text) const {
  // A template in memory takes precedence over a resource name.
  if (!m_indirectTemplate.empty()) {
    text = m_indirectTemplate;
    return true;
  }
  if (!m_lpszTemplateName) return false;
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC found = ::FindResourceW(module, m_lpszTemplateName, RT_DIALOG);
  if (!found) return false;
  const auto* data = static_cast<const wchar_t*>(::LockResource(::LoadResource(module, found)));
  if (!data) return false;
  // The resource size is in bytes, so it is divided to get a character count.
  text.assign(data, ::SizeofResource(module, found) / sizeof(wchar_t));
  return true;
}

BOOL CDialog::CreateFromTemplate(const std::wstring& text, HWND parent) {
  HWND hwnd = ::CreateDialogIndirectParamW(AfxGetResourceHandle(), text.c_str(), parent, AfxDlgProc,
                                           reinterpret_cast<LPARAM>(this));
  if (!hwnd) {
    // Creation can fail after the window was attached, so the object drops the handle.
    if (m_hWnd) Detach();
    return FALSE;
  }
  if (FromHandlePermanent(hwnd) != this) SubclassWindow(hwnd);
  return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_lpszTemplateName = MAKEINTRESOURCEW(templateId);
  m_nIDTemplate = templateId;
  if (parent) m_pParentWnd = parent;
  std::wstring text;
  if (!LoadTemplate(text)) return FALSE;
  return CreateFromTemplate(text, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW templateText, CWnd* parent) {
  if (!InitModalIndirect(templateText, parent)) return FALSE;
  return CreateFromTemplate(m_indirectTemplate, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
}

INT_PTR CDialog::DoModal() {
  std::wstring text;
  // A dialog that already has a window cannot be run modally; the answer is -1, as for a missing
  // template.
  if (m_hWnd || !LoadTemplate(text)) return -1;
  // The owner: the top-level window of the parent given, else of the active window.
  HWND owner = m_pParentWnd && m_pParentWnd->m_hWnd ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
  if (owner) owner = ::GetAncestor(owner, GA_ROOT);
  bool enableOwner = false;
  // Only an owner disabled here is enabled again below. One that was already disabled, say by
  // another modal dialog, stays so.
  if (owner && ::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, FALSE);
    enableOwner = true;
  }
  m_nModalResult = -1;
  if (CreateFromTemplate(text, owner)) {
    m_continueModal = true;
    RunModalLoop();
    if (m_hWnd) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The owner is enabled and activated before the dialog is destroyed; a disabled owner could not
  // take the activation, and it would pass to some other window.
  if (enableOwner && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  if (owner && ::IsWindow(owner) && (!m_hWnd || ::GetActiveWindow() == m_hWnd)) ::SetActiveWindow(owner);
  if (m_hWnd) DestroyWindow();
  return m_nModalResult;
}

void CDialog::RunModalLoop() {
  // Kept locally because a dispatched message may destroy the window and clear m_hWnd.
  HWND self = m_hWnd;
  if (m_continueModal && self) ::ShowWindow(self, SW_SHOWNORMAL);
  while (m_continueModal && ::IsWindow(self)) {
    INT_PTR endedWith = 0;
    if (win32::DialogEnded(self, &endedWith)) {
      // Ended from outside the object (the platform's EndDialog, say by a driver cancelling).
      m_nModalResult = endedWith;
      break;
    }
    MSG msg;
    if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The quit message is posted again so that the outer message loop also sees it; this dialog
      // ends as cancelled.
      if (msg.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        if (m_continueModal) EndDialog(IDCANCEL);
        break;
      }
      if (!AfxPreTranslateMessage(&msg, self)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
      continue;
    }
    // Nothing could ever end the dialog otherwise: it ends as if cancelled.
    if (!win32::WaitForInput() && m_continueModal) EndDialog(IDCANCEL);
  }
  m_continueModal = false;
}

void CDialog::EndDialog(int result) {
  // Stored first, since DoModal returns this member after the loop has stopped.
  m_nModalResult = result;
  if (m_continueModal) m_continueModal = false;
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed validation leaves the dialog open.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd || !msg) return FALSE;
  bool input = (msg->message >= WM_KEYDOWN && msg->message <= 0x0109) ||
               (msg->message >= WM_MOUSEMOVE && msg->message <= WM_RBUTTONDBLCLK);
  if (!input) return FALSE;
  // IsDialogMessageW handles keys such as Tab, Enter and Escape and dispatches the message itself,
  // so after TRUE the caller must not dispatch it again.
  return ::IsDialogMessageW(m_hWnd, msg);
}

void CDialog::NextDlgCtrl() const {
  HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE);
  if (next) const_cast<CDialog*>(this)->GotoDlgCtrl(FromHandle(next));
}

void CDialog::PrevDlgCtrl() const {
  HWND previous = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE);
  if (previous) const_cast<CDialog*>(this)->GotoDlgCtrl(FromHandle(previous));
}

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (!control || !control->m_hWnd) return;
  ::SetFocus(control->m_hWnd);
  // Controls that support selection, such as edit controls, get their whole text selected, as when
  // the user tabs into them.
  if (::SendMessageW(control->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    ::SendMessageW(control->m_hWnd, EM_SETSEL, 0, -1);
}
