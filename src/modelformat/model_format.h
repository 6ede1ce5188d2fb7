// The hidden-name model format: the sheet-level names that hold a worksheet's model and its
// options ("solver_adj", "solver_lhs3", "scen_value2", "robust_pen"), the option codes that number
// them, how variable blocks and constraints are numbered, the relation codes, and the rules of the
// writer (the version name, the linear flag that follows the engine, the model formulas). Every
// reader and writer of a model goes through this one table.
#pragma once

#include <cstdint>
#include <string>

// Option codes: code -> prefix and suffix of a name. Codes outside 0 to 98 name nothing.
enum OptionCode : int32_t {
  kOptTyp = 0, kOptOpt = 1, kOptAdj = 2, kOptNum = 3, kOptRel = 4, kOptLhs = 5, kOptRhs = 6, kOptVal = 7,
  kOptLin = 8, kOptSho = 9, kOptEst = 10, kOptDrv = 11, kOptNwt = 12, kOptScl = 13, kOptTim = 14, kOptItr = 15,
  kOptPre = 16, kOptTol = 17, kOptVar = 18, kOptCon = 19, kOptVir = 20, kOptCir = 21, kOptRep = 22,
  kOptSol = 23, kOptPiv = 24, kOptRed = 25, kOptCvg = 26,
  kOptNeg = 27, kOptKiv = 28, kOptRlx = 29, kOptNod = 30, kOptMip = 31, kOptSim = 32, kOptPro = 33,
  kOptOfx = 34, kOptReo = 35, kOptIbd = 36, kOptDua = 37, kOptDus = 38, kOptPhr = 39, kOptWbr = 40,
  kOptGct = 41, kOptGop = 42, kOptCct = 43, kOptCgt = 44, kOptLva = 45, kOptMsl = 46, kOptTms = 47,
  kOptSsz = 48, kOptMrt = 49, kOptXtc = 50, kOptRbv = 51, kOptMni = 52, kOptLoc = 53, kOptRsd = 54,
  kOptFns = 55, kOptStp = 56, kOptDrf = 57, kOptNtr = 59, kOptMtr = 60, kOptRdp = 61, kOptRsp = 62,
  kOptRtr = 63, kOptMod = 64, kOptMda = 65, kOptDia = 66, kOptSel = 67, kOptIrs = 68, kOptIfs = 69,
  kOptIsm = 71, kOptIao = 72, kOptRes = 73, kOptAcc = 74, kOptArs = 75, kOptSta = 76, kOptMet = 77,
  kOptSoc = 78, kOptLpt = 79, kOptLpp = 80, kOptVol = 86, kOptNso = 87, kOptEng = 88,
  kOptScenNum = 89, kOptScenChange = 90, kOptScenName = 91, kOptScenValue = 92, kOptScenWeight = 93,
  kOptRobustNum = 94, kOptRobustObj = 95, kOptRobustExp = 96, kOptRobustStd = 97, kOptRobustPen = 98,
};

inline constexpr int32_t kOptionCodeCount = 99;

// Narrow texts; "XXXXXX" for a code outside the table.
const char* OptionSuffix(int32_t code);
const char* OptionPrefix(int32_t code);

namespace ModelFormat {

// Relation codes of solver_rel<n>; the solve core also accepts the penalty forms 9 to 11.
enum Relation : int32_t {
  kLessEqual = 1,
  kEqual = 2,
  kGreaterEqual = 3,
  kInteger = 4,
  kBinary = 5,
  kAllDifferent = 6,
  kCone = 7,
  kRotatedCone = 8,
  kPenaltyLessEqual = 9,
  kPenaltyEqual = 10,
  kPenaltyGreaterEqual = 11,
};

// Goals of solver_typ.
enum Goal : int32_t { kMaximise = 1, kMinimise = 2, kValueOf = 3 };

// The name of an option code: prefix, "_", suffix, then the number when it is not 0 (the first
// variable block is "solver_adj", the next "solver_adj1"; constraints are numbered from 1).
std::wstring Name(int32_t code, uint32_t number = 0);

inline std::wstring VariableBlockName(int block) { return Name(kOptAdj, static_cast<uint32_t>(block)); }
inline std::wstring BlockCommentName(int block) { return Name(kOptVar, static_cast<uint32_t>(block)); }
inline std::wstring BlockReportName(int block) { return Name(kOptVir, static_cast<uint32_t>(block)); }
inline std::wstring LeftSideName(int number) { return Name(kOptLhs, static_cast<uint32_t>(number)); }
inline std::wstring RelationName(int number) { return Name(kOptRel, static_cast<uint32_t>(number)); }
inline std::wstring RightSideName(int number) { return Name(kOptRhs, static_cast<uint32_t>(number)); }
inline std::wstring ConstraintCommentName(int number) { return Name(kOptCon, static_cast<uint32_t>(number)); }
inline std::wstring ConstraintReportName(int number) { return Name(kOptCir, static_cast<uint32_t>(number)); }

// Names of the Zym style, outside the option codes: the formula cells of the objective, of each
// block and of each constraint, and the model option that marks the style.
inline constexpr const wchar_t* kFormulaStyleName = L"solver_zym";
inline constexpr const wchar_t* kObjectiveFormulaCellName = L"solver_ofun";
inline std::wstring BlockFormulaCellName(int block) {
  return block == 0 ? std::wstring(L"solver_afun") : L"solver_afun" + std::to_wstring(block);
}
inline std::wstring ConstraintFormulaCellName(int number) { return L"solver_cfun" + std::to_wstring(number); }

// Writer rules. solver_ver holds the format's version; solver_lin follows solver_eng (1 for the
// LP/quadratic engine, number 2 of the engine list, else 2).
inline constexpr const wchar_t* kVersionName = L"solver_ver";
inline constexpr double kFormatVersion = 7.0;
inline constexpr int32_t kLinearEngine = 2;
inline int32_t LinearFlagForEngine(int32_t engine) { return engine == kLinearEngine ? 1 : 2; }

// The relation's word in a ZymCon formula ("" for codes without one).
const wchar_t* RelationWord(int32_t code);
// The relation's text after the left-hand side in the constraint list: " <= " and the right side,
// " = integer" ... ("" for codes without one).
std::wstring RelationListText(int32_t code, const std::wstring& rightSide);

// A text between double quotes, as formulas and recorded macros write it: its own double quotes doubled.
std::wstring Quoted(const std::wstring& text);

// A text stored as a name's constant: ="text" with its own double quotes doubled, so that a text
// beginning with "=" stays a text and never becomes a live formula.
std::wstring TextConstant(const std::wstring& text);

// The model formulas of the Zym style.
std::wstring ObjectiveFormula(const std::wstring& reference, int32_t goal, const std::wstring& valueOf);
std::wstring VariableFormula(const std::wstring& reference, bool severalAreas, const std::wstring& comment);
// rightSideIsReference: whether the spreadsheet accepts the right-hand-side text as a reference;
// otherwise it is written in double quotes. Texts in double quotes have their own quotes doubled.
std::wstring ConstraintFormula(const std::wstring& leftSide, int32_t relation, const std::wstring& rightSide,
                               bool rightSideIsReference, const std::wstring& comment);

}  // namespace ModelFormat
