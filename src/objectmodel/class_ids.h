// The classes of the object model: one id per coclass of the type library, with the identity that
// registration, creation and error reports share (class id, default interface id, ProgID, friendly
// name). The identities are data (class_table.cpp); a class's C++ implementation binds itself to its
// id with AMBREL_OM_CLASS (om_object.h).
#pragma once

#include <span>

#include "ole2.h"

namespace Ambrel::COMSDK {

enum class ClassId : int {
  Problem,
  Case,
  CaseCollection,
  CaseCollectionEnum,
  ProblemCollection,
  ProblemCollectionEnum,
  Variable,
  VariableCollection,
  VariableCollectionEnum,
  Function,
  FunctionCollection,
  FunctionCollectionEnum,
  Solver,
  SolverCollection,
  SolverCollectionEnum,
  OptIIS,
  Statistics,
  Evaluator,
  EvaluatorCollection,
  EventListener,
  Engine,
  EngineCollection,
  EngineCollectionEnum,
  EngineParam,
  EngineParamCollection,
  EngineParamCollectionEnum,
  EngineLimit,
  EngineStat,
  Model,
  ModelParam,
  ModelParamCollection,
  ModelParamCollectionEnum,
  DoubleMatrix,
  DependMatrix,
  Constants,
  DoubleBuffer,
  DoubleBufferRO,
  IntegerBuffer,
  IntegerBufferRO,
  IntegerTypeBuffer,
  ConeTypeBuffer,
  IIS_StatusBufferRO,
  DistParam_TypeBufferRO,
  StringBuffer,
  StringBufferRO,
  VariantBuffer,
  DistributionTypeBuffer,
  Cons_RelBuffer,
  DoubleBufferEnum,
  IntegerBufferEnum,
  StringBufferEnum,
  VariantBufferEnum,
  Distribution,
  Count
};

// How a class serves IDispatch: a fixed name table (member, accessor and, where the class says so,
// parameter names), the interface's type information (member names only), or not at all (an
// enumerator, whose default interface is IEnumVARIANT).
enum class DispatchStyle { NameTable, TypeLibrary, Enumerator };

struct ClassInfo {
  ClassId id;
  const wchar_t* name;           // "Problem"
  const wchar_t* interfaceName;  // its default interface: "IProblem"
  const wchar_t* progId;  // version independent; the versioned one adds ".1"
  DispatchStyle style;
  bool parameterNames;    // the name table also answers parameter names with their positions
  bool hidden;            // marked hidden in the type library
};

std::span<const ClassInfo> AllClasses();
const ClassInfo& GetClassInfo(ClassId id);

// The GUIDs of the library, the classes, their default interfaces, the enumerations and the two
// outgoing interfaces, all of one family.
inline constexpr GUID MakeObjectModelGuid(uint32_t kind, uint32_t index) {
  return GUID{0x5CE7A000u + kind, 0x7E31, 0x4B0A,
              {0x9C, 0x42, 0x1F, 0x6D, 0x88, 0x20, static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index)}};
}
inline constexpr GUID kLibId = MakeObjectModelGuid(0, 0);
inline constexpr CLSID ClassClsid(ClassId id) { return MakeObjectModelGuid(1, static_cast<uint32_t>(id)); }
inline constexpr IID ClassIid(ClassId id) { return MakeObjectModelGuid(2, static_cast<uint32_t>(id)); }
inline constexpr GUID EnumerationGuid(uint32_t index) { return MakeObjectModelGuid(3, index); }
inline constexpr IID IID_IEvaluatorEvents = MakeObjectModelGuid(4, 0);
inline constexpr IID IID_IEventListenerEvents = MakeObjectModelGuid(4, 1);

// Version and locale of the type library.
inline constexpr WORD kLibMajorVersion = 7;
inline constexpr WORD kLibMinorVersion = 0;
inline constexpr LCID kLibLcid = 0x409;

}  // namespace Ambrel::COMSDK
