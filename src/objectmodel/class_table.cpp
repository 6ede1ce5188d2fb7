// The identities of the object model's classes (see class_ids.h), in ClassId order.
#include <array>

#include "objectmodel/class_ids.h"

namespace Ambrel::COMSDK {

namespace {

using enum ClassId;
using enum DispatchStyle;
constexpr ClassInfo kClasses[] = {
    // id, name, version-independent ProgID, dispatch, parameter names in the name table, hidden
    {Problem, L"Problem", L"Ambrel32.Problem", NameTable, false, false},
    {Case, L"Case", L"Ambrel32.Case", TypeLibrary, false, false},
    {CaseCollection, L"CaseCollection", L"Ambrel32.CaseCollection", NameTable, false, false},
    {CaseCollectionEnum, L"CaseCollectionEnum", L"Ambrel32.CaseCollectionEnum", Enumerator, false, false},
    {ProblemCollection, L"ProblemCollection", L"Ambrel.ProblemCollection", NameTable, false, false},
    {ProblemCollectionEnum, L"ProblemCollectionEnum", L"Ambrel.ProblemCollectionEnum", Enumerator, false, false},
    {Variable, L"Variable", L"Ambrel32.Variable", NameTable, true, false},
    {VariableCollection, L"VariableCollection", L"Kestova.VariableCollection", NameTable, false, false},
    {VariableCollectionEnum, L"VariableCollectionEnum", L"Ambrel32.VariableCollectionEnum", Enumerator, false, false},
    {Function, L"Function", L"Ambrel32.Function", TypeLibrary, false, false},
    {FunctionCollection, L"FunctionCollection", L"Ambrel32.FunctionCollection", NameTable, false, false},
    {FunctionCollectionEnum, L"FunctionCollectionEnum", L"Ambrel32.FunctionCollectionEnum", Enumerator, false, false},
    {Solver, L"Solver", L"Kestova.Solver", TypeLibrary, false, false},
    {SolverCollection, L"SolverCollection", L"Kestova.SolverCollection", NameTable, false, false},
    {SolverCollectionEnum, L"SolverCollectionEnum", L"Ambrel32.SolverCollectionEnum", Enumerator, false, false},
    {OptIIS, L"OptIIS", L"Ambrel32.OptIIS", NameTable, false, false},
    {Statistics, L"Statistics", L"Ambrel32.Statistics", NameTable, false, false},
    {Evaluator, L"Evaluator", L"Ambrel32.Evaluator", TypeLibrary, false, false},
    {EvaluatorCollection, L"EvaluatorCollection", L"Ambrel32.EvaluatorCollection", NameTable, false, false},
    {EventListener, L"EventListener", L"Ambrel32.EventListener", NameTable, false, false},
    {Engine, L"Engine", L"Ambrel32.Engine", TypeLibrary, false, false},
    {EngineCollection, L"EngineCollection", L"Kestova32.EngineCollection", NameTable, false, false},
    {EngineCollectionEnum, L"EngineCollectionEnum", L"Ambrel32.EngineCollectionEnum", Enumerator, false, false},
    {EngineParam, L"EngineParam", L"Ambrel32.EngineParam", NameTable, false, false},
    {EngineParamCollection, L"EngineParamCollection", L"Ambrel32.EngineParamCollection", NameTable, false, false},
    {EngineParamCollectionEnum, L"EngineParamCollectionEnum", L"Ambrel.EngineParamCollectionEnum", Enumerator, false, false},
    {EngineLimit, L"EngineLimit", L"Ambrel32.EngineLimit", NameTable, false, false},
    {EngineStat, L"EngineStat", L"Ambrel32.EngineStat", NameTable, false, false},
    {Model, L"Model", L"Ambrel32.Model", TypeLibrary, false, false},
    {ModelParam, L"ModelParam", L"Ambrel32.ModelParam", NameTable, false, false},
    {ModelParamCollection, L"ModelParamCollection", L"Ambrel32.ModelParamCollection", NameTable, false, false},
    {ModelParamCollectionEnum, L"ModelParamCollectionEnum", L"Ambrel.ModelParamCollectionEnum", Enumerator, false, false},
    {DoubleMatrix, L"DoubleMatrix", L"Ambrel32.DoubleMatrix", NameTable, false, false},
    {DependMatrix, L"DependMatrix", L"Ambrel32.DependMatrix", NameTable, false, false},
    {Constants, L"Constants", L"Ambrel32.Constants", NameTable, false, false},
    {DoubleBuffer, L"DoubleBuffer", L"Ambrel32.DoubleBuffer", NameTable, true, false},
    {DoubleBufferRO, L"DoubleBufferRO", L"Ambrel32.DoubleBufferRO", NameTable, true, false},
    {IntegerBuffer, L"IntegerBuffer", L"Ambrel32.IntegerBuffer", NameTable, true, false},
    {IntegerBufferRO, L"IntegerBufferRO", L"Ambrel32.IntegerBufferRO", NameTable, true, false},
    {IntegerTypeBuffer, L"IntegerTypeBuffer", L"Ambrel32.IntegerTypeBuffer", NameTable, true, false},
    {ConeTypeBuffer, L"ConeTypeBuffer", L"Ambrel32.ConeTypeBuffer", NameTable, true, false},
    {IIS_StatusBufferRO, L"IIS_StatusBufferRO", L"Ambrel32.IIS_StatusBufferRO", NameTable, true, false},
    {DistParam_TypeBufferRO, L"DistParam_TypeBufferRO", L"Ambrel32.DistParam_TypeBufferRO", NameTable, true, false},
    {StringBuffer, L"StringBuffer", L"Ambrel32.StringBuffer", NameTable, true, false},
    {StringBufferRO, L"StringBufferRO", L"Ambrel32.StringBufferRO", NameTable, true, false},
    {VariantBuffer, L"VariantBuffer", L"Ambrel32.VariantBuffer", NameTable, true, false},
    {DistributionTypeBuffer, L"DistributionTypeBuffer", L"Solver.DistributionTypeBuffer", NameTable, true, false},
    {Cons_RelBuffer, L"Cons_RelBuffer", L"Ambrel32.ICons_RelBuffer", NameTable, true, true},
    {DoubleBufferEnum, L"DoubleBufferEnum", L"Ambrel32.DoubleBufferEnum", Enumerator, false, false},
    {IntegerBufferEnum, L"IntegerBufferEnum", L"Ambrel32.IntegerBufferEnum", Enumerator, false, false},
    {StringBufferEnum, L"StringBufferEnum", L"Ambrel32.StringBufferEnum", Enumerator, false, false},
    {VariantBufferEnum, L"VariantBufferEnum", L"Ambrel32.VariantBufferEnum", Enumerator, false, false},
    {Distribution, L"Distribution", L"Ambrel32.Distribution", NameTable, false, false},
};
static_assert(std::size(kClasses) == static_cast<size_t>(ClassId::Count));

}  // namespace

std::span<const ClassInfo> AllClasses() { return kClasses; }

const ClassInfo& GetClassInfo(ClassId id) { return kClasses[static_cast<size_t>(id)]; }

}  // namespace Ambrel::COMSDK
