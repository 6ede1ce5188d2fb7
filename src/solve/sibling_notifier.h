// The notifier of a sibling risk-analysis product that may live in the same spreadsheet process:
// around a solve it asks the sibling's window to hold its own event handling, and before each
// recalculation it names the cells about to change. Only a window of this very process is used,
// and every message is sent with a time-out so that a hung sibling cannot stall a solve.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "solve/model_structures.h"

struct SolveContext;

inline constexpr UINT kSiblingMessage = 1026;  // WM_USER + 2
inline constexpr UINT kSiblingTimeoutMs = 5000;
inline constexpr const char* kSiblingWindowClass = "Kestova32EventHook10";

// The window when the sibling agreed to codes 0 and 2, else null.
HWND NotifySiblingBegin();
void NotifySiblingEnd(HWND window);

// Held on the stack of every Solve call.
class CKestova {
 public:
  CKestova() : window_(NotifySiblingBegin()) {}
  virtual ~CKestova() { NotifySiblingEnd(window_); }
  CKestova(const CKestova&) = delete;
  CKestova& operator=(const CKestova&) = delete;

  HWND Window() const { return window_; }
  // Message 5 with the area record; the sibling's answer (0: go ahead). A send that fails or times
  // out answers 1, so that nothing is recalculated behind a sibling that did not hear of it.
  LRESULT SendAreaNotice(IDispatch* application, const std::vector<SiblingAreaEntry>& areas) const;

 private:
  HWND window_;
};

// The area record of message 5 (packed as the sibling reads it).
#pragma pack(push, 1)
struct SiblingAreaRecord {
  uint16_t size;
  IDispatch* application;
  int32_t zero;
  int32_t flag;
  const SiblingAreaEntry* entries;
  int32_t count;
};
#pragma pack(pop)

// One entry per area of the given cells (the variable area), with the worksheet object of its sheet.
bool BuildSiblingAreas(SolveContext& context, const std::vector<SheetAreas>& sheets);
// Releases the worksheet objects the list holds and empties it.
void ClearSiblingAreas(SolveContext& context);
