// The saved option lists (see saved_option_lists.h): the writer's tables by engine library, and the
// decoder's layouts by engine position and element count.
#include "macroapi/saved_option_lists.h"

#include <initializer_list>
#include <span>

#include "macroapi/macro_args.h"
#include "macroapi/model_options.h"
#include "macroapi/option_protocols.h"
#include "macroapi/option_tables.h"
#include "model/model_queries.h"
#include "model/number_text.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "solve/engine_list.h"

namespace Ambrel::Macro {
namespace {

// ----- writing -----

// How a stored value is written: integer (truncated), real, flag (TRUE when exactly 1), choice (1
// when exactly 1, else 2), presence of the name, the real times 100, the integer plus 1.
enum class Put { kInt, kReal, kFlag, kChoice, kPresence, kPercent, kPlusOne };

// One element of a saved list: the hidden name it is read from, how the number is spelled in the
// formula, and the number used when the sheet lacks the name. The place of an item in its array is
// its element number when the list is read back.
struct SavedItem {
  // Room for 15 characters and the terminator. The longest keys here, such as coin_primaltol with
  // 14, fit; a literal that does not fit fails to compile.
  char key[16];  // held in the item: the lists need no relocation at load
  Put put;
  double missing;  // the value a missing name stands for: what the engine uses without it
};

// The order is a contract with NamedBuiltInList, case 0. Elements 1 to 17 go to the GRG setter as
// its arguments 1 to 17, and 18 to 23 are picked by number, so an item inserted or moved here
// shifts what the reader assigns. solver_kiv stands twice on purpose: element 21 tells whether the
// name exists, element 22 is its value.
constexpr SavedItem kGrgList[] = {
    {"solver_tim", Put::kInt, 1000},    {"solver_itr", Put::kInt, 1000},   {"solver_pre", Put::kReal, 1e-8},
    {"solver_cvg", Put::kReal, 1e-5},   {"solver_ssz", Put::kInt, 0},      {"solver_rsd", Put::kInt, 0},
    {"solver_sho", Put::kFlag, 0},      {"solver_scl", Put::kFlag, 0},     {"solver_neg", Put::kFlag, 0},
    {"solver_rep", Put::kFlag, 0},      {"solver_lva", Put::kFlag, 0},     {"solver_msl", Put::kFlag, 0},
    {"solver_tms", Put::kFlag, 0},      {"solver_rbv", Put::kFlag, 1},     {"solver_est", Put::kChoice, 1},
    {"solver_drv", Put::kChoice, 1},    {"solver_nwt", Put::kChoice, 1},   {"solver_nod", Put::kInt, 8000},
    {"solver_mip", Put::kInt, 1000},    {"solver_tol", Put::kReal, 0},     {"solver_kiv", Put::kPresence, 0},
    {"solver_kiv", Put::kReal, 0},      {"solver_rlx", Put::kFlag, 0},
};

// These 33 items match the layout that NamedBuiltInList picks by name and by a count of exactly
// 33. Adding or dropping an item changes the count, and the list would then be read by the other
// layout of that engine name, where for instance elements 5 and 7 trade places.
constexpr SavedItem kLpList[] = {
    {"solver_tim", Put::kInt, 1000},       {"solver_itr", Put::kInt, 1000},     {"coin_primaltol", Put::kReal, 1e-7},
    {"coin_dualtol", Put::kReal, 1e-7},    {"solver_sho", Put::kFlag, 0},       {"solver_scl", Put::kFlag, 0},
    {"solver_neg", Put::kFlag, 0},         {"solver_rep", Put::kFlag, 0},       {"coin_presolve1", Put::kFlag, 1},
    {"solver_nod", Put::kInt, 8000},       {"solver_mip", Put::kInt, 1000},     {"solver_tol", Put::kReal, 0},
    {"solver_kiv", Put::kPresence, 0},     {"solver_kiv", Put::kReal, 0},       {"solver_rlx", Put::kFlag, 0},
    {"coin_lift", Put::kFlag, 0},          {"coin_round", Put::kFlag, 0},       {"coin_knap", Put::kFlag, 0},
    {"coin_gom", Put::kFlag, 0},           {"coin_prob", Put::kFlag, 0},        {"coin_odd", Put::kFlag, 0},
    {"coin_clq", Put::kFlag, 0},           {"coin_flow", Put::kFlag, 0},        {"coin_mir", Put::kFlag, 0},
    {"coin_2mir", Put::kFlag, 0},          {"coin_heur1", Put::kFlag, 0},       {"coin_heur2", Put::kFlag, 0},
    {"coin_strong", Put::kFlag, 0},        {"coin_rootcuts", Put::kInt, -1},    {"coin_treecuts", Put::kInt, 10},
    {"coin_redsplit", Put::kFlag, 0},      {"coin_sos", Put::kFlag, 0},         {"solver_drv", Put::kChoice, 1},
};

// Read back by case 2 of NamedBuiltInList: elements 1 to 14 go to the evolutionary setter and 15
// to 19 to the limits setter. There is no solver_kiv pair here, so solver_rlx directly follows
// solver_mni.
constexpr SavedItem kEvList[] = {
    {"solver_tim", Put::kInt, 1000}, {"solver_itr", Put::kInt, 1000}, {"solver_pre", Put::kReal, 1e-8},
    {"solver_cvg", Put::kReal, 1e-5}, {"solver_ssz", Put::kInt, 0},   {"solver_mrt", Put::kReal, 0.075},
    {"solver_rsd", Put::kInt, 0},     {"solver_sho", Put::kFlag, 0},  {"solver_scl", Put::kFlag, 0},
    {"solver_neg", Put::kFlag, 0},    {"solver_rep", Put::kFlag, 0},  {"solver_rbv", Put::kFlag, 1},
    {"solver_loc", Put::kInt, 4},     {"solver_fns", Put::kFlag, 0},  {"solver_nod", Put::kInt, 8000},
    {"solver_mip", Put::kInt, 1000},  {"solver_tol", Put::kReal, 0},  {"solver_mni", Put::kInt, 30},
    {"solver_rlx", Put::kFlag, 0},
};

// The first 15 items are in the argument order of the interval setter, because the reader passes
// them on by position. solver_res is written times 100, so a missing name, standing for 0.001, is
// written as 0.1.
constexpr SavedItem kIgList[] = {
    {"solver_tim", Put::kInt, 1000},  {"solver_itr", Put::kInt, 1000},    {"solver_acc", Put::kReal, 0.001},
    {"solver_res", Put::kPercent, 0.001}, {"solver_mni", Put::kInt, 30},  {"solver_sho", Put::kFlag, 0},
    {"solver_neg", Put::kFlag, 0},    {"solver_rep", Put::kFlag, 0},      {"solver_ars", Put::kFlag, 1},
    {"solver_sta", Put::kFlag, 0},    {"solver_met", Put::kChoice, 2},    {"solver_soc", Put::kFlag, 0},
    {"solver_lpt", Put::kFlag, 1},    {"solver_lpp", Put::kFlag, 0},      {"solver_scl", Put::kFlag, 0},
    {"solver_nod", Put::kInt, 8000},  {"solver_mip", Put::kInt, 1000},    {"solver_tol", Put::kReal, 0},
    {"solver_kiv", Put::kPresence, 0}, {"solver_kiv", Put::kReal, 0},     {"solver_rlx", Put::kFlag, 0},
};

// The first 11 items are in the argument order of the SOCP setter. solver_ipd is written one
// higher than it is stored: a missing name stands for 3 and gives 4.
constexpr SavedItem kSocpList[] = {
    {"solver_tim", Put::kInt, 1000},  {"solver_itr", Put::kInt, 1000},  {"solver_scl", Put::kFlag, 0},
    {"solver_gap", Put::kReal, 1e-6}, {"solver_fea", Put::kReal, 1e-6}, {"solver_ips", Put::kReal, 0.99},
    {"solver_sho", Put::kFlag, 0},    {"solver_neg", Put::kFlag, 0},    {"solver_rep", Put::kFlag, 0},
    {"solver_ipd", Put::kPlusOne, 3}, {"solver_ipi", Put::kInt, 1},     {"solver_nod", Put::kInt, 8000},
    {"solver_mip", Put::kInt, 1000},  {"solver_tol", Put::kReal, 0},    {"solver_kiv", Put::kPresence, 0},
    {"solver_kiv", Put::kReal, 0},    {"solver_rlx", Put::kFlag, 0},
};

// solver_int holds 1 (the add-in's interpreter, also what a missing name means) or 2: written as a
// flag, TRUE for 1.
constexpr SavedItem kModelList[] = {
    {"solver_mda", Put::kInt, 1},  {"solver_ntr", Put::kFlag, 0}, {"solver_rtr", Put::kFlag, 0},
    {"solver_rdp", Put::kFlag, 0}, {"solver_mod", Put::kInt, 5},  {"solver_dia", Put::kInt, 5},
    {"solver_sel", Put::kInt, 1},  {"solver_irs", Put::kFlag, 0}, {"solver_ifs", Put::kFlag, 0},
    {"solver_ism", Put::kFlag, 0}, {"solver_iao", Put::kFlag, 0}, {"solver_vol", Put::kFlag, 0},
    {"solver_int", Put::kFlag, 1}, {"solver_zym", Put::kFlag, 0},
};

// The engine is told by its library's file name, not by its display name. A library of another
// kind gets an empty span, which EngineOptionsText turns into a list holding the name alone. The
// spans point at the constant arrays above, so they stay valid.
std::span<const SavedItem> ListOfLibrary(const std::wstring& file) {
  switch (DialogKindOfFile(file)) {
    case EngineDialogKind::Grg: return kGrgList;
    case EngineDialogKind::Lpqp: return kLpList;
    case EngineDialogKind::Evol: return kEvList;
    case EngineDialogKind::Int: return kIgList;
    case EngineDialogKind::Socp: return kSocpList;
    default: return {};
  }
}

CString Integer(double value) {
  // Clamped before the cast, since converting a double outside the int32 range is undefined in
  // C++. 1e10 becomes 2147483647; the cast itself cuts toward zero, so -3.7 becomes -3.
  const double truncated = value < -2147483648.0 ? -2147483648.0 : value > 2147483647.0 ? 2147483647.0 : value;
  CString text;
  text.Format(L"%d", static_cast<int32_t>(truncated));
  return text;
}

// Joins the items into one comma-separated text without braces. An empty span gives an empty text,
// which EngineOptionsText tests for before it writes a comma.
CString ValuesText(std::span<const SavedItem> items, const Excel::CDispatchDriver& sheet) {
  CString text;
  for (size_t i = 0; i < items.size(); ++i) {
    const SavedItem& item = items[i];
    bool found = false;
    // One read serves both uses: `value` falls back to the item's missing value, while `found`
    // tells a missing name from one that stores that same number. Only kPresence looks at `found`;
    // an absent solver_kiv therefore gives "FALSE, 0" and a stored 0 gives "TRUE, 0".
    const double value = GetNameNumberA(item.key, sheet, item.missing, &found);
    if (i > 0) text += L", ";
    switch (item.put) {
      case Put::kInt: text += Integer(value); break;
      case Put::kReal: text += FormulaNumber(value).c_str(); break;
      // The test is for exactly 1, not for nonzero: a stored 2, as solver_int can hold, is written
      // FALSE.
      case Put::kFlag: text += value == 1 ? L"TRUE" : L"FALSE"; break;
      case Put::kChoice: text += value == 1 ? L"1" : L"2"; break;
      case Put::kPresence: text += found ? L"TRUE" : L"FALSE"; break;
      case Put::kPercent: text += FormulaNumber(value * 100).c_str(); break;
      case Put::kPlusOne: text += Integer(value + 1); break;
    }
  }
  return text;
}

// ----- reading -----

using Elements = std::vector<double>;

Elements Split(const CString& text) {
  std::vector<VARIANT> values;
  ParseNumberList(text.GetString(), values);
  Elements out;
  out.reserve(values.size());
  // The double is taken without a look at the variant's type, so this relies on ParseNumberList
  // filling in doubles.
  for (const VARIANT& v : values) out.push_back(v.dblVal);
  return out;
}

// SolvModel's arguments by hidden name.
constexpr const wchar_t* kModelKeys[] = {L"solver_mda", L"solver_ntr", L"solver_rtr", L"solver_rdp", L"solver_mod",
                                         L"solver_dia", L"solver_sel", L"solver_irs", L"solver_ifs", L"solver_ism",
                                         L"solver_iao", L"solver_vol", L"solver_int", L"solver_zym"};

// The number of slots a planned call must have. The setters are handed a bare pointer to the
// arguments in RunPlannedSetter, with no count, so a number too small here would let them read
// past the end of the array.
int ArgumentCount(OptionSetter setter) {
  switch (setter) {
    case OptionSetter::kGeneral: return 19;
    case OptionSetter::kGrg: return GrgFamily().argumentCount;
    case OptionSetter::kLp: return LpFamily().argumentCount;
    case OptionSetter::kEv: return EvFamily().argumentCount;
    case OptionSetter::kIg: return IgFamily().argumentCount;
    case OptionSetter::kSocp: return SocpFamily().argumentCount;
    case OptionSetter::kInt: return IntFamily().argumentCount;
    case OptionSetter::kLim: return LimFamily().argumentCount;
    // Must equal the number of entries in kModelKeys, whose index is used as the argument
    // position.
    case OptionSetter::kModel: return 14;
  }
  return 0;
}

std::span<const OptionRow> RowsOf(OptionSetter setter) {
  switch (setter) {
    case OptionSetter::kGeneral: return GeneralOptions();
    case OptionSetter::kGrg: return GrgFamily().checks;
    case OptionSetter::kLp: return LpFamily().checks;
    case OptionSetter::kEv: return EvFamily().checks;
    case OptionSetter::kIg: return IgFamily().checks;
    case OptionSetter::kSocp: return SocpFamily().checks;
    case OptionSetter::kInt: return IntFamily().checks;
    case OptionSetter::kLim: return LimFamily().checks;
    // SolvModel has no option rows here. ArgumentOf looks its names up in kModelKeys instead, and
    // ElementValue finds no seed among its arguments.
    case OptionSetter::kModel: return {};
  }
  return {};
}

// The 0-based argument of the setter that writes `key`.
size_t ArgumentOf(OptionSetter setter, const wchar_t* key) {
  if (setter == OptionSetter::kModel) {
    for (size_t i = 0; i < std::size(kModelKeys); ++i)
      if (std::wcscmp(kModelKeys[i], key) == 0) return i;
  }
  // The rows count arguments from 1, the planned call's array from 0.
  for (const OptionRow& row : RowsOf(setter))
    if (std::wcscmp(row.key, key) == 0) return static_cast<size_t>(row.argument - 1);
  // Reached when a layout in this file names a key that the chosen setter does not take. That is a
  // mistake in the layout, not in the user's list, hence a different exception from
  // ShortOptionList.
  throw std::logic_error("no setter argument for the key");
}

// One feed: the element (1-based) for the setter argument that writes the key; a value instead
// of an element when `element` is 0.
struct Feed {
  const wchar_t* key;
  int element;
  double value = 0;
};

// The value of a setter argument from a saved element. A saved seed below 0 is the seed left
// empty (no seed): the empty text, which the setter takes as "no seed", not a number it refuses.
VARIANT ElementValue(OptionSetter setter, size_t argument, double value) {
  // The seed is recognised through the setter's own rows because its position differs between
  // setters; the same position elsewhere is another option, whose negative values must stay
  // numbers. A saved -1 for solver_rsd becomes the empty text, a saved 0 stays 0.
  for (const OptionRow& row : RowsOf(setter))
    if (static_cast<size_t>(row.argument - 1) == argument && std::wcscmp(row.key, L"solver_rsd") == 0 && value < 0)
      return TextResult(CString());
  return RealResult(value);
}

// Turns the elements of one cell into steps appended to the plan; nothing is applied to the model
// here. It keeps references, so the text, the elements and the plan must outlive it. When a list
// proves too short, the steps added before that point stay in the plan, and the caller has to drop
// them with ClearPlan.
class Planner {
 public:
  Planner(const CString& text, const Elements& elements, std::vector<PlannedOption>& plan)
      : m_text(text), m_elements(elements), m_plan(plan) {}

  size_t Count() const { return m_elements.size(); }
  // Element n (1-based); a list without it fails the load.
  double At(int n) const {
    if (n < 1 || static_cast<size_t>(n) > m_elements.size()) throw ShortOptionList{m_text};
    return m_elements[static_cast<size_t>(n - 1)];
  }
  void Call(OptionSetter setter, std::initializer_list<Feed> feeds) {
    PlannedOption step;
    step.kind = PlannedOption::kSetter;
    step.setter = setter;
    // All slots start as DISP_E_PARAMNOTFOUND, COM's mark for an omitted optional argument.
    // Options the list does not mention thus reach the setter as not given rather than as 0.
    step.arguments.assign(static_cast<size_t>(ArgumentCount(setter)), ErrorResult(DISP_E_PARAMNOTFOUND));
    // Every element is checked before the step joins the plan.
    for (const Feed& feed : feeds) {
      // Element 0 is not a position but the sign that the feed brings its own number, as
      // {solver_vol, 0, 0} does in ModelList.
      const double value = feed.element == 0 ? feed.value : At(feed.element);
      const size_t argument = ArgumentOf(setter, feed.key);
      step.arguments[argument] = ElementValue(setter, argument, value);
    }
    m_plan.push_back(std::move(step));
  }
  // A call whose arguments are elements first to last in order.
  void CallInOrder(OptionSetter setter, int last) {
    PlannedOption step;
    step.setter = setter;
    step.arguments.assign(static_cast<size_t>(ArgumentCount(setter)), ErrorResult(DISP_E_PARAMNOTFOUND));
    // `last` must not exceed the setter's argument count, since the slot index is not checked; the
    // list's length is, by At. This fits only layouts whose elements follow the argument order
    // exactly.
    for (int n = 1; n <= last; ++n) {
      const size_t argument = static_cast<size_t>(n - 1);
      step.arguments[argument] = ElementValue(setter, argument, At(n));
    }
    m_plan.push_back(std::move(step));
  }
  void Select(int position, OptionListState& state) {
    PlannedOption step;
    step.kind = PlannedOption::kSelectEngine;
    step.engine = position;
    m_plan.push_back(std::move(step));
    // SecondList and ThirdList choose their layout by this field, so it must be set while the cell
    // naming or implying the engine is decoded.
    state.currentEngine = position;
  }
  // Hands the list on as text for an engine that is not built in; its elements are not interpreted
  // here.
  void EngineMacro(int position, const CString& text) {
    PlannedOption step;
    step.kind = PlannedOption::kEngineMacro;
    step.engine = position;
    step.text = text;
    m_plan.push_back(std::move(step));
  }

 private:
  const CString& m_text;
  const Elements& m_elements;
  std::vector<PlannedOption>& m_plan;
};

// The integer cutoff is given only when its presence element is not 0.
void CutoffIf(Planner& p, int presence, int value) {
  // Reads back the kPresence and kReal pair of the writer. For "FALSE, 0" no call is planned;
  // without the test an absent cutoff would return as a cutoff of 0.
  if (p.At(presence) != 0) p.Call(OptionSetter::kInt, {{L"solver_kiv", value}});
}

// A list that starts with the name of built-in engine `position`.
void NamedBuiltInList(int position, const CString& name, Planner& p, OptionListState& state) {
  using S = OptionSetter;
  // Whether the list carries all the engine's options. If so, no second and third list are
  // expected after it.
  bool complete = true;
  switch (position) {
    case 0:
      p.CallInOrder(S::kGrg, 17);
      p.Call(S::kInt, {{L"solver_nod", 18}, {L"solver_mip", 19}, {L"solver_tol", 20}});
      CutoffIf(p, 21, 22);
      p.Call(S::kInt, {{L"solver_rlx", 23}});
      break;
    case 1:
      // Two layouts share this engine name, and the element count tells them apart: 33 is what
      // kLpList writes.
      if (name == L"Standard LP/Quadratic" && p.Count() == 33) {
        p.Call(S::kLp, {{L"solver_tim", 1}, {L"solver_itr", 2}, {L"coin_primaltol", 3}, {L"coin_dualtol", 4},
                        {L"solver_sho", 5}, {L"solver_scl", 6}, {L"solver_neg", 7}, {L"solver_rep", 8},
                        {L"coin_presolve1", 9}, {L"solver_drv", 33}});
        p.Call(S::kInt, {{L"solver_nod", 10}, {L"solver_mip", 11}, {L"solver_tol", 12}});
        CutoffIf(p, 13, 14);
        p.Call(S::kInt, {{L"solver_rlx", 15}, {L"coin_lift", 16}, {L"coin_round", 17}, {L"coin_knap", 18},
                         {L"coin_gom", 19}, {L"coin_prob", 20}, {L"coin_odd", 21}, {L"coin_clq", 22},
                         {L"coin_flow", 23}, {L"coin_mir", 24}, {L"coin_2mir", 25}, {L"coin_heur1", 26},
                         {L"coin_heur2", 27}, {L"coin_strong", 28}, {L"coin_rootcuts", 29},
                         {L"coin_treecuts", 30}, {L"coin_redsplit", 31}, {L"coin_sos", 32}});
      } else if (name == L"Standard LP/Quadratic") {
        // The shorter layout orders its elements differently: solver_neg is 5 and solver_sho 7,
        // the reverse of the 33-element one. It needs at least 30 elements, as solver_drv is read
        // from 30; element 26 is not read.
        p.Call(S::kLp, {{L"solver_tim", 1}, {L"solver_itr", 2}, {L"coin_primaltol", 3}, {L"coin_dualtol", 4},
                        {L"solver_neg", 5}, {L"solver_scl", 6}, {L"solver_sho", 7}, {L"solver_rep", 8},
                        {L"coin_presolve1", 9}, {L"solver_drv", 30}});
        p.Call(S::kInt, {{L"solver_nod", 10}, {L"solver_mip", 11}, {L"solver_tol", 12}, {L"coin_rootcuts", 13},
                         {L"solver_rlx", 14}, {L"coin_strong", 15}, {L"coin_lift", 16}, {L"coin_round", 17},
                         {L"coin_knap", 18}, {L"coin_gom", 19}, {L"coin_prob", 20}, {L"coin_odd", 21},
                         {L"coin_clq", 22}, {L"coin_heur1", 23}, {L"coin_heur2", 24}, {L"coin_treecuts", 25},
                         {L"coin_flow", 27}, {L"coin_mir", 28}, {L"coin_2mir", 29}});
        // Here the cutoff has no presence element. A list of 31 elements has one, in the last
        // place, and a list of 30 has none.
        if (p.Count() == 31) p.Call(S::kInt, {{L"solver_kiv", 31}});
        // Leaves the second and third list flags as they are, so from a fresh state the next two
        // cells are read by SecondList and ThirdList.
        complete = false;
      } else {
        // Any other name at position 1 has a layout of 24 elements, with solver_pre, solver_red
        // and solver_piv in place of the coin_ tolerances.
        p.Call(S::kLp, {{L"solver_tim", 1}, {L"solver_itr", 2}, {L"solver_pre", 3}, {L"solver_red", 4},
                        {L"solver_piv", 5}, {L"solver_sho", 6}, {L"solver_scl", 7}, {L"solver_neg", 8},
                        {L"solver_rep", 9}});
        p.Call(S::kInt, {{L"solver_nod", 10}, {L"solver_mip", 11}, {L"solver_tol", 12}});
        CutoffIf(p, 13, 14);
        p.Call(S::kInt, {{L"solver_rlx", 15}, {L"solver_dua", 16}, {L"solver_pro", 17}, {L"solver_ibd", 18},
                         {L"solver_ofx", 19}, {L"solver_phr", 20}, {L"solver_gct", 21}, {L"solver_gop", 22},
                         {L"solver_cct", 23}, {L"solver_cgt", 24}});
      }
      break;
    case 2:
      p.Call(S::kEv, {{L"solver_tim", 1}, {L"solver_itr", 2}, {L"solver_pre", 3}, {L"solver_cvg", 4},
                      {L"solver_ssz", 5}, {L"solver_mrt", 6}, {L"solver_rsd", 7}, {L"solver_sho", 8},
                      {L"solver_scl", 9}, {L"solver_neg", 10}, {L"solver_rep", 11}, {L"solver_rbv", 12},
                      {L"solver_loc", 13}, {L"solver_fns", 14}});
      p.Call(S::kLim, {{L"solver_nod", 15}, {L"solver_mip", 16}, {L"solver_tol", 17}, {L"solver_mni", 18},
                       {L"solver_rlx", 19}});
      break;
    case 3:
      p.CallInOrder(S::kIg, 15);
      p.Call(S::kInt, {{L"solver_nod", 16}, {L"solver_mip", 17}, {L"solver_tol", 18}});
      CutoffIf(p, 19, 20);
      p.Call(S::kInt, {{L"solver_rlx", 21}});
      break;
    case 4:
      p.CallInOrder(S::kSocp, 11);
      p.Call(S::kInt, {{L"solver_nod", 12}, {L"solver_mip", 13}, {L"solver_tol", 14}});
      CutoffIf(p, 15, 16);
      p.Call(S::kInt, {{L"solver_rlx", 17}});
      break;
    // This return also skips the flags below, so with no engine list read before, the next cell is
    // again compared with the engine names.
    default: return;  // a position without a layout gets its selection only
  }
  state.engineList = true;
  // With all three flags set, the next cell is compared with the engine names first and, when none
  // matches, read as the model list.
  if (complete) state.secondList = state.thirdList = true;
}

// The classic twelve options of SolvOptions, then the engine by the linear-model element.
void ClassicTwelve(Planner& p, std::initializer_list<Feed> feeds, int linear, OptionListState& state) {
  p.Call(OptionSetter::kGeneral, feeds);
  // The linear-model element must be exactly 1 to select engine 1; other values select engine 0.
  p.Select(p.At(linear) == 1 ? 1 : 0, state);
}

// Returns false when reading ends.
bool UnnamedList(Planner& p, OptionListState& state) {
  using S = OptionSetter;
  // Without a name, the number of elements is the only sign of which layout the list has.
  switch (p.Count()) {
    case 12:
      ClassicTwelve(p,
                    {{L"solver_tim", 1}, {L"solver_itr", 2}, {L"solver_pre", 3}, {L"solver_tol", 4},
                     {L"solver_lin", 5}, {L"solver_sho", 6}, {L"solver_scl", 7}, {L"solver_est", 8},
                     {L"solver_drv", 9}, {L"solver_nwt", 10}, {L"solver_cvg", 11}, {L"solver_neg", 12}},
                    5, state);
      // This list is the whole set of options, so reading stops and the cells after it are not
      // decoded.
      return false;
    case 10: {
      p.Call(S::kLim, {{L"solver_tol", 4}});
      // Element 5 picks the engine: 0 gives position 0, 1 gives position 1, any other number
      // position 2. It must be known before elements 8 to 10 are used, since they are solver_est,
      // solver_drv and solver_nwt for the first but solver_ssz, solver_mrt and solver_rbv for the
      // last.
      const double kind = p.At(5);
      if (kind == 0) {
        p.Call(S::kGrg, {{L"solver_tim", 1}, {L"solver_itr", 2}, {L"solver_pre", 3}, {L"solver_sho", 6},
                         {L"solver_scl", 7}, {L"solver_est", 8}, {L"solver_drv", 9}, {L"solver_nwt", 10}});
        p.Select(0, state);
      } else if (kind == 1) {
        p.Call(S::kLp, {{L"solver_tim", 1}, {L"solver_itr", 2}, {L"solver_pre", 3}, {L"solver_sho", 6},
                        {L"solver_scl", 7}, {L"solver_drv", 9}});
        p.Select(1, state);
      } else {
        p.Call(S::kEv, {{L"solver_tim", 1}, {L"solver_itr", 2}, {L"solver_pre", 3}, {L"solver_sho", 6},
                        {L"solver_scl", 7}, {L"solver_ssz", 8}, {L"solver_mrt", 9}, {L"solver_rbv", 10}});
        p.Select(2, state);
      }
      state.engineList = true;
      return true;
    }
    case 13:
      p.Call(S::kSocp, {{L"solver_tim", 1}, {L"solver_itr", 2}, {L"solver_gap", 3}, {L"solver_fea", 4},
                        {L"solver_ips", 5}, {L"solver_sho", 6}, {L"solver_neg", 7}, {L"solver_rep", 9},
                        {L"solver_ipd", 10}, {L"solver_ipi", 11}, {L"solver_scl", 12}});
      p.Call(S::kLim, {{L"solver_tol", 8}});
      p.Select(4, state);
      state.engineList = true;
      return true;
    case 16:
      p.Call(S::kIg, {{L"solver_tim", 1}, {L"solver_itr", 2}, {L"solver_acc", 3}, {L"solver_res", 4},
                      {L"solver_mni", 5}, {L"solver_ars", 6}, {L"solver_sta", 7}, {L"solver_neg", 8},
                      {L"solver_rep", 9}, {L"solver_sho", 10}, {L"solver_soc", 11}, {L"solver_lpt", 12},
                      {L"solver_lpp", 13}, {L"solver_met", 14}, {L"solver_scl", 16}});
      p.Call(S::kLim, {{L"solver_tol", 15}});
      p.Select(3, state);
      state.engineList = true;
      return true;
    default: return true;  // no layout: skipped
  }
}

void SecondList(Planner& p, OptionListState& state) {
  using S = OptionSetter;
  // A sixth element is the cutoff for engines 0, 1 and 3, again without a presence element. For
  // engine 2 the last element has another use, below.
  const bool cutoff = p.Count() == 6;
  switch (state.currentEngine) {
    case 0:
      if (cutoff) p.Call(S::kInt, {{L"solver_kiv", 6}});
      p.Call(S::kGrg, {{L"solver_rep", 1}, {L"solver_neg", 2}, {L"solver_cvg", 3}, {L"solver_msl", 4},
                       {L"solver_rbv", 5}});
      break;
    case 1:
      if (cutoff) p.Call(S::kInt, {{L"solver_kiv", 6}});
      p.Call(S::kLp, {{L"solver_rep", 1}, {L"solver_neg", 2}, {L"solver_piv", 4}, {L"solver_red", 5}});
      break;
    case 2:
      p.Call(S::kEv, {{L"solver_rep", 1}, {L"solver_neg", 2}, {L"solver_cvg", 3}, {L"solver_loc", 4},
                      {L"solver_fns", 5}});
      // Held until ThirdList, which passes it on as solver_mni together with the other limits. The
      // call above has already required five elements, so the list is not empty here.
      state.kept = p.At(static_cast<int>(p.Count()));
      state.keptSet = true;
      break;
    case 3:
      if (cutoff) p.Call(S::kInt, {{L"solver_kiv", 6}});
      break;
    default: break;
  }
  // Set even when the engine takes nothing from this list, so that the next cell goes to ThirdList
  // and is not read as a second list again.
  state.secondList = true;
}

void ThirdList(Planner& p, OptionListState& state) {
  using S = OptionSetter;
  if (state.currentEngine == 2) {
    // The value is not used; the call is made for its exception, which stops a list of fewer than
    // four elements before a step is planned.
    p.At(4);
    if (state.keptSet)
      p.Call(S::kLim, {{L"solver_nod", 2}, {L"solver_mip", 3}, {L"solver_mni", 0, state.kept}, {L"solver_rlx", 4}});
    else
      p.Call(S::kLim, {{L"solver_nod", 2}, {L"solver_mip", 3}, {L"solver_rlx", 4}});
  } else {
    p.Call(S::kInt, {{L"solver_nod", 2}, {L"solver_mip", 3}, {L"solver_rlx", 4}, {L"solver_pro", 5},
                     {L"solver_ibd", 6}, {L"solver_ofx", 7}, {L"solver_phr", 8}, {L"solver_gct", 13},
                     {L"solver_gop", 14}, {L"solver_cct", 15}, {L"solver_cgt", 16}});
  }
  // Applies whatever the engine. With exactly 16 elements there is no seed, and asking for element
  // 17 would fail the load; with any other count element 17 is required.
  if (p.Count() == 16)
    p.Call(S::kGrg, {{L"solver_lva", 1}, {L"solver_tms", 10}, {L"solver_ssz", 12}});
  else
    p.Call(S::kGrg, {{L"solver_lva", 1}, {L"solver_tms", 10}, {L"solver_ssz", 12}, {L"solver_rsd", 17}});
  p.Call(S::kInt, {{L"solver_dua", 9}});
  state.thirdList = true;
}

// solver_int is saved as a flag of its value 1: TRUE gives 1, FALSE 2.
double InterpreterOf(double flag) { return flag != 0 ? 1 : 2; }

void ModelList(Planner& p) {
  using S = OptionSetter;
  // The 11-element form has its own order, with solver_mda last, and lacks three options. They are
  // given fixed values (solver_vol 0, solver_int 1, solver_zym 0) rather than left out.
  if (p.Count() == 11) {
    p.Call(S::kModel, {{L"solver_rdp", 1}, {L"solver_ntr", 2}, {L"solver_mod", 3}, {L"solver_dia", 4},
                       {L"solver_sel", 5}, {L"solver_irs", 6}, {L"solver_ifs", 7}, {L"solver_ism", 8},
                       {L"solver_iao", 9}, {L"solver_rtr", 10}, {L"solver_mda", 11}, {L"solver_vol", 0, 0},
                       {L"solver_int", 0, 1}, {L"solver_zym", 0, 0}});
    return;
  }
  // The order of kModelList, which needs 14 elements. Element 13 cannot be passed on as it is: the
  // saved FALSE stands for 2, not 0, so InterpreterOf converts it first.
  p.Call(S::kModel, {{L"solver_mda", 1}, {L"solver_ntr", 2}, {L"solver_rtr", 3}, {L"solver_rdp", 4},
                     {L"solver_mod", 5}, {L"solver_dia", 6}, {L"solver_sel", 7}, {L"solver_irs", 8},
                     {L"solver_ifs", 9}, {L"solver_ism", 10}, {L"solver_iao", 11}, {L"solver_vol", 12},
                     {L"solver_int", 0, InterpreterOf(p.At(13))}, {L"solver_zym", 14}});
}

int FindEngineByName(const OptionListState& state, const CString& name) {
  // Searches from the end, so when two engines have the same name apart from case, the one with
  // the higher position is found. The test comes before the decrement, which keeps the unsigned
  // index from wrapping and makes an empty list give -1.
  for (size_t i = state.engineNames.size(); i-- > 0;)
    if (name.CompareNoCase(state.engineNames[i].c_str()) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Decodes one cell into steps on `plan`. It must be called for the cells in their saved order with
// the same `state`, because a cell without a name is told apart only by what was read before it.
// True means go on to the next cell, false that the options are complete. A list too short for its
// layout throws ShortOptionList, with earlier steps still in the plan.
bool DecodeOptionCell(const CString& given, bool varCell, OptionListState& state, std::vector<PlannedOption>& plan) {
  if (varCell) {
    const Elements elements = Split(given);
    // Twelve numbers in the variable cell are the twelve arguments of SolvOptions in order, with
    // the linear-model flag as the fifth. Any other count falls through to the general decoding.
    if (elements.size() == 12) {
      Planner p(given, elements, plan);
      p.CallInOrder(OptionSetter::kGeneral, 12);
      p.Select(p.At(5) == 1 ? 1 : 0, state);
      return false;
    }
  }
  CString text(given);
  // Takes the formula's wrapping off both ends: ={"Name", 5, 1} becomes "Name", 5, 1 with the
  // quotes kept.
  text.Trim(L"{}= ");
  // A name is looked for only where an engine's list can begin: before the first one, or once the
  // third list is done. Between these, the cell is a second or third list and goes straight to its
  // layout.
  const bool lookUp = !state.engineList || state.thirdList;
  if (lookUp) {
    const int comma = text.Find(L',');
    // A text without a comma is taken whole as the name, which is how EngineOptionsText saves an
    // engine that has no list.
    CString name = comma >= 0 ? text.Left(comma) : text;
    name.Trim(L"\" ");
    const int position = FindEngineByName(state, name);
    if (position >= 0) {
      const CString rest = comma >= 0 ? text.Mid(comma + 1) : text;
      const Elements elements = Split(rest);
      Planner p(given, elements, plan);
      // Planned before the engine's setters, and it records the current engine for a second and
      // third list that may follow.
      p.Select(position, state);
      if (position >= state.builtInEngines) {
        p.EngineMacro(position, text);
        // Such an engine has just this one list, so the flags are set as after a complete built-in
        // one.
        state.engineList = state.secondList = state.thirdList = true;
      } else {
        NamedBuiltInList(position, name, p, state);
      }
      return true;
    }
  }
  const Elements elements = Split(text);
  Planner p(given, elements, plan);
  // The order of these tests is the order of the cells: engine list, second list, third list, then
  // the model list.
  if (!state.engineList) return UnnamedList(p, state);
  if (!state.secondList) {
    SecondList(p, state);
  } else if (!state.thirdList) {
    ThirdList(p, state);
  } else {
    ModelList(p);
  }
  return true;
}

// Looks at the setter and its arguments but not at the step's kind, so it may be called for setter
// steps only; engine selections and engine macros are the caller's to carry out.
void RunPlannedSetter(PlannedOption& step) {
  VARIANT* args = step.arguments.data();
  switch (step.setter) {
    case OptionSetter::kGeneral: RunGeneralOptions(args); break;
    case OptionSetter::kGrg: RunOptionSetter(GrgFamily(), args); break;
    case OptionSetter::kLp: RunOptionSetter(LpFamily(), args); break;
    case OptionSetter::kEv: RunOptionSetter(EvFamily(), args); break;
    case OptionSetter::kIg: RunOptionSetter(IgFamily(), args); break;
    case OptionSetter::kSocp: RunOptionSetter(SocpFamily(), args); break;
    case OptionSetter::kInt: RunOptionSetter(IntFamily(), args); break;
    case OptionSetter::kLim: RunOptionSetter(LimFamily(), args); break;
    case OptionSetter::kModel: RunSolvModel(args); break;
  }
}

// A VARIANT does not release what it holds when it is destroyed, so the arguments are cleared one
// by one before the steps go. This is needed both after the plan has run and when decoding has
// thrown.
void ClearPlan(std::vector<PlannedOption>& plan) {
  for (PlannedOption& step : plan)
    for (VARIANT& v : step.arguments) VariantClear(&v);
  plan.clear();
}

CString EngineOptionsText(const CEngineInfo& engine, const Excel::CDispatchDriver& sheet) {
  // An engine without a list of its own gets its name alone: "name", with nothing after the comma,
  // is no formula the spreadsheet accepts.
  const CString values = ValuesText(ListOfLibrary(engine.m_fileName), sheet);
  // DecodeOptionCell undoes this form: it strips the wrapping, takes the quoted text up to the
  // first comma as the engine's name and reads the rest as elements 1, 2 and so on.
  CString text = CString(L"={") + ModelFormat::Quoted(engine.m_engineName).c_str();
  if (!values.IsEmpty()) text += L", " + values;
  return text + L"}";
}

// Carries no name, so it is recognised only by coming after a finished engine list. With none of
// the names on the sheet, the text is ={1, FALSE, FALSE, FALSE, 5, 5, 1, FALSE, FALSE, FALSE,
// FALSE, FALSE, TRUE, FALSE}.
CString ModelOptionsText(const Excel::CDispatchDriver& sheet) {
  return L"={" + ValuesText(kModelList, sheet) + L"}";
}

}  // namespace Ambrel::Macro
