// Drawing objects and device contexts over the platform's recording drawing layer: CGdiObject with
// CPen, CBrush, CFont and CBitmap; CDC with CClientDC, CWindowDC and CPaintDC; CImageList.
#pragma once

#include "mfc/base.h"
#include "mfc/geometry.h"
#include "mfc/object.h"
#include "mfc/string.h"

class CWnd;

class CGdiObject : public CObject {
 public:
  CGdiObject() = default;
  ~CGdiObject() override { DeleteObject(); }
  BOOL DeleteObject();
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  HGDIOBJ m_hObject = nullptr;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
  BOOL CreatePen(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
  BOOL CreateSolidBrush(COLORREF colour) { return Attach(reinterpret_cast<HGDIOBJ>(::CreateSolidBrush(colour))); }
  operator HBRUSH() const { return reinterpret_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTW* font) { return Attach(reinterpret_cast<HGDIOBJ>(::CreateFontIndirectW(font))); }
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCWSTR face) {
    return Attach(reinterpret_cast<HGDIOBJ>(::CreateFontW(height, width, escapement, orientation, weight, italic, underline,
                                                          strikeOut, charSet, outPrecision, clipPrecision, quality,
                                                          pitchAndFamily, face)));
  }
  int GetLogFont(LOGFONTW* font) { return ::GetObjectW(m_hObject, sizeof(LOGFONTW), font); }
  operator HFONT() const { return reinterpret_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
 public:
  // From the resource module (AfxGetResourceHandle).
  BOOL LoadBitmap(UINT id);
  BOOL LoadBitmap(LPCWSTR name);
  int GetBitmap(BITMAP* bitmap) { return ::GetObjectW(m_hObject, sizeof(BITMAP), bitmap); }
  operator HBITMAP() const { return reinterpret_cast<HBITMAP>(m_hObject); }
};

class CDC : public CObject {
 public:
  CDC() = default;
  ~CDC() override;
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  BOOL Attach(HDC dc);
  HDC Detach();
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  static CDC* FromHandle(HDC dc);  // a temporary wrapper, valid until the next call for another handle

  CGdiObject* SelectObject(CGdiObject* object);
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  CFont* SelectObject(CFont* font) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font))); }
  CBrush* SelectObject(CBrush* brush) { return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush))); }
  CPen* SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
  CBitmap* SelectObject(CBitmap* bitmap) { return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bitmap))); }
  HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, ::GetStockObject(index)); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
  void FillSolidRect(LPCRECT rect, COLORREF colour);
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
  BOOL TextOut(int x, int y, const CString& text) { return ::TextOutW(m_hDC, x, y, text, text.GetLength()); }
  int DrawText(const CString& text, LPRECT rect, UINT format) { return ::DrawTextW(m_hDC, text, text.GetLength(), rect, format); }
  CSize GetTextExtent(const CString& text) const;
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF GetPixel(POINT p) const { return ::GetPixel(m_hDC, p.x, p.y); }
  BOOL BitBlt(int x, int y, int w, int h, CDC* source, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, source ? source->m_hDC : nullptr, sx, sy, rop);
  }

  HDC m_hDC = nullptr;

 protected:
  bool m_owned = false;  // a memory context this object created
};


class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;
 protected:
  HWND m_hWnd;
};
class CWindowDC : public CClientDC {
 public:
  explicit CWindowDC(CWnd* wnd) : CClientDC(wnd) {}
};
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};
 protected:
  HWND m_hWnd;
};

// Images of one size cut from a bitmap resource; headless, it keeps the bitmap and the count.
class CImageList : public CObject {
 public:
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  int GetImageCount() const { return m_count; }
  BOOL DeleteImageList();
  int Add(CBitmap* bitmap, COLORREF mask);
  HANDLE GetSafeHandle() const { return m_created ? const_cast<CImageList*>(this) : nullptr; }
  int m_cx = 0, m_cy = 0;

 private:
  bool m_created = false;
  int m_count = 0;
  UINT m_bitmapId = 0;
};
