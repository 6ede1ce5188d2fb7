// Drawing objects, device contexts and image lists over the platform's drawing calls.
#include <deque>
#include <memory>

#include "afxwin.h"

// Wraps GDI handles in objects that track who must free them. A CGdiObject deletes its old handle
// when a new one is attached, while a CDC deletes its context only when m_owned is set, as
// CreateCompatibleDC does. Window and paint contexts go back through their own release calls
// instead. FromHandle and SelectObject return wrappers kept in per-thread queues, so callers must
// neither delete nor store them. CImageList records sizes, a count and a bitmap id, not pixels.
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  return ::DeleteObject(object);
}

// Takes over the handle and deletes the one held before; a null handle is refused and leaves the
// old object in place.
BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object) return FALSE;
  DeleteObject();
  m_hObject = object;
  return TRUE;
}

// Gives the handle up without deleting it, so freeing it becomes the caller's job.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  return object;
}

BOOL CBitmap::LoadBitmap(UINT id) { return Attach(reinterpret_cast<HGDIOBJ>(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)))); }
BOOL CBitmap::LoadBitmap(LPCWSTR name) { return Attach(reinterpret_cast<HGDIOBJ>(::LoadBitmapW(AfxGetResourceHandle(), name))); }

CDC::~CDC() {
  if (m_owned && m_hDC) ::DeleteDC(m_hDC);
}

// Refuses when a context is already held, which would otherwise be lost. A null dc asks for a
// memory context that matches the screen.
BOOL CDC::CreateCompatibleDC(CDC* dc) {
  if (m_hDC) return FALSE;
  m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
  m_owned = m_hDC != nullptr;
  return m_owned ? TRUE : FALSE;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // A context that is not owned is only forgotten, and that counts as success.
  BOOL ok = m_owned ? ::DeleteDC(m_hDC) : TRUE;
  m_hDC = nullptr;
  m_owned = false;
  return ok;
}

BOOL CDC::Attach(HDC dc) {
  if (!dc || m_hDC) return FALSE;
  m_hDC = dc;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  m_owned = false;
  return dc;
}

CDC* CDC::FromHandle(HDC dc) {
  // Wrappers for contexts handed to message handlers; they live as long as a handler needs them.
  static thread_local std::deque<std::unique_ptr<CDC>> temporaries;
  if (!dc) return nullptr;
  for (auto& t : temporaries)
    if (t->m_hDC == dc) return t.get();
  temporaries.push_back(std::make_unique<CDC>());
  temporaries.back()->m_hDC = dc;
  // The 33rd wrapper pushes out the oldest, and pointers to that one end here.
  if (temporaries.size() > 32) temporaries.pop_front();
  return temporaries.back().get();
}

namespace {
// A wrapper that does not own the object it names.
struct TemporaryGdiObject : CGdiObject {
  // Runs before the base destructor, which then finds no handle to delete.
  ~TemporaryGdiObject() override { m_hObject = nullptr; }
};
}  // namespace

CGdiObject* CDC::SelectObject(CGdiObject* object) {
  // The previous object comes back as a temporary wrapper, valid while handlers need it.
  static thread_local std::deque<std::unique_ptr<TemporaryGdiObject>> previous;
  if (!object) return nullptr;
  HGDIOBJ old = ::SelectObject(m_hDC, object->m_hObject);
  if (!old) return nullptr;
  previous.push_back(std::make_unique<TemporaryGdiObject>());
  previous.back()->m_hObject = old;
  CGdiObject* result = previous.back().get();
  if (previous.size() > 32) previous.pop_front();
  return result;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF colour) {
  CBrush brush(colour);
  ::FillRect(m_hDC, rect, brush);
}

CSize CDC::GetTextExtent(const CString& text) const {
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(m_hDC, text, text.GetLength(), &size);
  return size;
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::GetDC(m_hWnd); }
CClientDC::~CClientDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
  // The base destructor runs next and must not see a context that ReleaseDC has taken back.
  m_hDC = nullptr;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }
CPaintDC::~CPaintDC() {
  if (m_hDC) ::EndPaint(m_hWnd, &m_ps);
  m_hDC = nullptr;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF /*mask*/) {
  CBitmap bitmap;
  if (cx <= 0 || grow < 0 || !bitmap.LoadBitmap(bitmapId)) return FALSE;
  BITMAP info{};
  bitmap.GetBitmap(&info);
  m_cx = cx;
  m_cy = info.bmHeight;
  // Counts whole images only: a bitmap 70 pixels wide with cx 16 gives 4.
  m_count = info.bmWidth / cx;
  m_bitmapId = bitmapId;
  m_created = true;
  return TRUE;
}

BOOL CImageList::Create(int cx, int cy, UINT /*flags*/, int /*initial*/, int /*grow*/) {
  if (cx <= 0 || cy <= 0) return FALSE;
  m_cx = cx;
  m_cy = cy;
  m_count = 0;
  m_created = true;
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  bool was = m_created;
  m_created = false;
  m_count = 0;
  return was ? TRUE : FALSE;
}

// Returns the index of the first new image, or -1. With 4 images of width 16, a bitmap 32 pixels
// wide returns 4 and raises the count to 6.
int CImageList::Add(CBitmap* bitmap, COLORREF /*mask*/) {
  if (!m_created || !bitmap) return -1;
  BITMAP info{};
  if (!bitmap->GetBitmap(&info) || m_cx <= 0) return -1;
  int first = m_count;
  m_count += info.bmWidth / m_cx;
  return first;
}
