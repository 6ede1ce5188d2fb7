// Problem's members (see problem.h).
#include "objectmodel/problem.h"

#include <afx.h>

#include <cwchar>
#include <cwctype>
#include <string>

#include "hostbridge/addin_module.h"
#include "hostbridge/com_exception.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_dict.h"
#include "hostbridge/excel_names.h"
#include "hostbridge/excel_range.h"
#include "macroapi/macro_exports.h"
#include "macroapi/model_import.h"
#include "model/main_dlg.h"
#include "modelformat/name_reads.h"
#include "objectmodel/enumerations.h"

namespace Ambrel::COMSDK {

namespace {

// Binds an automation object to one worksheet, whose hidden names store the model, and hands out
// the objects that describe it. GetChild makes children on first request, keeps them in slots and
// tells them their owner through a shared anchor; this table gives each slot's class and must
// follow the order of ProblemSlot, whose value indexes it. Members that work on variable or
// function blocks first call EnsureModelObjects, which fills the two collection slots and has the
// names read. Load and Save activate the worksheet while they work, and Init drops the children so
// that the model is read afresh.
constexpr ClassId kSlotClasses[] = {ClassId::Model,           ClassId::Solver,              ClassId::Case,
                                    ClassId::EngineCollection, ClassId::SolverCollection,  ClassId::EvaluatorCollection,
                                    ClassId::VariableCollection, ClassId::FunctionCollection, ClassId::CaseCollection};

VARIANT IntVariant(int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_INT;
  v.intVal = value;
  return v;
}

// Automation passes an omitted optional argument as this error value, which differs from VT_EMPTY.
bool IsMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

// The VARIANT a reference points at, or the VARIANT itself.
const VARIANT& Deref(const VARIANT& v) {
  return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal != nullptr ? *v.pvarVal : v;
}

// An optional File_Format argument: 4 when missing; false when it does not read as a number.
bool ReadFileFormat(const VARIANT& argument, int32_t* format) {
  const VARIANT& v = Deref(argument);
  if (IsMissing(v)) {
    *format = File_Format_XLStd;
    return true;
  }
  VARIANT converted;
  VariantInit(&converted);
  // Converts into a separate VARIANT, so the caller's argument stays as it was. Numeric text is
  // accepted as well, and an empty VARIANT is not missing here: it converts to 0.
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_I4))) return false;
  *format = converted.lVal;
  return true;
}

// The number in a name's value text ("=3"): the C library's decimal reading after the first
// character; nullopt when the name is missing.
std::optional<long> ReadNameInteger(Excel::CExcelWorksheet& sheet, const wchar_t* name) {
  Excel::CExcelName item;
  if (!sheet.GetNames().TryGetItem(name, item)) return std::nullopt;
  const CString value = item.GetValue();
  const wchar_t* text = value.GetString();
  // Steps over the "=", so "=3" reads as 3. An empty text stays on its terminator and reads as 0,
  // as does a quoted number, because wcstol stops at the quote.
  if (*text != L'\0') ++text;
  return std::wcstol(text, nullptr, 10);
}

}  // namespace

// SetOwner hands children this shared anchor. A child that outlives the Problem then finds the
// null the destructor left there instead of a dangling pointer.
Problem::Problem()
    : m_anchor(std::make_shared<ProblemAnchor>()), m_problemType(Problem_Type_SimIndep), m_convexity(Convex_Type_Unknown) {
  m_anchor->problem = this;
}

Problem::~Problem() {
  m_anchor->problem = nullptr;  // children still held by programs now answer as free objects
  // Comes after the anchor is cleared, so a child whose last reference goes here already sees no
  // owner.
  ReleaseChildren();
}

HRESULT Problem::FinalConstruct() {
  try {
    if (Excel::g_excelApp.GetIDispatch() == nullptr) return S_OK;  // not attached: stays unbound
    m_worksheet = Excel::g_excelApp.GetActiveSheet();
    Excel::g_excelApp.SetUseNames(GetDnsOption(m_worksheet) ? 1 : 0);
    RebuildFromZym();
  } catch (...) {
    // A problem that could not bind is still made; its members report what fails.
  }
  return S_OK;
}

// A model given by Zym formulas in cells is written into the hidden names as well.
void Problem::RebuildFromZym() {
  // Does nothing unless solver_zym holds a nonzero number; a missing name counts as 0. Failures
  // are swallowed, so FinalConstruct and Init still bind the worksheet when the formulas cannot be
  // turned into names.
  try {
    if (GetNameNumber(L"solver_zym", m_worksheet, 0) == 0) return;
    CMainDlg model(nullptr);
    model.ReadModelNames(m_worksheet);
    model.WriteModelNames();
  } catch (Excel::CComException&) {
  } catch (...) {
  }
}

// Emptying the slots is what makes later calls start over: GetChild creates a new object for an
// empty slot, and EnsureModelObjects reads the names again when the Variables slot is empty.
void Problem::ReleaseChildren() {
  for (CComPtr<IDispatch>& child : m_children) child.Release();
}

HRESULT Problem::GetChild(ProblemSlot slot, IDispatch** child) {
  if (child == nullptr) return E_POINTER;
  *child = nullptr;
  CComPtr<IDispatch>& held = m_children[static_cast<size_t>(slot)];
  if (!held) {
    CComPtr<IDispatch> made;
    const HRESULT hr = CreateObject(kSlotClasses[static_cast<size_t>(slot)], IID_IDispatch, reinterpret_cast<void**>(&made));
    if (FAILED(hr)) return hr;
    // The object is asked for IDispatch, so the cast crosses to its CProblemChild base; a class
    // without that base gets no owner. The slot is filled only afterwards, so an exception here
    // leaves it empty and the next request tries again.
    if (auto* owned = dynamic_cast<CProblemChild*>(static_cast<IDispatch*>(made))) owned->OnCreatedByProblem(*this, m_anchor);
    held = made;
  } else if (slot == ProblemSlot::Solver || slot == ProblemSlot::Solvers || slot == ProblemSlot::Variables ||
             slot == ProblemSlot::Functions) {
    // These learn their owner on every hand-out (a solver put by a program among them).
    if (auto* owned = dynamic_cast<CProblemChild*>(static_cast<IDispatch*>(held))) owned->SetOwner(m_anchor);
  }
  // Adds a reference for the caller; the slot keeps its own.
  held.CopyTo(child);
  return S_OK;
}

// Shared by the getters that need no model read first. A class with no bound implementation
// becomes SDK error 2, so the program gets error information instead of a bare class-factory code.
HRESULT Problem::ChildResult(ProblemSlot slot, IDispatch** value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  return Guard([&] {
    const HRESULT hr = GetChild(slot, value);
    if (hr == CLASS_E_CLASSNOTAVAILABLE) return SDKError(2);
    return hr;
  });
}

// `Item` of a collection slot for a position passed as VT_INT; the collection's own error passes on.
HRESULT Problem::ItemOf(ProblemSlot slot, int32_t index, IDispatch** value) {
  CComPtr<IDispatch> collection;
  HRESULT hr = GetChild(slot, &collection);
  if (hr == CLASS_E_CLASSNOTAVAILABLE) return SDKError(2);
  if (FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  // Asks for a property or a method in one call, so a collection may declare Item either way.
  hr = InvokeByName(collection, L"Item", DISPATCH_PROPERTYGET | DISPATCH_METHOD, {IntVariant(index)}, &result);
  if (FAILED(hr)) return hr;
  // On success the reference inside the VARIANT passes to the caller, hence neither AddRef nor
  // VariantClear. Any other type is freed and reported as error 51. The output is not written on
  // failure, so callers clear it beforehand.
  if (result.vt != VT_DISPATCH) {
    VariantClear(&result);
    return SDKError(51);
  }
  *value = result.pdispVal;
  return S_OK;
}

void Problem::EnsureModelObjects() {
  // The Variables slot doubles as the mark that the model has been read. GetChild fills it before
  // the names are read, so a nested call returns here. When that class is unavailable the slot
  // stays empty and each call reads the names again.
  if (m_children[static_cast<size_t>(ProblemSlot::Variables)]) return;
  CComPtr<IDispatch> variables;
  CComPtr<IDispatch> functions;
  HRESULT hr = GetChild(ProblemSlot::Variables, &variables);
  if (SUCCEEDED(hr)) hr = GetChild(ProblemSlot::Functions, &functions);
  // Without the collections' classes in the build the names are still read (current blocks,
  // order maps); the members that hand out blocks then report the missing feature.
  if (FAILED(hr) && hr != CLASS_E_CLASSNOTAVAILABLE) throw CSolverException(51);
  // Collections can be requested while a synchronisation is already running; the flag keeps that
  // from starting a second one inside the first.
  if (!synchronising) SyncFromNames(true);
}

// ---- members -------------------------------------------------------------------------------------

HRESULT Problem::get_ProblemType(int32_t* value) {
  if (value == nullptr) return E_POINTER;
  *value = m_problemType;
  return S_OK;
}
// Held in memory only: the value is not checked against the enumeration, nor written to the
// worksheet's names here.
HRESULT Problem::put_ProblemType(int32_t value) {
  m_problemType = value;
  return S_OK;
}

HRESULT Problem::get_Name(BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  return Guard([&] {
    *value = SysAllocString(m_worksheet.GetName().GetString());
    return S_OK;
  });
}
// Renames the worksheet itself. A null BSTR stands for an empty string by COM convention, and an
// exception from the rename reaches the program as error information through Guard.
HRESULT Problem::put_Name(BSTR value) {
  return Guard([&] {
    m_worksheet.PutName(value != nullptr ? value : L"");
    return S_OK;
  });
}

HRESULT Problem::get_Solver(IDispatch** value) { return ChildResult(ProblemSlot::Solver, value); }
HRESULT Problem::put_Solver(IDispatch* value) {
  if (value == nullptr) return E_POINTER;
  // The assignment takes a reference to the new solver and releases the old one. The owner is not
  // set here, since GetChild sets it on the next hand-out.
  m_children[static_cast<size_t>(ProblemSlot::Solver)] = value;
  return S_OK;
}

HRESULT Problem::get_Engine(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&] {
    CComPtr<IDispatch> engines;
    HRESULT hr = GetChild(ProblemSlot::Engines, &engines);
    if (hr == CLASS_E_CLASSNOTAVAILABLE) return SDKError(2);
    if (FAILED(hr)) return hr;
    // solver_eng names the engine (1, 2, 3...); missing, 0 or beyond the engines the automatic
    // choice of solver_lin: 1 the LP engine (2), else the nonlinear one (1).
    VARIANT count;
    VariantInit(&count);
    long engineCount = 0;
    // If the count cannot be read, engineCount stays 0, every stored number is then out of range,
    // and the automatic choice below applies.
    if (SUCCEEDED(InvokeByName(engines, L"Count", DISPATCH_PROPERTYGET, {}, &count)) &&
        SUCCEEDED(VariantChangeType(&count, &count, 0, VT_I4)))
      engineCount = count.lVal;
    VariantClear(&count);
    long number = 0;
    if (const auto eng = ReadNameInteger(m_worksheet, L"solver_eng")) number = *eng;
    // Names count engines from 1, the collection from 0. With five engines, "=3" gives position 2.
    // "=7" is out of range, so solver_lin decides: "=1" gives number 2 and position 1, anything
    // else or a missing name gives position 0.
    if (number < 1 || number > engineCount) {
      const auto lin = ReadNameInteger(m_worksheet, L"solver_lin");
      number = lin && *lin == 1 ? 2 : 1;
    }
    return ItemOf(ProblemSlot::Engines, static_cast<int32_t>(number - 1), value);
  });
}

HRESULT Problem::put_Engine(IDispatch* value) {
  if (value == nullptr) return E_POINTER;
  return Guard([&] {
    CComPtr<IDispatch> engines;
    HRESULT hr = GetChild(ProblemSlot::Engines, &engines);
    // An unavailable engine collection does not stop the put, because the position is read from
    // the engine object itself.
    if (FAILED(hr) && hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
    VARIANT index;
    VariantInit(&index);
    hr = InvokeByName(value, L"Index", DISPATCH_PROPERTYGET, {}, &index);
    if (FAILED(hr)) return hr;
    hr = VariantChangeType(&index, &index, 0, VT_I4);
    // A failed in-place conversion leaves the original value in the VARIANT, which may own memory
    // and so must be cleared. After success it holds a plain integer and needs no clearing.
    if (FAILED(hr)) {
      VariantClear(&index);
      return SDKError(44);
    }
    try {
      Excel::CExcelNameCollection names = m_worksheet.GetNames();
      // Numbers, as the model's own writer keeps them: a text "3" would read as engine 0.
      names.AddLong(L"solver_eng", index.lVal + 1, FALSE);
      // Position 1 is stored as solver_eng 2 and solver_lin 1, position 0 as 1 and 2, so for these
      // two the automatic choice in get_Engine agrees with the stored number. Position 3 is stored
      // as 4 and 2, and solver_eng alone identifies it.
      names.AddLong(L"solver_lin", index.lVal == 1 ? 1 : 2, FALSE);
    } catch (Excel::CComException&) {
      return Error(L"Cannot set the internal name.");
    }
    return S_OK;
  });
}

HRESULT Problem::get_Model(IDispatch** value) { return ChildResult(ProblemSlot::Model, value); }
HRESULT Problem::get_Case(IDispatch** value) { return ChildResult(ProblemSlot::Case, value); }
HRESULT Problem::put_Case(IDispatch* value) {
  if (value == nullptr) return E_POINTER;
  CComPtr<IDispatch>& held = m_children[static_cast<size_t>(ProblemSlot::Case)];
  if (held) {
    held = value;
    // The owner has to be set now, because the Case slot is not among those GetChild rebinds on
    // hand-out.
    if (auto* owned = dynamic_cast<CProblemChild*>(value)) owned->SetOwner(m_anchor);
  }
  return S_OK;
}

HRESULT Problem::get_VarDecision(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&] {
    EnsureModelObjects();
    return ItemOf(ProblemSlot::Variables, currentDecision, value);
  });
}
HRESULT Problem::put_VarDecision(IDispatch* value) {
  if (value == nullptr) return E_POINTER;
  return Guard([&] {
    EnsureModelObjects();
    VARIANT index;
    VariantInit(&index);
    HRESULT hr = InvokeByName(value, L"Index", DISPATCH_PROPERTYGET, {}, &index);
    if (SUCCEEDED(hr)) hr = VariantChangeType(&index, &index, 0, VT_I4);
    if (FAILED(hr)) {
      VariantClear(&index);
      return hr;
    }
    // Only the position is kept, not the block passed in, so get_VarDecision returns whatever the
    // collection holds there. It is stored once reading and conversion have succeeded; a failure
    // leaves the earlier choice in place.
    currentDecision = index.lVal;
    return S_OK;
  });
}

HRESULT Problem::get_FcnConstraint(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&] {
    EnsureModelObjects();
    return ItemOf(ProblemSlot::Functions, currentConstraint, value);
  });
}
HRESULT Problem::put_FcnConstraint(IDispatch* value) {
  if (value == nullptr) return E_POINTER;
  return Guard([&] { return PutFunctionBlock(value, false); });
}

HRESULT Problem::get_FcnObjective(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&] {
    EnsureModelObjects();
    // A negative position means that no objective is set. It has to be caught here, before it is
    // passed to the collection as an index.
    if (currentObjective < 0) return Error(L"Objective Function is not defined.");
    return ItemOf(ProblemSlot::Functions, currentObjective, value);
  });
}
HRESULT Problem::put_FcnObjective(IDispatch* value) {
  if (value == nullptr) return E_POINTER;
  return Guard([&] { return PutFunctionBlock(value, true); });
}

HRESULT Problem::PutFunctionBlock(IDispatch* block, bool objective) {
  // Reads a member late bound and converts it to a 32-bit integer. The VARIANT is cleared on each
  // path, and the output is written only on success.
  const auto readInt = [&](const wchar_t* member, int32_t* out) {
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = InvokeByName(block, member, DISPATCH_PROPERTYGET, {}, &v);
    if (SUCCEEDED(hr)) hr = VariantChangeType(&v, &v, 0, VT_I4);
    if (SUCCEEDED(hr)) *out = v.lVal;
    VariantClear(&v);
    return hr;
  };
  const int32_t wanted = objective ? Function_Type_Objective : Function_Type_Constraint;
  int32_t type = 0;
  // An objective's type is checked before the model is read, a constraint's only after. An
  // objective of the wrong type is therefore refused without any synchronisation.
  if (objective) {
    HRESULT hr = readInt(L"FunctionType", &type);
    if (FAILED(hr)) return hr;
    if (type != wanted) return Error(L"Different Function Type");
  }
  EnsureModelObjects();
  if (!objective) {
    HRESULT hr = readInt(L"FunctionType", &type);
    if (FAILED(hr)) return hr;
    if (type != wanted) return Error(L"Different Function Type");
  }
  auto* child = dynamic_cast<CProblemChild*>(block);
  // A block that has an owner is taken as already in the collection, so its Index becomes the
  // current position. A free block, or an object that is no CProblemChild, is added to the
  // collection instead.
  if (child != nullptr && child->OwnerProblem() != nullptr) {
    int32_t index = -1;
    HRESULT hr = readInt(L"Index", &index);
    if (FAILED(hr)) return hr;
    (objective ? currentObjective : currentConstraint) = index;
  } else {
    CComPtr<IDispatch> functions;
    HRESULT hr = GetChild(ProblemSlot::Functions, &functions);
    if (FAILED(hr)) return hr;
    VARIANT item;
    VariantInit(&item);
    // The VARIANT only borrows the caller's reference for the length of the call, so it is neither
    // given its own nor cleared.
    item.vt = VT_DISPATCH;
    item.pdispVal = block;
    hr = InvokeByName(functions, L"Add", DISPATCH_METHOD, {item}, nullptr);
    if (FAILED(hr)) return hr;
    // Set only once Add has succeeded, so a refused block gets no owner here.
    if (child != nullptr) child->SetOwner(m_anchor);
  }
  if (!objective) return S_OK;
  VARIANT name;
  VariantInit(&name);
  HRESULT hr = InvokeByName(block, L"Name", DISPATCH_PROPERTYGET, {}, &name);
  if (FAILED(hr)) return hr;
  if (name.vt != VT_BSTR) {
    VariantClear(&name);
    return Error(L"Cannot set the internal name.");
  }
  try {
    // The objective is also recorded in the worksheet: the block's Name is read as a cell
    // reference, and solver_opt is made to refer to that range.
    Excel::CExcelRange range = Excel::g_excelApp.GetRange(name.bstrVal);
    VariantClear(&name);
    m_worksheet.GetNames().AddRange(L"solver_opt", range, FALSE);
  } catch (Excel::CComException&) {
    // Needed when GetRange threw before the text was freed. If AddRange threw, the VARIANT is
    // already empty and clearing it again has no effect.
    VariantClear(&name);
    return Error(L"Cannot set the internal name.");
  }
  return S_OK;
}

HRESULT Problem::get_ObjectiveIndex(int32_t* value) {
  if (value == nullptr) return E_POINTER;
  *value = 0;
  return S_OK;
}
HRESULT Problem::put_ObjectiveIndex(int32_t) { return S_OK; }

HRESULT Problem::get_Engines(IDispatch** value) { return ChildResult(ProblemSlot::Engines, value); }
HRESULT Problem::get_Solvers(IDispatch** value) { return ChildResult(ProblemSlot::Solvers, value); }
HRESULT Problem::get_Evaluators(IDispatch** value) { return ChildResult(ProblemSlot::Evaluators, value); }
// The names are read first, so the program receives the collection after synchronisation rather
// than a newly made one.
HRESULT Problem::get_Variables(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&] {
    EnsureModelObjects();
    return GetChild(ProblemSlot::Variables, value);
  });
}
HRESULT Problem::get_Functions(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&] {
    EnsureModelObjects();
    return GetChild(ProblemSlot::Functions, value);
  });
}
HRESULT Problem::get_Cases(IDispatch** value) { return ChildResult(ProblemSlot::Cases, value); }

HRESULT Problem::Init(VARIANT worksheet) {
  return Guard([&] {
    const Excel::CExcelWorksheet previous = m_worksheet;
    try {
      const VARIANT& given = Deref(worksheet);
      if (given.vt == VT_DISPATCH && given.pdispVal != nullptr) {
        // Only a worksheet binds a problem: another object (a chart sheet, a range) is refused.
        Excel::CExcelWorksheet sheet(given.pdispVal, FALSE);
        // The VARIANT keeps its own reference, so another is added for the wrapper that will be
        // kept. m_worksheet is assigned only after the type check, so a refused object leaves the
        // earlier binding in place.
        sheet.GetIDispatch()->AddRef();
        Excel::CExcelWorksheet held(sheet.GetIDispatch(), TRUE);
        if (held.GetType() != -4167) return Error(L"Invalid Worksheed.");
        m_worksheet = held;
      } else if (IsMissing(given) || given.vt == VT_EMPTY || (given.vt == VT_DISPATCH && given.pdispVal == nullptr)) {
        m_worksheet = Excel::g_excelApp.GetActiveSheet();
      } else {
        return Error(L"Invalid Worksheed.");
      }
      if (m_worksheet.GetIDispatch() == nullptr) return Error(L"Invalid Worksheed.");
    } catch (Excel::CComException&) {
      return Error(L"Invalid Worksheed.");
    }
    // The children describe the model as read before, so they go even when the same worksheet is
    // given again; the next use reads the names anew.
    ReleaseChildren();
    Excel::CExcelName typ;
    // Only a worksheet without solver_typ receives the two starting names; existing settings are
    // not overwritten.
    if (!m_worksheet.GetNames().TryGetItem(L"solver_typ", typ)) {
      Excel::CExcelNameCollection names = m_worksheet.GetNames();
      names.AddLong(L"solver_typ", 2, TRUE);
      names.AddLong(L"solver_ver", 70, TRUE);
    }
    Excel::g_excelApp.SetUseNames(GetNameNumber(L"solver_dns", m_worksheet, 1) != 0 ? 1 : 0);
    // Skipped for the worksheet already bound, for which an earlier bind has made this attempt.
    if (previous.GetIDispatch() != m_worksheet.GetIDispatch()) RebuildFromZym();
    return S_OK;
  });
}

HRESULT Problem::Load(VARIANT areaOrModelName, VARIANT fileFormat) {
  return Guard([&] {
    int32_t format = 0;
    if (!ReadFileFormat(fileFormat, &format)) return Error(L"Not supported file format.");
    if (format != File_Format_XLStd && format != File_Format_XLZYM && format != File_Format_XLWB)
      return Error(L"Not supported file format.");
    // Keeps the problem's worksheet active until the lambda returns by any path. A text area is
    // resolved through the application, so a plain "A1:A5" means cells of the active sheet.
    CActiveWorksheet active(*this);
    // This format uses neither the area nor the model name; both are ignored.
    if (format == File_Format_XLWB) {
      if (Ambrel::Macro::ImportWhatsBestModel(false) != 0)
        return Error(L"What's Best model contains inconsistencies and cannot be loaded.");
      return S_OK;
    }
    const VARIANT& given = Deref(areaOrModelName);
    CComVariant area(L"");
    CComVariant modelName(L"");
    if (format == File_Format_XLStd) {
      try {
        Excel::CExcelRange range;
        if (given.vt == VT_DISPATCH && given.pdispVal != nullptr) {
          given.pdispVal->AddRef();
          range.AttachDispatch(given.pdispVal, TRUE);
        } else if (given.vt == VT_BSTR) {
          range = Excel::g_excelApp.GetRange(given.bstrVal != nullptr ? given.bstrVal : L"");
        } else {
          return Error(L"Wrong input parameter.");
        }
        // The external form includes workbook and sheet, so an area passed as a range on another
        // sheet keeps its meaning.
        area = range.GetExternalAddress().GetString();
      } catch (Excel::CComException&) {
        return Error(L"Wrong input parameter.");
      }
    } else {
      if (given.vt != VT_BSTR) return Error(L"Wrong input parameter.");
      modelName = given.bstrVal != nullptr ? given.bstrVal : L"";
    }
    CComVariant merge(false);
    VARIANT kind = IntVariant(format == File_Format_XLStd ? 1 : 2);
    if (SolvLoad(area, merge, kind, modelName) != 0) return Error(L"Error in loading of the model.");
    return S_OK;
  });
}

HRESULT Problem::Save(VARIANT area, VARIANT modelName, VARIANT fileFormat) {
  return Guard([&] {
    int32_t format = 0;
    if (!ReadFileFormat(fileFormat, &format) || (format != File_Format_XLStd && format != File_Format_XLZYM))
      return Error(L"Not supported file format");
    CActiveWorksheet active(*this);
    CComVariant areaCopy;
    areaCopy.Copy(&Deref(area));
    // The copies hold what a by-reference argument points at. Neither type is checked here: an
    // omitted name goes on to SolvSave still carrying its missing marker.
    CComVariant nameCopy;
    nameCopy.Copy(&Deref(modelName));
    VARIANT kind = IntVariant(format == File_Format_XLStd ? 1 : 2);
    if (SolvSave(areaCopy, kind, nameCopy) != 0) return Error(L"Error in saving of the model.");
    return S_OK;
  });
}

HRESULT Problem::get_ProblemConvex(int32_t* value) {
  if (value == nullptr) return E_POINTER;
  *value = m_convexity;
  return S_OK;
}
HRESULT Problem::put_ProblemConvex(int32_t value) {
  m_convexity = value;
  return S_OK;
}

// ---- the guard and the solve core's reading ---------------------------------------------------------

CActiveWorksheet::CActiveWorksheet(Problem& problem)
    : m_screen(std::make_unique<Excel::CExcelDisableScreenUpdating>(&Excel::g_excelApp)),
      m_previous(Excel::g_excelApp.GetActiveSheet()) {
  // The initialisers have already noted the earlier active sheet; activating sooner would record
  // the problem's own sheet instead. If this call throws, the destructor body does not run, and
  // only the members already built are destroyed.
  problem.Worksheet().Activate();
}

CActiveWorksheet::~CActiveWorksheet() {
  // An exception leaving a destructor would end the process, so a sheet that can no longer be
  // activated is ignored. m_screen is destroyed after this body, so the screen guard still covers
  // the switch back.
  try {
    if (m_previous.GetIDispatch() != nullptr) m_previous.Activate();
  } catch (Excel::CComException&) {
  } catch (...) {
  }
}

// Builds the macro text for calling an export by module path. With CALL, C:\a.xll, a comma and
// __RunProblem it gives CALL("C:\a.xll","__RunProblem", "J"). The type text J declares a long
// integer result and no arguments. Quotes in the path are doubled, as a formula string requires.
std::wstring AddinCallText(const wchar_t* callName, const wchar_t* modulePath, const wchar_t* separator,
                           const wchar_t* exportName) {
  std::wstring path;
  for (const wchar_t* p = modulePath; *p != L'\0'; ++p) {
    path += *p;
    if (*p == L'"') path += L'"';
  }
  return std::wstring(callName) + L"(\"" + path + L"\"" + separator + L"\"" + exportName + L"\"" + separator +
         L" \"J\")";
}

namespace {

bool CallAddinExport(const wchar_t* exportName) {
  wchar_t path[261] = {};
  const DWORD length = GetModuleFileNameW(GetAddinModule(), path, 261);
  // The function returns 0 on failure and the full buffer size, 261, when the path was cut off.
  // Either would give a call to the wrong module.
  if (length == 0 || length > 260) throw CSolverException(51);
  const CString separator = Excel::g_excelApp.GetListSeparator();
  Excel::CExcelDict dict(Excel::g_excelApp);
  // The function name and the list separator both come from the running Excel, so the text matches
  // its language and regional settings.
  const CString call = dict.TranslateName(L"CALL");
  const std::wstring text = AddinCallText(call.GetString(), path, separator.GetString(), exportName);
  VARIANT answer = Excel::g_excelApp.ExecuteExcel4Macro(text.c_str());
  VARIANT number;
  VariantInit(&number);
  // An Excel error value does not convert to an integer, so a call that failed inside the macro
  // becomes error 51 instead of a false answer. The answer is cleared before the throw, which
  // would otherwise leak it.
  const HRESULT hr = VariantChangeType(&number, &answer, 0, VT_I4);
  VariantClear(&answer);
  if (FAILED(hr)) throw CSolverException(51);
  return number.lVal != 0;
}

}  // namespace

// Both functions can throw, so code called from automation has to run them under Guard.
bool RunProblemInExcel() { return CallAddinExport(L"__RunProblem"); }
bool StopProblemInExcel() { return CallAddinExport(L"__StopProblem"); }

// ---- the member table ---------------------------------------------------------------------------

namespace {

using ole::atl::Method;
using ole::atl::NotImplemented;
using ole::atl::PropGet;
using ole::atl::PropPut;

// A property's getter and putter share one id, and Invoke receives that id. Renumbering an entry
// would break programs that stored the ids when they were built.
const OleMemberDesc kMembers[] = {
    PropGet<&Problem::get_ProblemType>(1, L"ProblemType"),
    PropPut<&Problem::put_ProblemType>(1, L"ProblemType"),
    PropGet<&Problem::get_Name>(2, L"Name"),
    PropPut<&Problem::put_Name>(2, L"Name"),
    PropGet<&Problem::get_Solver>(4, L"Solver"),
    PropPut<&Problem::put_Solver>(4, L"Solver"),
    PropGet<&Problem::get_Engine>(5, L"Engine"),
    PropPut<&Problem::put_Engine>(5, L"Engine"),
    PropGet<&Problem::get_Model>(6, L"Model"),
    PropGet<&Problem::get_Case>(7, L"Case"),
    PropPut<&Problem::put_Case>(7, L"Case"),
    NotImplemented(8, L"VarUncertain", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(8, L"VarUncertain", INVOKE_PROPERTYPUT),
    NotImplemented(9, L"FcnUncertain", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(9, L"FcnUncertain", INVOKE_PROPERTYPUT),
    PropGet<&Problem::get_VarDecision>(10, L"VarDecision"),
    PropPut<&Problem::put_VarDecision>(10, L"VarDecision"),
    PropGet<&Problem::get_FcnConstraint>(11, L"FcnConstraint"),
    PropPut<&Problem::put_FcnConstraint>(11, L"FcnConstraint"),
    PropGet<&Problem::get_FcnObjective>(12, L"FcnObjective"),
    PropPut<&Problem::put_FcnObjective>(12, L"FcnObjective"),
    PropGet<&Problem::get_ObjectiveIndex>(13, L"ObjectiveIndex"),
    PropPut<&Problem::put_ObjectiveIndex>(13, L"ObjectiveIndex"),
    NotImplemented(14, L"VarRecourse", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(14, L"VarRecourse", INVOKE_PROPERTYPUT),
    NotImplemented(15, L"VarCase", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(15, L"VarCase", INVOKE_PROPERTYPUT),
    NotImplemented(16, L"FcnCase", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(16, L"FcnCase", INVOKE_PROPERTYPUT),
    NotImplemented(17, L"FcnSoftConst", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(17, L"FcnSoftConst", INVOKE_PROPERTYPUT),
    PropGet<&Problem::get_Engines>(18, L"Engines"),
    PropGet<&Problem::get_Solvers>(19, L"Solvers"),
    PropGet<&Problem::get_Evaluators>(20, L"Evaluators"),
    PropGet<&Problem::get_Variables>(21, L"Variables"),
    PropGet<&Problem::get_Functions>(22, L"Functions"),
    PropGet<&Problem::get_Cases>(23, L"Cases"),
    Method<&Problem::Init>(24, L"Init", L"Worksheet?"),
    Method<&Problem::Load>(25, L"Load", L"AreaOrModelName?,FileFormat?"),
    Method<&Problem::Save>(26, L"Save", L"Area,ModelName?,FileFormat?"),
    PropGet<&Problem::get_ProblemConvex>(27, L"ProblemConvex"),
    PropPut<&Problem::put_ProblemConvex>(27, L"ProblemConvex"),
};
const OleTypeDesc kInterface = AMBREL_OM_INTERFACE_DESC(ClassId::Problem, kMembers, L"Problem of Ambrel SDK.");

}  // namespace

// Objects at namespace scope are initialised from top to bottom within a file, so the binding
// belongs below the member table and the description whose address it passes on.
AMBREL_OM_CLASS(Problem, kInterface)

}  // namespace Ambrel::COMSDK
