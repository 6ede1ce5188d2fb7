// Variables and Functions: the problem's blocks of decision variables and of functions (the
// objective and the constraints), each bound to a range of cells, in the problem's two
// collections. The model lives in the worksheet's hidden names: the collections change it only
// through the macro interface (SolvAdd, SolvDelete, SolvOK) and the problem rebuilds the blocks
// from the names (Problem::SyncFromNames binds them with Bind).
#pragma once

#include <string>
#include <vector>

#include "objectmodel/buffers.h"
#include "objectmodel/om_object.h"
#include "objectmodel/problem.h"
#include "objectmodel/problem_child.h"

AMBREL_OM_INTERFACE(IVariable, ClassId::Variable);
AMBREL_OM_INTERFACE(IVariableCollection, ClassId::VariableCollection);
AMBREL_OM_INTERFACE(IFunction, ClassId::Function);
AMBREL_OM_INTERFACE(IFunctionCollection, ClassId::FunctionCollection);
AMBREL_OM_INTERFACE(IStatistics, ClassId::Statistics);

namespace Ambrel::COMSDK {

// What a block shows of a solve: values read from its cells and the results of the last solve.
// Each vector is storage that the block's buffers share.
struct BlockValues {
  DoubleStorage current = New(), initial = New(), final = New(), dual = New(), dualLower = New(), dualUpper = New();
  DoubleStorage lower = New(), upper = New();
  // Population statistics of the last solve (the Statistics object's vectors).
  DoubleStorage mean = New(), stdDev = New(), minimum = New(), maximum = New();
  static DoubleStorage New() { return std::make_shared<std::vector<double>>(); }
};

// A block's figures of the last solve: minimum, maximum, mean and standard deviation per element.
class Statistics : public CDispatchObject<Statistics, IStatistics, ClassId::Statistics> {
 public:
  AMBREL_OM_COM_MAP(Statistics)
  void Bind(const BlockValues& values, int32_t size);
  HRESULT get_NumValues(int32_t* value);
  HRESULT get_Minimum(IDispatch** value) { return Hand(m_minimum, m_minimumBuffer, value); }
  HRESULT get_Maximum(IDispatch** value) { return Hand(m_maximum, m_maximumBuffer, value); }
  HRESULT get_Mean(IDispatch** value) { return Hand(m_mean, m_meanBuffer, value); }
  HRESULT get_StdDev(IDispatch** value) { return Hand(m_stdDev, m_stdDevBuffer, value); }

 private:
  HRESULT Hand(const DoubleStorage& storage, CComPtr<IDispatch>& buffer, IDispatch** value);
  int32_t m_size = 0;
  DoubleStorage m_minimum, m_maximum, m_mean, m_stdDev;
  CComPtr<IDispatch> m_minimumBuffer, m_maximumBuffer, m_meanBuffer, m_stdDevBuffer;
};

// The members that variable and function blocks share: the owning problem, the reference text and
// its display, the size from the host, the position in the problem's collection.
class CBlock : public CProblemChild {
 public:
  const std::wstring& Reference() const { return m_reference; }
  bool ReadOnly() const { return m_readOnly; }
  void MakeReadOnly() { m_readOnly = true; }
  BlockValues& Values() { return m_values; }
  // The number of cells of the reference; throws the host's failure.
  int32_t CellCount() const;
  // The reference as the host displays it relative to the active sheet (the stored text when that fails).
  std::wstring DisplayName() const;
  // Reads the cells' values into the current, initial and final vectors (begin of a solve) or the
  // final vector only (end of a solve); empty on success, else the host's message.
  virtual std::wstring ReadInitialValues();
  virtual std::wstring ReadFinalValues();

 protected:
  // A buffer over one of the block's vectors, made on first use and bound again on every hand-out.
  HRESULT HandDoubles(ClassId id, const DoubleStorage& storage, bool readOnly, CComPtr<IDispatch>& cache,
                      IDispatch** value);
  // A buffer over the held values, or over the cells when none are held.
  HRESULT HandValues(const DoubleStorage& storage, CComPtr<IDispatch>& cache, IDispatch** value);
  // The duals brought to the block's size.
  HRESULT HandDuals(const DoubleStorage& storage, CComPtr<IDispatch>& cache, IDispatch** value);
  HRESULT HandStatistics(IDispatch** value);
  // Problem and Name get of either block, errors under the class `id`.
  HRESULT HandProblem(ClassId id, IDispatch** value) const;
  HRESULT HandName(BSTR* value) const;
  // NonNegative of either block: refused while read-only with `readOnly`, else every lower bound
  // at minus infinity becomes 0.
  template <class Block>
  static HRESULT MakeNonNegative(Block& block, const wchar_t* readOnly);
  // The start of Init: refused while read-only; the range's reference (its external address when
  // `external`) becomes the block's, and `size` its number of cells. S_OK, or the failure.
  template <class Block>
  static HRESULT TakeRange(Block& block, const VARIANT& range, bool external, const wchar_t* readOnly, int32_t& size);
  CComPtr<IDispatch> m_valueBuffer, m_lowerBuffer, m_upperBuffer, m_initialBuffer, m_finalBuffer, m_dualBuffer,
      m_dualLowerBuffer, m_dualUpperBuffer, m_statistics;
  std::vector<double> ReadCells() const;
  std::wstring m_reference;
  bool m_readOnly = false;
  BlockValues m_values;
};

// What the Variables and Functions collections share: their blocks in collection order, each held
// through its interface, and the bodies of the members that treat both alike. The COM members stay
// declared in each collection, whose member table binds them by its own class, and forward here.
template <class Block, class Interface, ClassId Id>
class CBlockList : public CProblemChild {
 public:
  void OnCreatedByProblem(Problem& problem, ProblemRef owner) override;
  // For the synchronisation and the solve bridge.
  void ReleaseAll() { m_items.clear(); }
  void Append(Block* block) { m_items.emplace_back(static_cast<Interface*>(block)); }
  std::vector<Block*> Blocks() const;
  // Every block's ReadInitialValues or ReadFinalValues in order: the first failure's message, or empty.
  std::wstring ReadInitialValues();
  std::wstring ReadFinalValues();

 protected:
  // The position for an index: a name (the last block whose Name equals it without case) or a
  // number from 0. An unknown name gives the error `missing`, or S_FALSE without one when null.
  HRESULT FindIn(const VARIANT& index, size_t& position, const wchar_t* missing) const;
  HRESULT ItemAt(const VARIANT& index, IDispatch** value, const wchar_t* missing) const;
  HRESULT CountItems(int32_t* value) const;
  int32_t Size() const { return static_cast<int32_t>(m_items.size()); }
  HRESULT EnumerateItems(IUnknown** value) const;
  // The block a program hands to Insert: one of this system's blocks (other objects E_INVALIDARG,
  // none E_POINTER) for a collection whose problem is bound to a worksheet.
  HRESULT Admit(IDispatch* given, Block*& block, Problem*& problem) const;
  // The block joins the collection, bound to its problem and read-only from now on.
  void Adopt(Block& block);
  std::vector<CComPtr<IDispatch>> m_items;
};

class Variable : public CDispatchObject<Variable, IVariable, ClassId::Variable>, public CBlock {
 public:
  AMBREL_OM_COM_MAP(Variable)
  // A block of the model built from the names: owned by the problem and read-only from the start.
  void Bind(ProblemRef owner, const std::wstring& reference);
  IntegerStorage integerTypes = New(), groupIndices = New(), coneTypes = New(), coneIndices = New();

  HRESULT get_Problem(IDispatch** value);
  HRESULT get_Name(BSTR* value);
  HRESULT put_Name(BSTR value);
  HRESULT get_VariableType(int32_t* value);
  HRESULT get_Size(int32_t* value);
  HRESULT get_Index(int32_t* value);
  HRESULT get_Position(int32_t* value);
  HRESULT MakeCurrent();
  HRESULT NonNegative();
  HRESULT Init(VARIANT range);
  HRESULT get_Value(IDispatch** value) { return HandValues(m_values.current, m_valueBuffer, value); }
  HRESULT get_LowerBound(IDispatch** value);
  HRESULT get_UpperBound(IDispatch** value);
  HRESULT get_IntegerType(IDispatch** value);
  HRESULT get_GroupIndex(IDispatch** value);
  HRESULT get_ConeType(IDispatch** value);
  HRESULT get_ConeIndex(IDispatch** value);
  HRESULT get_InitialValue(IDispatch** value) { return HandValues(m_values.initial, m_initialBuffer, value); }
  HRESULT get_FinalValue(IDispatch** value) { return HandValues(m_values.final, m_finalBuffer, value); }
  HRESULT get_DualValue(IDispatch** value) { return HandDuals(m_values.dual, m_dualBuffer, value); }
  HRESULT get_DualLower(IDispatch** value) { return HandDuals(m_values.dualLower, m_dualLowerBuffer, value); }
  HRESULT get_DualUpper(IDispatch** value) { return HandDuals(m_values.dualUpper, m_dualUpperBuffer, value); }
  HRESULT get_Statistics(IDispatch** value) { return HandStatistics(value); }

 private:
  static constexpr const wchar_t* kReadOnlyText = L"Object is in Read-Only mode.";
  static IntegerStorage New() { return std::make_shared<std::vector<int32_t>>(); }
  HRESULT HandIntegers(ClassId id, const IntegerStorage& storage, CComPtr<IDispatch>& cache, IDispatch** value);
  int32_t PositionIn(bool sizes);
  CComPtr<IDispatch> m_typeBuffer, m_groupBuffer, m_coneTypeBuffer, m_coneIndexBuffer;
};

class VariableCollection
    : public CDispatchObject<VariableCollection, IVariableCollection, ClassId::VariableCollection>,
      public CBlockList<Variable, IVariable, ClassId::VariableCollection> {
 public:
  AMBREL_OM_COM_MAP(VariableCollection)
  void FinalRelease() { ReleaseAll(); }

  HRESULT get_Item(VARIANT index, IDispatch** value) { return ItemAt(index, value, kMissing); }
  HRESULT get_Count(int32_t* value) { return CountItems(value); }
  HRESULT Add(IDispatch* block, int32_t* index) { return index ? Insert(*index = Size(), block) : E_POINTER; }
  HRESULT Insert(int32_t index, IDispatch* block);
  HRESULT Clear();
  HRESULT Remove(VARIANT index);
  HRESULT get__NewEnum(IUnknown** value) { return EnumerateItems(value); }

 private:
  static constexpr const wchar_t* kMissing = L"Cannot find a variable.";
  HRESULT DeleteFromModel(Variable& block);
};

class Function : public CDispatchObject<Function, IFunction, ClassId::Function>, public CBlock {
 public:
  AMBREL_OM_COM_MAP(Function)
  // A block of the model built from the names: "solver_opt" or "solver_lhs" + number as its key.
  // A constraint whose right side follows the variables, lies on another sheet or is a formula
  // keeps that right side's text; its values are the left side's cells and its bounds the right
  // side's values (see ShowRightSide).
  void Bind(ProblemRef owner, const std::wstring& key, const std::wstring& reference, const std::wstring& rightSide,
            int32_t modelIndex);
  const std::wstring& RightSide() const { return m_rightSide; }
  int32_t ModelIndex() const { return m_modelIndex; }
  int32_t Type() const;

  HRESULT get_Problem(IDispatch** value);
  HRESULT get_Name(BSTR* value);
  HRESULT get_FunctionType(int32_t* value);
  HRESULT put_FunctionType(int32_t value);
  HRESULT get_Size(int32_t* value);
  HRESULT get_Index(int32_t* value);
  HRESULT get_Position(int32_t* value);
  HRESULT MakeCurrent();
  HRESULT NonNegative();
  HRESULT Init(VARIANT range);
  HRESULT get_Value(IDispatch** value) { return HandValues(m_values.current, m_valueBuffer, value); }
  HRESULT get_LowerBound(IDispatch** value);
  HRESULT get_UpperBound(IDispatch** value);
  HRESULT get_InitialValue(IDispatch** value);
  HRESULT get_FinalValue(IDispatch** value);
  HRESULT get_DualValue(IDispatch** value) { return HandDuals(m_values.dual, m_dualBuffer, value); }
  HRESULT get_DualLower(IDispatch** value) { return HandDuals(m_values.dualLower, m_dualLowerBuffer, value); }
  HRESULT get_DualUpper(IDispatch** value) { return HandDuals(m_values.dualUpper, m_dualUpperBuffer, value); }
  HRESULT get_Statistics(IDispatch** value) { return HandStatistics(value); }

 private:
  friend class FunctionCollection;
  static constexpr const wchar_t* kReadOnlyText =
      L"You can not edit this object after it has been added to the collection.";
  std::wstring m_key, m_rightSide;
  int32_t m_modelIndex = -1;
  int32_t m_type = 8;
};

class FunctionCollection
    : public CDispatchObject<FunctionCollection, IFunctionCollection, ClassId::FunctionCollection>,
      public CBlockList<Function, IFunction, ClassId::FunctionCollection> {
 public:
  AMBREL_OM_COM_MAP(FunctionCollection)
  void FinalRelease() { ReleaseAll(); }

  HRESULT get_Item(VARIANT index, IDispatch** value) { return ItemAt(index, value, kMissing); }
  HRESULT get_Count(int32_t* value) { return CountItems(value); }
  HRESULT Add(IDispatch* block, int32_t* index) { return index ? Insert(*index = Size(), block) : E_POINTER; }
  HRESULT Insert(int32_t index, IDispatch* block);
  HRESULT Clear();
  HRESULT Remove(VARIANT index);
  HRESULT get__NewEnum(IUnknown** value) { return EnumerateItems(value); }

 private:
  static constexpr const wchar_t* kMissing = L"Cannot find the name";
};

// The problem's collections as C++ objects (made on first use); null when the problem has none.
VariableCollection* VariablesOf(Problem& problem);
FunctionCollection* FunctionsOf(Problem& problem);

}  // namespace Ambrel::COMSDK
