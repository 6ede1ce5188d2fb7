// The in-memory model as text (model_text.h).
#include "model_text.h"

#include <sstream>
#include <vector>

#include "model/main_dlg.h"

namespace {

std::wstring W(const CString& s) { return std::wstring(s.View()); }

// Every tab ends a field, so empty fields are kept and even a text without a tab gives one field;
// f[0] therefore exists for each line. "var\t\tx" gives "var", "" and "x".
std::vector<std::wstring> Fields(const std::wstring& line) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find(L'\t', start);
    out.push_back(line.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
    if (tab == std::wstring::npos) break;
    start = tab + 1;
  }
  return out;
}

// A line may stop early: a field past its end reads as empty text here and as the fallback in N. A
// field that is there must begin with a number for N, because std::stoi throws otherwise.
CString F(const std::vector<std::wstring>& f, size_t i) { return i < f.size() ? CString(f[i].c_str()) : CString(); }
int N(const std::vector<std::wstring>& f, size_t i, int fallback) {
  return i < f.size() && !f[i].empty() ? std::stoi(f[i]) : fallback;
}

}  // namespace

std::wstring ModelText(const CMainDlg& m) {
  std::wostringstream s;
  s << L"objective\t" << W(m.objective.reference) << L"\t" << W(m.objective.formulaCell) << L"\t"
    << W(m.objective.previousFormulaCell) << L"\n";
  // These numbers are the ones LoadModelText turns back into flags: 1 for goalMax, 2 for goalMin,
  // 3 for goalValueOf, 0 when none is set.
  const int goal = m.goalMax ? 1 : m.goalMin ? 2 : m.goalValueOf ? 3 : 0;
  s << L"goal\t" << goal << L"\t" << W(m.valueOf) << L"\n";
  s << L"mode\t" << m.formulaMode << L"\n";
  for (int i = 0; i < m.variables.GetSize(); ++i) {
    const VarConInfo& v = *m.variables[i];
    s << L"var\t" << W(v.reference) << L"\t" << W(v.comment) << L"\t" << (v.report ? 1 : 0) << L"\t"
      << W(v.formulaCell) << L"\t" << W(v.previousFormulaCell) << L"\n";
  }
  for (int i = 0; i < m.constraints.GetSize(); ++i) {
    const VarConInfo& c = *m.constraints[i];
    s << L"con\t" << W(c.reference) << L"\t" << c.relation << L"\t" << W(c.rhs) << L"\t" << W(c.comment) << L"\t"
      << (c.report ? 1 : 0) << L"\t" << W(c.formulaCell) << L"\t" << W(c.previousFormulaCell) << L"\n";
  }
  // The option, setting and modelname lines are output only. LoadModelText returns false on them,
  // so a text made here must lose them before it is loaded again.
  for (const auto& o : m.engineOptions) s << L"option\t" << W(o.name) << L"\t" << o.value << L"\n";
  for (const auto& o : m.modelOptions) s << L"setting\t" << W(o.name) << L"\t" << o.value << L"\n";
  for (const CString& name : m.modelNames) s << L"modelname\t" << W(name) << L"\n";
  return s.str();
}

// The two lists are emptied first, while the objective, goal and mode keep their old values when
// the text has no line for them.
bool LoadModelText(CMainDlg& m, const std::wstring& text) {
  m.variables.RemoveAll();
  m.constraints.RemoveAll();
  std::wistringstream in(text);
  std::wstring line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::vector<std::wstring> f = Fields(line);
    if (f[0] == L"objective") {
      m.objective.reference = F(f, 1);
      m.objective.formulaCell = F(f, 2);
      m.objective.previousFormulaCell = F(f, 3);
    } else if (f[0] == L"goal") {
      const int goal = N(f, 1, 0);
      m.goalMax = goal == 1;
      m.goalMin = goal == 2;
      m.goalValueOf = goal == 3;
      m.valueOf = F(f, 2);
    } else if (f[0] == L"mode") {
      m.formulaMode = N(f, 1, 0);
    } else if (f[0] == L"var") {
      VarConInfo* v = m.variables.Add();
      v->reference = F(f, 1);
      v->comment = F(f, 2);
      // A missing or empty report field counts as 1, so "var\t$B$4" alone gives a reported
      // variable; "0" switches it off.
      v->report = N(f, 3, 1) != 0;
      v->formulaCell = F(f, 4);
      v->previousFormulaCell = F(f, 5);
    } else if (f[0] == L"con") {
      VarConInfo* c = m.constraints.Add();
      c->reference = F(f, 1);
      c->relation = N(f, 2, 0);
      c->rhs = F(f, 3);
      c->comment = F(f, 4);
      c->report = N(f, 5, 1) != 0;
      c->formulaCell = F(f, 6);
      c->previousFormulaCell = F(f, 7);
    } else {
      // The lines before the unknown one have already been applied and stay in the model.
      return false;
    }
  }
  return true;
}
