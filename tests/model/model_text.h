// The in-memory model as text, one line per part with tab-separated fields, so that tests can
// build models, compare them and show the difference:
//   objective REF FORMULACELL PREVIOUSCELL | goal N VALUEOF | mode N
//   var REF COMMENT REPORT FORMULACELL PREVIOUSCELL
//   con REF RELATION RHS COMMENT REPORT FORMULACELL PREVIOUSCELL
//   option NAME VALUE | setting NAME VALUE | modelname NAME
#pragma once

#include <string>

class CMainDlg;

std::wstring ModelText(const CMainDlg& model);
// Replaces the model's entries, objective, goal and mode by those of the text; false for a line it
// does not know.
bool LoadModelText(CMainDlg& model, const std::wstring& text);
