// Tab pages: CTabSheet is a tab control that creates its CTabPage child dialogs when it is bound to
// its control, shows the current tab's page in its display area and hides the others.
#pragma once

#include "afxtempl.h"
#include "afxwin.h"

class CTabPage : public CDialog {
 public:
  explicit CTabPage(UINT templateId);
  ~CTabPage() override;

  // Creates the page window inside the tab control, takes its caption as the tab's title and
  // removes the caption style. FALSE when the page cannot be created.
  BOOL CreatePage(CTabCtrl* tab);
  const CString& GetTitle() const { return m_title; }
  UINT GetTemplateId() const { return m_templateId; }
  // The colour of the tab control under the current tab, sampled once (black is sampled again).
  COLORREF GetBackgroundColor();
  // The first ancestor that is a popup window: the dialog holding the tab control.
  CWnd* GetPopupAncestor() const;

 protected:
  // Enter and Escape in a page close nothing.
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
  DECLARE_MESSAGE_MAP()

 private:
  UINT m_templateId;
  CString m_title;
  COLORREF m_background = 0;
  CBrush m_brush;
};

class CTabSheet : public CTabCtrl {
 public:
  // The pages in tab order; the sheet does not own them. Filled before the control is bound.
  CArray<CTabPage*, CTabPage*> m_pages;
  void AddPage(CTabPage* page) { m_pages.Add(page); }

  void SetActivePage(int index);
  // Runs every page's data exchange, from the last page to the first, even after a failure.
  // TRUE when every page passed; otherwise the first failing page (in tab order) is shown and
  // FALSE is returned, so that the caller can keep the dialog open on it.
  BOOL UpdateAllPages(BOOL save);
  CTabPage* GetActivePage() const;

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnSelChanging(NMHDR* header, LRESULT* result);
  afx_msg void OnSelChange(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowPage(int index);
};
