// The identities of the object model's classes (see class_ids.h), in ClassId order.
#include <array>

#include "objectmodel/class_ids.h"

namespace Ambrel::COMSDK {

namespace {

// The class's name and its default interface's name ("I" + name) share one literal.
#define AMBREL_CLASS_NAMES(id) id, L"I" #id + 1, L"I" #id

using enum ClassId;
using enum DispatchStyle;
// Holds one constant row of identity data per class and hands it out as a whole or by id. A row's
// position is its key: ClassId::CaseCollection has the value 2, so its row must be the third. The
// name macro builds one wide literal such as "IProblem" and points one character into it for the
// class name, "Problem". ProgIDs are spelled out in full because they can't be derived from the
// name: their prefixes differ between rows, and Cons_RelBuffer keeps the leading I. Registration
// and lookup by ProgID depend on these exact strings, so copy a row's pattern with care.
constexpr ClassInfo kClasses[] = {
    // id and names, version-independent ProgID, dispatch, parameter names in the name table, hidden
    {AMBREL_CLASS_NAMES(Problem), L"Ambrel32.Problem", NameTable, false, false},
    {AMBREL_CLASS_NAMES(Case), L"Ambrel32.Case", TypeLibrary, false, false},
    {AMBREL_CLASS_NAMES(CaseCollection), L"Ambrel32.CaseCollection", NameTable, false, false},
    {AMBREL_CLASS_NAMES(CaseCollectionEnum), L"Ambrel32.CaseCollectionEnum", Enumerator, false, false},
    {AMBREL_CLASS_NAMES(ProblemCollection), L"Ambrel.ProblemCollection", NameTable, false, false},
    {AMBREL_CLASS_NAMES(ProblemCollectionEnum), L"Ambrel.ProblemCollectionEnum", Enumerator, false, false},
    {AMBREL_CLASS_NAMES(Variable), L"Ambrel32.Variable", NameTable, true, false},
    {AMBREL_CLASS_NAMES(VariableCollection), L"Kestova.VariableCollection", NameTable, false, false},
    {AMBREL_CLASS_NAMES(VariableCollectionEnum), L"Ambrel32.VariableCollectionEnum", Enumerator, false, false},
    {AMBREL_CLASS_NAMES(Function), L"Ambrel32.Function", TypeLibrary, false, false},
    {AMBREL_CLASS_NAMES(FunctionCollection), L"Ambrel32.FunctionCollection", NameTable, false, false},
    {AMBREL_CLASS_NAMES(FunctionCollectionEnum), L"Ambrel32.FunctionCollectionEnum", Enumerator, false, false},
    {AMBREL_CLASS_NAMES(Solver), L"Kestova.Solver", TypeLibrary, false, false},
    {AMBREL_CLASS_NAMES(SolverCollection), L"Kestova.SolverCollection", NameTable, false, false},
    {AMBREL_CLASS_NAMES(SolverCollectionEnum), L"Ambrel32.SolverCollectionEnum", Enumerator, false, false},
    {AMBREL_CLASS_NAMES(OptIIS), L"Ambrel32.OptIIS", NameTable, false, false},
    {AMBREL_CLASS_NAMES(Statistics), L"Ambrel32.Statistics", NameTable, false, false},
    {AMBREL_CLASS_NAMES(Evaluator), L"Ambrel32.Evaluator", TypeLibrary, false, false},
    {AMBREL_CLASS_NAMES(EvaluatorCollection), L"Ambrel32.EvaluatorCollection", NameTable, false, false},
    {AMBREL_CLASS_NAMES(EventListener), L"Ambrel32.EventListener", NameTable, false, false},
    {AMBREL_CLASS_NAMES(Engine), L"Ambrel32.Engine", TypeLibrary, false, false},
    {AMBREL_CLASS_NAMES(EngineCollection), L"Kestova32.EngineCollection", NameTable, false, false},
    {AMBREL_CLASS_NAMES(EngineCollectionEnum), L"Ambrel32.EngineCollectionEnum", Enumerator, false, false},
    {AMBREL_CLASS_NAMES(EngineParam), L"Ambrel32.EngineParam", NameTable, false, false},
    {AMBREL_CLASS_NAMES(EngineParamCollection), L"Ambrel32.EngineParamCollection", NameTable, false, false},
    {AMBREL_CLASS_NAMES(EngineParamCollectionEnum), L"Ambrel.EngineParamCollectionEnum", Enumerator, false, false},
    {AMBREL_CLASS_NAMES(EngineLimit), L"Ambrel32.EngineLimit", NameTable, false, false},
    {AMBREL_CLASS_NAMES(EngineStat), L"Ambrel32.EngineStat", NameTable, false, false},
    {AMBREL_CLASS_NAMES(Model), L"Ambrel32.Model", TypeLibrary, false, false},
    {AMBREL_CLASS_NAMES(ModelParam), L"Ambrel32.ModelParam", NameTable, false, false},
    {AMBREL_CLASS_NAMES(ModelParamCollection), L"Ambrel32.ModelParamCollection", NameTable, false, false},
    {AMBREL_CLASS_NAMES(ModelParamCollectionEnum), L"Ambrel.ModelParamCollectionEnum", Enumerator, false, false},
    {AMBREL_CLASS_NAMES(DoubleMatrix), L"Ambrel32.DoubleMatrix", NameTable, false, false},
    {AMBREL_CLASS_NAMES(DependMatrix), L"Ambrel32.DependMatrix", NameTable, false, false},
    {AMBREL_CLASS_NAMES(Constants), L"Ambrel32.Constants", NameTable, false, false},
    {AMBREL_CLASS_NAMES(DoubleBuffer), L"Ambrel32.DoubleBuffer", NameTable, true, false},
    {AMBREL_CLASS_NAMES(DoubleBufferRO), L"Ambrel32.DoubleBufferRO", NameTable, true, false},
    {AMBREL_CLASS_NAMES(IntegerBuffer), L"Ambrel32.IntegerBuffer", NameTable, true, false},
    {AMBREL_CLASS_NAMES(IntegerBufferRO), L"Ambrel32.IntegerBufferRO", NameTable, true, false},
    {AMBREL_CLASS_NAMES(IntegerTypeBuffer), L"Ambrel32.IntegerTypeBuffer", NameTable, true, false},
    {AMBREL_CLASS_NAMES(ConeTypeBuffer), L"Ambrel32.ConeTypeBuffer", NameTable, true, false},
    {AMBREL_CLASS_NAMES(IIS_StatusBufferRO), L"Ambrel32.IIS_StatusBufferRO", NameTable, true, false},
    {AMBREL_CLASS_NAMES(DistParam_TypeBufferRO), L"Ambrel32.DistParam_TypeBufferRO", NameTable, true, false},
    {AMBREL_CLASS_NAMES(StringBuffer), L"Ambrel32.StringBuffer", NameTable, true, false},
    {AMBREL_CLASS_NAMES(StringBufferRO), L"Ambrel32.StringBufferRO", NameTable, true, false},
    {AMBREL_CLASS_NAMES(VariantBuffer), L"Ambrel32.VariantBuffer", NameTable, true, false},
    {AMBREL_CLASS_NAMES(DistributionTypeBuffer), L"Solver.DistributionTypeBuffer", NameTable, true, false},
    {AMBREL_CLASS_NAMES(Cons_RelBuffer), L"Ambrel32.ICons_RelBuffer", NameTable, true, true},
    {AMBREL_CLASS_NAMES(DoubleBufferEnum), L"Ambrel32.DoubleBufferEnum", Enumerator, false, false},
    {AMBREL_CLASS_NAMES(IntegerBufferEnum), L"Ambrel32.IntegerBufferEnum", Enumerator, false, false},
    {AMBREL_CLASS_NAMES(StringBufferEnum), L"Ambrel32.StringBufferEnum", Enumerator, false, false},
    {AMBREL_CLASS_NAMES(VariantBufferEnum), L"Ambrel32.VariantBufferEnum", Enumerator, false, false},
    {AMBREL_CLASS_NAMES(Distribution), L"Ambrel32.Distribution", NameTable, false, false},
};
// Count is the last enumerator, so its value equals the number of ids before it. An id added
// without a row, or a row without an id, stops the build here. The check compares sizes only: two
// rows in swapped places still compile, and each class would then answer with the other's
// identity. Add a new row at the same place as its enumerator.
static_assert(std::size(kClasses) == static_cast<size_t>(ClassId::Count));

#undef AMBREL_CLASS_NAMES

}  // namespace

// The span refers to the constant array itself, so it stays valid for the whole run and nothing is
// copied. Its elements come in ClassId order, which lets a caller that walks it treat the position
// as the id; the id field of each row says the same.
std::span<const ClassInfo> AllClasses() { return kClasses; }

// A plain array index, with no search and no comparison against the row's own id field. The id
// must name a real class, that is, lie from Problem up to the enumerator before Count; Count
// itself would index one past the last row. The reference points into static data, so callers may
// keep it.
const ClassInfo& GetClassInfo(ClassId id) { return kClasses[static_cast<size_t>(id)]; }

}  // namespace Ambrel::COMSDK
