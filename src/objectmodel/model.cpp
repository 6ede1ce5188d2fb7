// Model, DependMatrix, ModelParam and ModelParamCollection (see model.h).
#include "objectmodel/model.h"

#include <afxwin.h>

#include <cwctype>

#include "hostbridge/com_exception.h"
#include "macroapi/macro_args.h"
#include "macroapi/macro_exports.h"
#include "model/model_addin.h"
#include "modelformat/name_reads.h"
#include "modelformat/names_updater.h"
#include "objectmodel/model_analysis.h"
#include "solve/interpreter_stores.h"
#include "solve/solve_context.h"

namespace Ambrel::COMSDK {
namespace {

// Function_Type and Variable_Type values the model counts by.
constexpr int32_t kObjectiveType = 4, kConstraintType = 8, kDecisionType = 4;
// The object model's errors for a matrix position outside it and a read while the model check fills it.
constexpr int32_t kIndexError = 27, kFastUpdateError = 52;

// An omitted argument, as a macro omits one.
VARIANT Missing() { return Ambrel::Macro::ErrorResult(DISP_E_PARAMNOTFOUND); }
using Ambrel::Macro::BoolResult;

// Copies the numbers into a one-dimensional, zero-based array of 32-bit integers. An empty vector
// gives an array with no elements, not an empty variant, so a caller can still ask for its bounds.
HRESULT IntArray(const std::vector<int32_t>& values, VARIANT* value) {
  if (!value) return E_POINTER;
  // Made empty first, so the caller holds a valid variant even when the array cannot be created.
  VariantInit(value);
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
  if (!array) return E_OUTOFMEMORY;
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
    int32_t x = values[static_cast<size_t>(i)];
    SafeArrayPutElement(array, &i, &x);
  }
  value->vt = VT_ARRAY | VT_I4;
  // Ownership passes to the variant; the caller frees the array by clearing it.
  value->parray = array;
  return S_OK;
}

// Compares without regard to case. The loop stops at the end of the shorter text, so the last test
// is what refuses a mere prefix: "Show" does not equal "ShowSplash".
bool SameName(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return i == a.size() && !b[i];
}

// Calls the macro export with true as its first argument and the other three omitted. DependCheck
// uses it both before and after the check.
int32_t Finish() {
  VARIANT keep = BoolResult(true), a = Missing(), b = Missing(), c = Missing();
  return SolvFinish(keep, a, b, c);
}

// The settings of the add-in kept in the registry profile.
constexpr const wchar_t* kProfileSection = L"7.0";
// Without an application object the answer is 1, the same default that an absent entry gives, so
// both settings read as on until something is stored.
int ProfileInt(const wchar_t* entry) {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileInt(kProfileSection, entry, 1) : 1;
}
bool WriteProfileInt(const wchar_t* entry, int value) {
  CWinApp* app = AfxGetApp();
  return app && app->WriteProfileInt(kProfileSection, entry, value);
}

}  // namespace

// ---- DependMatrix --------------------------------------------------------------------------------

HRESULT DependMatrix::Checked(DependencyMatrix::Status status) {
  // Any status other than Ok and FastUpdate becomes the index error, including one added to the
  // enumeration later.
  switch (status) {
    case DependencyMatrix::Status::Ok: return S_OK;
    case DependencyMatrix::Status::FastUpdate: return SDKError(kFastUpdateError);
    default: return SDKError(kIndexError);
  }
}

// This and the getters below use m_matrix without testing it for null, so a DependMatrix must have
// a matrix before it is handed out. Store keeps to this by attaching only a matrix that is not
// null.
HRESULT DependMatrix::get_IsEmpty(int16_t* value) {
  if (!value) return E_POINTER;
  *value = m_matrix->IsEmpty() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
HRESULT DependMatrix::get_IsSparse(int16_t* value) {
  if (!value) return E_POINTER;
  *value = VARIANT_TRUE;
  return S_OK;
}
HRESULT DependMatrix::get_ArrayOrder(int32_t* value) {
  if (!value) return E_POINTER;
  *value = -1;  // by column
  return S_OK;
}
// Storage is by column, as ArrayOrder reports, so the major dimension is the columns and the minor
// one the rows. Changing the order would mean changing these three getters together.
HRESULT DependMatrix::get_MajorDim(int32_t* value) { return get_Columns(value); }
HRESULT DependMatrix::get_MinorDim(int32_t* value) { return get_Rows(value); }
HRESULT DependMatrix::get_Rows(int32_t* value) {
  if (!value) return E_POINTER;
  *value = m_matrix->Rows();
  return S_OK;
}
HRESULT DependMatrix::get_Columns(int32_t* value) {
  if (!value) return E_POINTER;
  *value = m_matrix->Columns();
  return S_OK;
}
HRESULT DependMatrix::get_NumElements(int32_t* value) {
  if (!value) return E_POINTER;
  *value = m_matrix->NumElements();
  return S_OK;
}
HRESULT DependMatrix::get_Element(int32_t index, int32_t* value) {
  if (!value) return E_POINTER;
  return Checked(m_matrix->Element(index, *value));
}
// The index counts columns here, since the column is the major dimension. The matrix checks the
// range and Checked turns its status into the error.
HRESULT DependMatrix::get_MajorStart(int32_t index, int32_t* value) {
  if (!value) return E_POINTER;
  return Checked(m_matrix->MajorStart(index, *value));
}
HRESULT DependMatrix::get_MajorLength(int32_t index, int32_t* value) {
  if (!value) return E_POINTER;
  return Checked(m_matrix->MajorLength(index, *value));
}
HRESULT DependMatrix::get_MinorIndex(int32_t index, int32_t* value) {
  if (!value) return E_POINTER;
  return Checked(m_matrix->MinorIndex(index, *value));
}
// The three internal arrays are handed out as copies, so a program that changes one does not
// change the matrix.
HRESULT DependMatrix::get_InternalMajorStarts(VARIANT* value) { return IntArray(m_matrix->Starts(), value); }
HRESULT DependMatrix::get_InternalMinorIndices(VARIANT* value) { return IntArray(m_matrix->MinorIndices(), value); }
HRESULT DependMatrix::get_InternalValues(VARIANT* value) { return IntArray(m_matrix->Values(), value); }
HRESULT DependMatrix::get_Value(int32_t row, int32_t column, int32_t* value) {
  if (!value) return E_POINTER;
  return Checked(m_matrix->Value(row, column, *value));
}

// ---- Model ---------------------------------------------------------------------------------------

void Model::FinalRelease() {
  m_matrices.clear();
  m_params.Release();
}

HRESULT Model::get_Problem(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  Problem* problem = OwnerProblem();
  if (!problem) return Error(L"Problem is not defined");
  *value = static_cast<IProblem*>(problem);
  (*value)->AddRef();
  return S_OK;
}

// The sum of Size over the blocks of a collection whose type member equals `type`; type 0 (All)
// counts every block.
HRESULT Model::SumSizes(const wchar_t* collection, const wchar_t* typeMember, int32_t type, int32_t* value) {
  if (!value) return E_POINTER;
  *value = 0;
  Problem* problem = OwnerProblem();
  if (!problem) return Error(L"Problem is not defined");
  return Guard([&] {
    VARIANT blocks;
    VariantInit(&blocks);
    // The blocks are reached by member name through IDispatch, so this one routine can serve both
    // Variables and Functions.
    HRESULT hr = InvokeByName(static_cast<IProblem*>(problem), collection, DISPATCH_PROPERTYGET, {}, &blocks);
    if (FAILED(hr)) return hr;
    CComPtr<IDispatch> list;
    // Attach takes over the reference that the result already carries, so the variant must not be
    // cleared afterwards. A result of another kind is cleared instead and leaves the list null.
    if (blocks.vt == VT_DISPATCH) list.Attach(blocks.pdispVal);
    else VariantClear(&blocks);
    if (!list) return E_POINTER;
    VARIANT count;
    VariantInit(&count);
    hr = InvokeByName(list, L"Count", DISPATCH_PROPERTYGET, {}, &count);
    // Converted in place, so the count can be read as a 32-bit integer whatever numeric type the
    // collection returned.
    if (SUCCEEDED(hr)) hr = VariantChangeType(&count, &count, 0, VT_I4);
    if (FAILED(hr)) return hr;
    int32_t total = 0;
    for (int32_t i = 0; i < count.lVal; ++i) {
      VARIANT item;
      VariantInit(&item);
      hr = InvokeItem(list, i, &item);
      if (FAILED(hr)) return hr;
      // A block that is not an object ends the whole sum with an error; the caller's value is
      // still the 0 set at the start.
      if (item.vt != VT_DISPATCH || !item.pdispVal) {
        VariantClear(&item);
        return E_POINTER;
      }
      CComPtr<IDispatch> block;
      block.Attach(item.pdispVal);
      VARIANT kind, size;
      VariantInit(&kind);
      VariantInit(&size);
      hr = InvokeByName(block, typeMember, DISPATCH_PROPERTYGET, {}, &kind);
      if (SUCCEEDED(hr)) hr = VariantChangeType(&kind, &kind, 0, VT_I4);
      if (FAILED(hr)) return hr;
      // The comparison is exact, not a bit test: asking for 12 does not count blocks of type 4 or
      // 8.
      if (type != 0 && kind.lVal != type) continue;
      hr = InvokeByName(block, L"Size", DISPATCH_PROPERTYGET, {}, &size);
      if (SUCCEEDED(hr)) hr = VariantChangeType(&size, &size, 0, VT_I4);
      if (FAILED(hr)) return hr;
      // With blocks of type 4 and size 3, type 8 and size 5, and type 4 and size 2, asking for
      // type 4 gives 5 and asking for type 0 gives 10.
      total += size.lVal;
    }
    *value = total;
    return S_OK;
  });
}

HRESULT Model::get_NumVariables(int32_t type, int32_t* value) {
  return SumSizes(L"Variables", L"VariableType", type, value);
}
HRESULT Model::get_NumFunctions(int32_t type, int32_t* value) {
  return SumSizes(L"Functions", L"FunctionType", type, value);
}

// Wraps a matrix in a new COM object and files it under the key, replacing an earlier entry. A
// null matrix leaves the new object as it was created. Failure is not reported: the key is simply
// missing afterwards, so a caller that needs the entry has to look it up again.
void Model::Store(int32_t key, std::shared_ptr<DependencyMatrix> matrix) {
  CComPtr<IDispatch> held;
  if (FAILED(CreateObject(ClassId::DependMatrix, IID_IDispatch, reinterpret_cast<void**>(&held)))) return;
  if (auto* m = dynamic_cast<DependMatrix*>(held.p)) {
    if (matrix) m->Attach(std::move(matrix));
    m_matrices[key] = held;
  }
}

HRESULT Model::get_AllGradDepend(int32_t functionType, VARIANT variableType, IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&] {
    int32_t v = 0;
    VARIANT number;
    VariantInit(&number);
    // An omitted or empty variable type leaves 0, which the key below turns into decision
    // variables.
    if (variableType.vt != VT_ERROR && variableType.vt != VT_EMPTY) {
      const HRESULT hr = VariantChangeType(&number, &variableType, 0, VT_I4);
      if (FAILED(hr)) return hr;
      v = number.lVal;
    }
    // The variable type is moved up two bits and combined with the function type. Constraints by
    // decision variables give 8 | (4 * 4) = 24, and the objective gives 4 | 16 = 20. DependCheck
    // stores under the same formula, so the two must change together.
    const int32_t key = functionType | ((v == 0 ? kDecisionType : v) * 4);
    // A pair that no check has filled gets an object of its own, so repeated reads return the same
    // one until the next DependCheck clears the map.
    if (!m_matrices.count(key)) Store(key, nullptr);
    const auto it = m_matrices.find(key);
    if (it == m_matrices.end()) return E_OUTOFMEMORY;
    *value = it->second;
    (*value)->AddRef();
    return S_OK;
  });
}

namespace {

// What the dependency callback fills during one check.
struct DependCheckState {
  // Compared with the callback's user pointer, so a report registered for another model is
  // ignored.
  Model* model = nullptr;
  int32_t constraintRows = 0, columns = 0;
  bool withObjective = false;
  DependencyCollector collector;
  // Set by the start report. Until then the collector has no sizes, so elements and the end report
  // are passed over.
  bool started = false;
};

}  // namespace

// Receives the dependency reports of a check. Code -2 starts a matrix and -1 ends it; any other
// code is the value of an element, with its row in first and its column in second. The state comes
// through data, and every path returns 1.
int32_t Model::DependencyCallback(SolveContext*, void* user, intptr_t first, intptr_t second, int32_t code,
                                  void* data) {
  auto* state = static_cast<DependCheckState*>(data);
  if (!state || user != state->model) return 1;
  if (code == -2) {
    // The sizes come from the check's diagnosis when it left one, else from the problem's blocks;
    // the start report's own numbers are not relied on.
    int32_t rows = state->constraintRows + (state->withObjective ? 1 : 0);
    // Without a diagnosis the objective is taken as the row after the constraints: 3 constraints
    // and an objective give 4 rows with the objective at index 3. Without an objective the index
    // is -1.
    int32_t objectiveRow = state->withObjective ? state->constraintRows : -1;
    int32_t columns = state->columns;
    // The diagnosis record, tagged as such (an untagged buffer of its size is taken as one too).
    const ResultBufferKind kind = GetSolveBufferKind(1);
    if ((kind == ResultBufferKind::ModelDiagnosis || kind == ResultBufferKind::Raw) &&
        GetSolveBufferSize(1) >= sizeof(DiagnosisRecord)) {
      const auto* d = static_cast<const DiagnosisRecord*>(GetSolveBuffer(1));
      // The record replaces the fallback sizes only when its numbers fit together. A negative
      // objective row is accepted and means that there is no objective.
      if (d->functions >= 0 && d->variables >= 0 && d->objectiveRow < d->functions) {
        rows = d->functions;
        objectiveRow = d->objectiveRow;
        columns = d->variables;
      }
    }
    const bool objective = objectiveRow >= 0 && objectiveRow < rows;
    // The collector is given the number of constraint rows without the objective: 4 rows with the
    // objective at index 3 are passed as 3 rows and objective row 3.
    state->collector.Start(objective ? rows - 1 : rows, columns, objective ? objectiveRow : -1, objective);
    state->started = true;
    (void)first;
    (void)second;
  } else if (code == -1) {
    if (state->started) state->collector.End();
  } else if (state->started) {
    state->collector.Element(static_cast<int32_t>(first), static_cast<int32_t>(second), code);
  }
  return 1;
}

// Runs a model check and keeps the dependencies it reports. The order matters: the level is
// written to the worksheet, the callback is registered, the check runs, the callback is removed,
// and only then are the collected matrices stored. The problem's type and convexity are updated
// from the check's text on the way out.
HRESULT Model::DependCheck(int16_t transformed, VARIANT checkFor) {
  Problem* problem = OwnerProblem();
  if (!problem) return Error(L"Problem is not defined");
  return Guard([&] {
    GetModelAddin().GetEngineList();
    // Lives to the end of this lambda, so the worksheet stays active for the macro calls made
    // inside it.
    CActiveWorksheet active(*problem);
    Finish();
    problem->EnsureModelObjects();
    // Dropped before the check, so one that fails part way leaves no matrices of an earlier model
    // behind.
    m_matrices.clear();

    // Dependencies come from the check's diagnosis, which levels 2 to 4 run: an omitted level is 2.
    int32_t level = 2;
    // The level may arrive as any type that converts to an integer, such as the text "3"; one that
    // does not convert ends the call before anything is written.
    if (checkFor.vt != VT_ERROR && checkFor.vt != VT_EMPTY) {
      VARIANT number;
      VariantInit(&number);
      const HRESULT hr = VariantChangeType(&number, &checkFor, 0, VT_I4);
      if (FAILED(hr)) return hr;
      level = number.lVal;
    }
    try {
      CExcelNamesUpdater updater(problem->Worksheet(), 0);
      updater.AddInt(L"solver_mda", level);
      // A failed write returns here, before the callback is registered, so there is nothing to
      // undo.
      if (!updater.FlushNames()) return Error(L"Cannot set the parameter.");
    } catch (Excel::CComException& failure) {
      return Error(failure.GetErrorMessage());
    }

    DependCheckState state;
    state.model = this;
    // The results are not tested: a failed count leaves 0, and these numbers serve only when the
    // check leaves no usable diagnosis.
    get_NumFunctions(kConstraintType, &state.constraintRows);
    get_NumVariables(kDecisionType, &state.columns);
    state.withObjective = problem->currentObjective >= 0;
    // The callback is given the address of a local variable, so it has to be removed before this
    // lambda ends.
    RegisterDependencyCallback(this, reinterpret_cast<void*>(&Model::DependencyCallback), &state, 256);
    VARIANT flag;
    VariantInit(&flag);
    flag.vt = VT_INT;
    flag.intVal = transformed ? 1 : 0;
    SolvModelCheck(flag);
    VARIANT item;
    VariantInit(&item);
    item.vt = VT_I4;
    item.lVal = 28;
    VARIANT typeText = SolvModelGet(item, Missing());
    // From here on no report can reach the local state. Code added between the two registrations
    // must not return early.
    RegisterDependencyCallback(nullptr, nullptr, nullptr, 0);

    // When no start report came, nothing is stored, and get_AllGradDepend then supplies newly
    // created matrices.
    if (state.started) {
      // The keys are 24 here and 20 below, the ones get_AllGradDepend forms when the variable type
      // is omitted.
      if (state.collector.constraints) Store(kConstraintType | (kDecisionType * 4), state.collector.constraints);
      if (state.collector.objective) Store(kObjectiveType | (kDecisionType * 4), state.collector.objective);
    }
    // Any other result type leaves the problem's type and convexity unchanged. A null string
    // pointer is a valid empty BSTR, so it is passed on as empty text.
    if (typeText.vt == VT_BSTR) {
      const auto [type, convex] = ProblemTypeOfText(typeText.bstrVal ? typeText.bstrVal : L"");
      problem->put_ProblemType(type);
      problem->put_ProblemConvex(convex);
    }
    VariantClear(&typeText);
    try {
      CExcelNamesUpdater updater(problem->Worksheet(), 0);
      updater.AddInt(L"solver_mda", 0);
      updater.FlushNames();
    } catch (...) {
      // The closing write does not decide the outcome.
    }
    Finish();
    return S_OK;
  });
}

// The collection is created on the first read and then kept, so later reads return the same
// object. It gets its owner only at that time.
HRESULT Model::get_Params(IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&] {
    if (!m_params) {
      HRESULT hr = CreateObject(ClassId::ModelParamCollection, IID_IDispatch, reinterpret_cast<void**>(&m_params));
      if (FAILED(hr)) return hr;
      if (auto* params = dynamic_cast<ModelParamCollection*>(m_params.p)) params->SetOwner(m_owner);
    }
    *value = m_params;
    (*value)->AddRef();
    return S_OK;
  });
}

// ---- ModelParam and its collection ---------------------------------------------------------------

HRESULT ModelParam::get_Value(double* value) {
  // ShowSplash and LoadMacros come from the registry profile and Interpreter from a worksheet
  // name; other parameters go through ReadNames. The value is set to 0 first, so it is defined
  // even when the lookup fails.
  if (!value) return E_POINTER;
  *value = 0;
  if (!Record()) return Error(L"Parameter cannot be found.");
  const std::wstring& name = Record()->m_name;
  return Guard([&] {
    if (SameName(name, L"ShowSplash")) {
      *value = ProfileInt(L"ShowSplashScreen") != 0 ? 1 : 0;
    } else if (SameName(name, L"LoadMacros")) {
      *value = ProfileInt(L"LoadVBAMacros") != 0 ? 1 : 0;
    } else if (SameName(name, L"Interpreter")) {
      Problem* problem = OwnerProblem();
      // Needs a problem bound to a worksheet, because the setting is stored there; the two profile
      // settings work without one.
      if (!problem || !problem->IsBound()) return Error(L"Parameter cannot be found.");
      *value = GetNameNumber(L"solver_int", problem->Worksheet(), 1);
    } else if (!ReadNames(*value)) {
      return Error(L"Parameter cannot be found.");
    }
    return S_OK;
  });
}

HRESULT ModelParam::put_Value(double value) {
  // Tested before the parameter is identified, so a value out of range is refused in the same way
  // wherever it would be stored.
  if (!InBounds(value)) return Error(L"Out of bounds.");
  const std::wstring& name = Record()->m_name;
  return Guard([&] {
    if (SameName(name, L"ShowSplash") || SameName(name, L"LoadMacros")) {
      const bool ok = WriteProfileInt(SameName(name, L"ShowSplash") ? L"ShowSplashScreen" : L"LoadVBAMacros",
                                      value != 0 ? 1 : 0);
      return ok ? S_OK : Error(L"Cannot set the parameter.");
    }
    if (SameName(name, L"Interpreter")) {
      // solver_dia follows: the check level plus 1 with the add-in's interpreter, else 1.
      Problem* problem = OwnerProblem();
      if (!problem || !problem->IsBound()) return Error(L"Cannot set the parameter.");
      try {
        // The fraction is cut off, so 1.9 is stored as 1.
        const int32_t interpreter = static_cast<int32_t>(value);
        const int32_t level = static_cast<int32_t>(GetNameNumber(L"solver_mda", problem->Worksheet(), 0));
        CExcelNamesUpdater updater(problem->Worksheet(), 0);
        updater.AddInt(L"solver_int", interpreter);
        // With a stored level of 2, interpreter 1 gives 2 + 1 = 3, and any other interpreter gives
        // 1. DependCheck sets the level back to 0 when it ends, after which interpreter 1 gives 1.
        updater.AddInt(L"solver_dia", interpreter == 1 ? level + 1 : 1);
        return updater.FlushNames() ? S_OK : Error(L"Cannot set the parameter.");
      } catch (...) {
        return Error(L"Cannot set the parameter.");
      }
    }
    return WriteNames(value) ? S_OK : Error(L"Parameter cannot be found.");
  });
}

// Creates a new ModelParam on each call and binds it to the record found. The lookup can fail in
// two ways: with a failure code, which is passed on, or with no record, where its refusal text
// becomes the error.
HRESULT ModelParamCollection::get_Item(VARIANT index, IDispatch** value) {
  if (NullOut(value)) return E_POINTER;
  return Guard([&] {
    HRESULT hr = S_OK;
    std::wstring refusal;
    const CEngineParam* record = FindParamRecord(m_info.m_params, index, hr, refusal);
    if (FAILED(hr)) return hr;
    if (!record) return Error(refusal);
    CComPtr<IDispatch> held;
    hr = CreateObject(ClassId::ModelParam, IID_IDispatch, reinterpret_cast<void**>(&held));
    if (FAILED(hr)) return hr;
    auto* param = dynamic_cast<ModelParam*>(held.p);
    if (!param) return E_UNEXPECTED;
    param->Bind(&m_info, m_owner, *record);
    *value = held.Detach();
    return S_OK;
  });
}

HRESULT ModelParamCollection::get_Count(int32_t* value) {
  if (!value) return E_POINTER;
  *value = static_cast<int32_t>(m_info.m_params.Params().size());
  return S_OK;
}

// The number of items is fixed when the enumerator is created, from the same list that Count
// reports.
HRESULT ModelParamCollection::get__NewEnum(IUnknown** value) {
  return ItemEnumerator(static_cast<IModelParamCollection*>(this), static_cast<int32_t>(m_info.m_params.Params().size()),
                        value);
}

// ---- descriptions --------------------------------------------------------------------------------

namespace {

using ole::atl::Method;
using ole::atl::NotImplemented;
using ole::atl::PropGet;
using ole::atl::PropPut;

// Members listed through NotImplemented keep their name and id here without a method behind them.
// AllGradDepend can be read but not assigned, although both entries share id 8.
const OleMemberDesc kModelMembers[] = {
    PropGet<&Model::get_Problem>(1, L"Problem"),
    PropGet<&Model::get_NumVariables>(2, L"NumVariables", L"nVarType"),
    PropGet<&Model::get_NumFunctions>(3, L"NumFunctions", L"nFuncType"),
    NotImplemented(4, L"NumAllGrad", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(5, L"NumFcnHess", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(6, L"NumCorrelations", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(7, L"AllLinear", INVOKE_PROPERTYGET, VT_BOOL),
    NotImplemented(7, L"AllLinear", INVOKE_PROPERTYPUT),
    PropGet<&Model::get_AllGradDepend>(8, L"AllGradDepend", L"nFuncType,nVarType?"),
    NotImplemented(8, L"AllGradDepend", INVOKE_PROPERTYPUT),
    NotImplemented(9, L"FcnQuadratic", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(10, L"FcnHessDepend", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(11, L"VarDistribution", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(12, L"FcnDistribution", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(13, L"DistCorrelations", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(14, L"NameVariable", INVOKE_PROPERTYGET, VT_BSTR),
    NotImplemented(15, L"NameFunction", INVOKE_PROPERTYGET, VT_BSTR),
    NotImplemented(16, L"IndexVariable", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(17, L"IndexFunction", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(18, L"AllGradError", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(19, L"AllGradValue", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(20, L"FcnHessValue", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(21, L"VarIndexName", INVOKE_FUNC),
    NotImplemented(22, L"FcnIndexName", INVOKE_FUNC),
    NotImplemented(23, L"NameVarIndex", INVOKE_FUNC),
    NotImplemented(24, L"NameFcnIndex", INVOKE_FUNC),
    NotImplemented(25, L"DependTest", INVOKE_FUNC),
    Method<&Model::DependCheck>(31, L"DependCheck", L"Transformed,CheckFor?"),
    PropGet<&Model::get_Params>(32, L"Params"),
};
// The members that would build or change a matrix have no method behind them, so a program can
// only read one. Value has id 0, the default member, which lets a macro write the row and column
// directly after the object.
const OleMemberDesc kDependMatrixMembers[] = {
    NotImplemented(1, L"Create", INVOKE_FUNC),
    NotImplemented(2, L"InitDense", INVOKE_FUNC),
    NotImplemented(3, L"InitSparse", INVOKE_FUNC),
    NotImplemented(4, L"Destroy", INVOKE_FUNC),
    NotImplemented(5, L"Clear", INVOKE_FUNC),
    PropGet<&DependMatrix::get_IsEmpty>(6, L"IsEmpty"),
    PropGet<&DependMatrix::get_IsSparse>(7, L"IsSparse"),
    PropGet<&DependMatrix::get_ArrayOrder>(8, L"ArrayOrder"),
    NotImplemented(8, L"ArrayOrder", INVOKE_PROPERTYPUT),
    PropGet<&DependMatrix::get_MajorDim>(9, L"MajorDim"),
    PropGet<&DependMatrix::get_MinorDim>(10, L"MinorDim"),
    PropGet<&DependMatrix::get_Rows>(11, L"Rows"),
    PropGet<&DependMatrix::get_Columns>(12, L"Columns"),
    PropGet<&DependMatrix::get_NumElements>(13, L"NumElements"),
    PropGet<&DependMatrix::get_Element>(14, L"Element", L"Index"),
    PropGet<&DependMatrix::get_MajorStart>(15, L"MajorStart", L"Index"),
    PropGet<&DependMatrix::get_MajorLength>(16, L"MajorLength", L"Index"),
    PropGet<&DependMatrix::get_MinorIndex>(17, L"MinorIndex", L"Index"),
    PropGet<&DependMatrix::get_InternalMajorStarts>(18, L"InternalMajorStarts"),
    PropGet<&DependMatrix::get_InternalMinorIndices>(19, L"InternalMinorIndices"),
    PropGet<&DependMatrix::get_InternalValues>(20, L"InternalValues"),
    PropGet<&DependMatrix::get_Value>(0, L"Value", L"Row,Column"),
    NotImplemented(0, L"Value", INVOKE_PROPERTYPUT),
};
// Value is the default member and the only one with a setter, so assigning to the parameter object
// itself reaches put_Value.
const OleMemberDesc kModelParamMembers[] = {
    PropGet<&ModelParam::get_Value>(0, L"Value"),
    PropPut<&ModelParam::put_Value>(0, L"Value"),
    PropGet<&ModelParam::get_Name>(1, L"Name"),
    PropGet<&ModelParam::get_Default>(2, L"Default"),
    PropGet<&ModelParam::get_MaxValue>(3, L"MaxValue"),
    PropGet<&ModelParam::get_MinValue>(4, L"MinValue"),
};
// Automation reserves id -4 for the enumerator, and For Each finds it by that id and not by the
// name.
const OleMemberDesc kModelParamCollectionMembers[] = {
    PropGet<&ModelParamCollection::get_Item>(0, L"Item", L"Index"),
    PropGet<&ModelParamCollection::get_Count>(1, L"Count"),
    PropGet<&ModelParamCollection::get__NewEnum>(-4, L"_NewEnum"),
};
const OleTypeDesc kModelDesc = AMBREL_OM_INTERFACE_DESC(ClassId::Model, kModelMembers, nullptr);
const OleTypeDesc kDependMatrixDesc = AMBREL_OM_INTERFACE_DESC(ClassId::DependMatrix, kDependMatrixMembers, nullptr);
const OleTypeDesc kModelParamDesc = AMBREL_OM_INTERFACE_DESC(ClassId::ModelParam, kModelParamMembers, nullptr);
const OleTypeDesc kModelParamCollectionDesc =
    AMBREL_OM_INTERFACE_DESC(ClassId::ModelParamCollection, kModelParamCollectionMembers, nullptr);

}  // namespace

AMBREL_OM_CLASS(Model, kModelDesc)
AMBREL_OM_CLASS(DependMatrix, kDependMatrixDesc)
AMBREL_OM_CLASS(ModelParam, kModelParamDesc)
AMBREL_OM_CLASS(ModelParamCollection, kModelParamCollectionDesc)

}  // namespace Ambrel::COMSDK
