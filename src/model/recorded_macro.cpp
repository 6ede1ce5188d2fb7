// The recorder's texts of the Solver Parameters dialog (see recorded_macro.h).
#include "model/recorded_macro.h"

#include "hostbridge/addin_module.h"
#include "modelformat/model_format.h"

namespace RecordedMacro {
namespace {

// String-table numbers of the procedure and argument names.
enum : UINT {
  // The values are written out because they must agree with the ids in the string table;
  // renumbering one side alone would record wrong words.
  kSolverReset = 4000, kSolverAdd = 4001, kCellRef = 4002, kRelation = 4003, kFormulaText = 4004, kComment = 4005,
  kSolverDelete = 4008, kSolverOk = 4019, kSetCell = 4020, kMaxMinVal = 4021, kValueOf = 4022, kByChange = 4023,
  kEngine = 4024,
};

std::wstring Word(UINT id) { return std::wstring(LoadAddinString(id).GetString()); }

// ` Name:="text"` and ` Name:=value`, the first argument after a blank, the others after ", ".
class Call {
 public:
  explicit Call(UINT procedure) : m_text(Word(procedure)) {}
  Call& Text(UINT name, const std::wstring& value) { return Raw(name, ModelFormat::Quoted(value)); }
  Call& Number(UINT name, long long value) { return Raw(name, std::to_wstring(value)); }
  // Text and Number both end here. The value goes in as it stands, so a direct caller must pass
  // text that is already valid in the macro language.
  Call& Raw(UINT name, const std::wstring& value) {
    m_text += m_first ? L" " : L", ";
    m_first = false;
    m_text += Word(name) + L":=" + value;
    return *this;
  }
  std::wstring Done() const { return m_text; }

 private:
  std::wstring m_text;
  bool m_first = true;
};

}  // namespace

// The objective's three arguments appear together or not at all; with an empty setCell, goal and
// valueOf are ignored. valueOf is unquoted, so a decimal comma in it would read as an argument
// separator.
std::wstring SolverOkText(const SolverOk& call) {
  Call text(kSolverOk);
  if (!call.setCell.empty())
    text.Text(kSetCell, call.setCell).Number(kMaxMinVal, call.goal).Raw(kValueOf, call.valueOf.empty() ? L"0" : call.valueOf);
  return text.Text(kByChange, call.byChange).Number(kEngine, call.engine).Done();
}

std::wstring ResetText() { return Word(kSolverReset); }

// A variable block uses the same procedure as a constraint and differs by having no relation and
// no right-hand side.
std::wstring AddBlockText(const std::wstring& reference, const std::wstring& comment) {
  return Call(kSolverAdd).Text(kCellRef, reference).Text(kComment, comment).Done();
}

std::wstring DeleteBlockText(const std::wstring& reference) {
  return Call(kSolverDelete).Text(kCellRef, reference).Done();
}

std::wstring AddConstraintText(const std::wstring& leftSide, int32_t relation, const std::wstring& rightSide,
                               const std::wstring& comment) {
  return Call(kSolverAdd)
      .Text(kCellRef, leftSide)
      .Number(kRelation, relation)
      .Text(kFormulaText, rightSide)
      .Text(kComment, comment)
      .Done();
}

// A constraint to delete is named by its left side, relation and right side; its comment plays no
// part.
std::wstring DeleteConstraintText(const std::wstring& leftSide, int32_t relation, const std::wstring& rightSide) {
  return Call(kSolverDelete).Text(kCellRef, leftSide).Number(kRelation, relation).Text(kFormulaText, rightSide).Done();
}

}  // namespace RecordedMacro
