// The hidden-name model format as data: one suffix per option code, the prefix by code range, and
// the texts the writer puts into names and formulas.
#include "modelformat/model_format.h"

namespace {

// clang-format off
constexpr const char* kSuffixes[kOptionCodeCount] = {
    "typ", "opt", "adj", "num", "rel", "lhs", "rhs", "val", "lin", "sho",   //  0- 9
    "est", "drv", "nwt", "scl", "tim", "itr", "pre", "tol", "var", "con",   // 10-19
    "vir", "cir", "rep", "sol", "piv", "red", "cvg", "neg", "kiv", "rlx",   // 20-29
    "nod", "mip", "sim", "pro", "ofx", "reo", "ibd", "dua", "dus", "phr",   // 30-39
    "wbr", "gct", "gop", "cct", "cgt", "lva", "msl", "tms", "ssz", "mrt",   // 40-49
    "xtc", "rbv", "mni", "loc", "rsd", "fns", "stp", "drf", "std", "ntr",   // 50-59
    "mtr", "rdp", "rsp", "rtr", "mod", "mda", "dia", "sel", "irs", "ifs",   // 60-69
    "iqp", "ism", "iao", "res", "acc", "ars", "sta", "met", "soc", "lpt",   // 70-79
    "lpp", "fea", "gap", "ips", "ipd", "ipi", "vol", "nso", "eng",          // 80-88
    "num", "change", "name", "value", "weight",                              // 89-93 scen
    "num", "obj", "exp", "std", "pen",                                       // 94-98 robust
};
// clang-format on

constexpr const char* kNothing = "XXXXXX";

// Widens byte by byte, which is right only for ASCII texts such as those of the table.
std::wstring Widen(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

}  // namespace

const char* OptionSuffix(int32_t code) {
  return code >= 0 && code < kOptionCodeCount ? kSuffixes[code] : kNothing;
}

const char* OptionPrefix(int32_t code) {
  if (code < 0 || code >= kOptionCodeCount) return kNothing;
  // The ranges must match the layout of kSuffixes, where "num" stands at 3, 89 and 94: the prefix
  // alone tells solver_num, scen_num and robust_num apart.
  if (code <= 88) return "solver";
  return code <= 93 ? "scen" : "robust";
}

namespace ModelFormat {

// Name(5, 3) gives "solver_lhs3" and Name(2, 0) plain "solver_adj". A code outside the table gives
// "XXXXXX_XXXXXX", not an error.
std::wstring Name(int32_t code, uint32_t number) {
  std::wstring name = Widen(OptionPrefix(code)) + L"_" + Widen(OptionSuffix(code));
  if (number != 0) name += std::to_wstring(number);
  return name;
}

const wchar_t* RelationWord(int32_t code) {
  static const wchar_t* const kWords[] = {L"<=", L"=", L">=", L"int", L"bin", L"dif", L"soc", L"src"};
  // Codes start at 1, so 7 reads kWords[6], "soc". The penalty codes 9 to 11 have no word and give
  // an empty text.
  return code >= 1 && code <= 8 ? kWords[code - 1] : L"";
}

std::wstring RelationListText(int32_t code, const std::wstring& rightSide) {
  switch (code) {
    case kLessEqual: return L" <= " + rightSide;
    case kEqual: return L" = " + rightSide;
    case kGreaterEqual: return L" >= " + rightSide;
    // From here on the relation needs no right side, so the rightSide argument is ignored.
    case kInteger: return L" = integer";
    case kBinary: return L" = binary";
    case kAllDifferent: return L" = alldifferent";
    case kCone: return L" = conic";
    case kRotatedCone: return L" = conic-r";
    default: return L"";
  }
}

std::wstring ObjectiveFormula(const std::wstring& reference, int32_t goal, const std::wstring& valueOf) {
  // Any goal other than 1 or 2 is written as ValueOf. The target goes in unquoted, so it must be
  // valid formula text; an empty one becomes 0. For $B$1, goal 1 and no target the result is
  // =ZYMObj($B$1, "Max",0, "", "").
  const wchar_t* word = goal == kMaximise ? L"Max" : goal == kMinimise ? L"Min" : L"ValueOf";
  return L"=ZYMObj(" + reference + L", \"" + word + L"\"," + (valueOf.empty() ? std::wstring(L"0") : valueOf) +
         L", \"\", \"\")";
}

std::wstring Quoted(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    out += c;
    // The text a"b comes out as "a""b", the form a formula needs to read the inner quote as a
    // character.
    if (c == L'"') out += L'"';
  }
  return out + L"\"";
}

std::wstring TextConstant(const std::wstring& text) { return L"=" + Quoted(text); }

std::wstring VariableFormula(const std::wstring& reference, bool severalAreas, const std::wstring& comment) {
  // A reference of several areas contains commas, which would split it into separate arguments;
  // the brackets keep A1:A3,C1 together as (A1:A3,C1).
  const std::wstring cells = severalAreas ? L"(" + reference + L")" : reference;
  return L"=ZymVar(" + cells + L", " + Quoted(comment) + L")";
}

std::wstring ConstraintFormula(const std::wstring& leftSide, int32_t relation, const std::wstring& rightSide,
                               bool rightSideIsReference, const std::wstring& comment) {
  // For A1, relation 1, right side B1 and an empty comment this gives =ZymCon(A1, "<=", B1, "")
  // when B1 is a reference; otherwise the third argument is "B1" in quotes.
  const std::wstring right = rightSideIsReference ? rightSide : Quoted(rightSide);
  return L"=ZymCon(" + leftSide + L", \"" + RelationWord(relation) + L"\", " + right + L", " + Quoted(comment) + L")";
}

}  // namespace ModelFormat
