// Variable and Function blocks and their collections (see blocks.h).
#include "objectmodel/blocks.h"

#include <cwctype>

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_names.h"
#include "hostbridge/excel_range.h"
#include "modelformat/name_reads.h"
#include "objectmodel/block_edits.h"
#include "objectmodel/block_rules.h"
#include "objectmodel/macro_model_editor.h"

namespace Ambrel::COMSDK {
namespace {

// Function types and variable types are separate number sets: 4 stands for an objective in
// Function and for a decision in Variable, so a type number means nothing without the class it
// came from.
constexpr int32_t kObjective = 4, kConstraint = 8, kDecision = 4;

// Compares one wchar_t at a time after towupper, so texts of different length are unequal from the
// start, and case follows the current C locale.
bool SameText(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// Follows a chain of by-reference variants to the innermost one and stops at a null link. The
// result points into the caller's data, so it must not outlive the argument. A VT_BYREF | VT_BSTR
// is left as it is, which is why ReferenceOf and LookUp test for that type themselves.
const VARIANT& Deref(const VARIANT& v) {
  const VARIANT* p = &v;
  while (p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal) p = p->pvarVal;
  return *p;
}

// Converts through a scratch variant, so the cell's own value stays as it was. An empty cell gives
// 0, the text "12" gives 12, and whatever cannot be converted, such as a cell error, also gives 0
// instead of failing the whole read.
double CellNumber(const VARIANT& value) {
  VARIANT number;
  VariantInit(&number);
  const double x = SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(&value), 0, VT_R8)) ? number.dblVal : 0;
  VariantClear(&number);
  return x;
}

// Both pointers must be non-null, which HandProblem checks first. The caller receives a reference
// of its own and has to release it.
HRESULT ProblemResult(Problem* problem, IDispatch** value) {
  *value = static_cast<IProblem*>(problem);
  (*value)->AddRef();
  return S_OK;
}

// The reference text a VARIANT range gives: a Range object's external address, or a text the host
// reads as a reference (its external address when `external`). Nothing for anything else.
std::optional<std::wstring> ReferenceOf(const VARIANT& given, bool external) {
  const VARIANT& v = Deref(given);
  if (v.vt == VT_DISPATCH && v.pdispVal) {
    // The variant keeps its own reference to the object, so the wrapper is given one more.
    v.pdispVal->AddRef();
    Excel::CExcelRange range(v.pdispVal, TRUE);
    return std::wstring(range.GetExternalAddress().GetString());
  }
  // A null BSTR is a valid empty text in COM, so a null here can mean an empty string as well as
  // another type. The next line therefore tests the type again and not the pointer.
  const BSTR text = v.vt == VT_BSTR ? v.bstrVal : v.vt == (VT_BYREF | VT_BSTR) && v.pbstrVal ? *v.pbstrVal : nullptr;
  if (v.vt != VT_BSTR && v.vt != (VT_BYREF | VT_BSTR)) return std::nullopt;
  // The range is looked up even when only the text is returned, so that a host exception reaches
  // TakeRange before it replaces the block's reference.
  Excel::CExcelRange range = Excel::g_excelApp.GetRange(text ? text : L"");
  // Without `external` the text is kept as given, so a block set up with a defined name goes on
  // referring to that name and not to the address behind it.
  return external ? std::wstring(range.GetExternalAddress().GetString()) : std::wstring(text ? text : L"");
}

// A collection index: a name (the last block whose display name equals it without case) or a
// position from 0.
enum class IndexLookup { Found, NoName, BadNumber };
// The variant's type decides the kind of lookup: the text "2" is searched as a name, while the
// number 2 is a position. `position` is written only when the result is Found.
template <class Block>
IndexLookup LookUp(const std::vector<Block*>& blocks, const VARIANT& given, size_t& position) {
  const VARIANT& index = Deref(given);
  if (index.vt == VT_BSTR || index.vt == (VT_BYREF | VT_BSTR)) {
    const BSTR text = index.vt == VT_BSTR ? index.bstrVal : *index.pbstrVal;
    const std::wstring name = text ? text : L"";
    // The test comes before the decrement, so i runs from size - 1 down to 0 and an empty list is
    // never entered. Going backwards makes the last of several equal names win.
    for (size_t i = blocks.size(); i-- > 0;)
      if (SameText(blocks[i]->DisplayName(), name)) {
        position = i;
        return IndexLookup::Found;
      }
    return IndexLookup::NoName;
  }
  VARIANT number;
  VariantInit(&number);
  // The sign is tested before the cast to size_t, where -1 would turn into a huge number. With
  // three blocks 0 to 2 are accepted, and an empty variant converts to 0 and so finds the first
  // block.
  if (FAILED(VariantChangeType(&number, const_cast<VARIANT*>(&index), 0, VT_I4)) || number.lVal < 0 ||
      static_cast<size_t>(number.lVal) >= blocks.size())
    return IndexLookup::BadNumber;
  position = static_cast<size_t>(number.lVal);
  return IndexLookup::Found;
}

}  // namespace

// ---- CBlockList ----------------------------------------------------------------------------------

template <class Block, class Interface, ClassId Id>
void CBlockList<Block, Interface, Id>::OnCreatedByProblem(Problem&, ProblemRef owner) {
  // Blocks held for an earlier owner are dropped before the new owner is set, so the list never
  // mixes the two.
  m_items.clear();
  SetOwner(std::move(owner));
}

// The pointers are borrowed from m_items and stay valid only while the items do. An item of
// another class is skipped, yet FindIn's positions, counted in this vector, are used directly on
// m_items. Every item must therefore be a Block: with A, a foreign object and B, B would be found
// at 1 but stored at 2.
template <class Block, class Interface, ClassId Id>
std::vector<Block*> CBlockList<Block, Interface, Id>::Blocks() const {
  std::vector<Block*> out;
  for (const auto& item : m_items)
    if (auto* block = dynamic_cast<Block*>(item.p)) out.push_back(block);
  return out;
}

// Stops at the first block that fails and returns its text; the blocks before it already hold
// their new values. An empty text means that all were read.
template <class Block, class Interface, ClassId Id>
std::wstring CBlockList<Block, Interface, Id>::ReadInitialValues() {
  for (Block* block : Blocks())
    if (std::wstring failure = block->ReadInitialValues(); !failure.empty()) return failure;
  return {};
}

template <class Block, class Interface, ClassId Id>
std::wstring CBlockList<Block, Interface, Id>::ReadFinalValues() {
  for (Block* block : Blocks())
    if (std::wstring failure = block->ReadFinalValues(); !failure.empty()) return failure;
  return {};
}

// A name that is not found gives an error when `missing` has a text, and S_FALSE when it is null,
// which lets Insert probe for a free name without raising an error. S_FALSE passes SUCCEEDED, so
// callers have to compare with S_OK. A bad number is an error either way.
template <class Block, class Interface, ClassId Id>
HRESULT CBlockList<Block, Interface, Id>::FindIn(const VARIANT& index, size_t& position, const wchar_t* missing) const {
  const IndexLookup found = LookUp(Blocks(), index, position);
  if (found == IndexLookup::NoName) return missing ? ReportError(Id, missing) : S_FALSE;
  return found == IndexLookup::BadNumber ? ReportError(Id, L"Invalid Index Value") : S_OK;
}

template <class Block, class Interface, ClassId Id>
HRESULT CBlockList<Block, Interface, Id>::ItemAt(const VARIANT& index, IDispatch** value, const wchar_t* missing) const {
  if (NullOut(value)) return E_POINTER;
  return Guarded(Id, [&] {
    size_t position = 0;
    const HRESULT hr = FindIn(index, position, missing);
    if (hr != S_OK) return hr;
    *value = m_items[position];
    (*value)->AddRef();
    return S_OK;
  });
}

template <class Block, class Interface, ClassId Id>
HRESULT CBlockList<Block, Interface, Id>::CountItems(int32_t* value) const {
  if (!value) return E_POINTER;
  *value = Size();
  return S_OK;
}

// An enumerator over a snapshot of the collection's blocks.
template <class Block, class Interface, ClassId Id>
HRESULT CBlockList<Block, Interface, Id>::EnumerateItems(IUnknown** value) const {
  if (!value) return E_POINTER;
  *value = nullptr;
  std::vector<VARIANT> items;
  for (const auto& item : m_items) {
    // These variants borrow the pointers from m_items without AddRef. They must not be cleared
    // here, because VariantClear would release references the list still owns.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = item;
    items.push_back(v);
  }
  IEnumVARIANT* enumerator = nullptr;
  const HRESULT hr = ole::atl::CreateEnumerator<IEnumVARIANT, VARIANT>(items.data(), items.size(), &enumerator);
  *value = enumerator;
  return hr;
}

// The dynamic_cast accepts only this library's own Block class, since the code goes on to use its
// members directly and not just its interface. `block` and `problem` may be used only after S_OK;
// on other results either can be null.
template <class Block, class Interface, ClassId Id>
HRESULT CBlockList<Block, Interface, Id>::Admit(IDispatch* given, Block*& block, Problem*& problem) const {
  if (!given) return E_POINTER;
  block = dynamic_cast<Block*>(given);
  if (!block) return E_INVALIDARG;
  problem = OwnerProblem();
  return problem && problem->IsBound() ? S_OK : ReportError(Id, L"Problem is not defined");
}

// Both Insert methods call this last, once the model edit has succeeded. A function must have its
// m_key by now, because Type() reads the key instead of m_type as soon as the block is read-only.
template <class Block, class Interface, ClassId Id>
void CBlockList<Block, Interface, Id>::Adopt(Block& block) {
  m_items.emplace_back(static_cast<Interface*>(&block));
  block.SetOwner(m_owner);
  block.MakeReadOnly();
}

// ---- CBlock --------------------------------------------------------------------------------------

int32_t CBlock::CellCount() const {
  // Asks the host on every call, so the count follows the reference as it stands now. Host
  // failures leave as exceptions, which callers such as get_Size, HandDuals and HandStatistics
  // catch.
  return Excel::g_excelApp.GetRange(m_reference.c_str()).GetCells().GetCount();
}

// The text is formatted relative to the active sheet, so one block can have different names at
// different moments. Code that compares or stores the name puts a CActiveWorksheet for the problem
// in place first. If the host fails or returns nothing, the raw reference serves as the name.
std::wstring CBlock::DisplayName() const {
  try {
    Excel::CExcelWorksheet active = Excel::g_excelApp.GetActiveSheet();
    const CString text = Excel::g_excelApp.FormatReference(m_reference.c_str(), active);
    if (!text.IsEmpty()) return text.GetString();
  } catch (Excel::CComException&) {
  }
  return m_reference;
}

std::vector<double> CBlock::ReadCells() const {
  Excel::CExcelRange cells = Excel::g_excelApp.GetRange(m_reference.c_str()).GetCells();
  const int32_t n = cells.GetCount();
  // A negative count is raised to 0 before the cast, as it would otherwise ask for an enormous
  // vector.
  std::vector<double> out(static_cast<size_t>(std::max(n, 0)), 0.0);
  for (int32_t i = 0; i < n; ++i) {
    // The host numbers items from 1, hence i + 1. In a 2 by 2 range they run along the rows, so
    // A1:B2 is read as A1, B1, A2, B2. Each value is cleared after conversion because it may own a
    // string.
    VARIANT value = cells.GetItem(i + 1).GetValue2();
    out[static_cast<size_t>(i)] = CellNumber(value);
    VariantClear(&value);
  }
  return out;
}

std::wstring CBlock::ReadInitialValues() {
  try {
    // The cells are read into a local vector first, so a failed read leaves current, initial and
    // final untouched. The assignment writes through the storage pointers and does not replace
    // them, so whatever shares the storages sees the new numbers.
    const std::vector<double> cells = ReadCells();
    *m_values.current = *m_values.initial = *m_values.final = cells;
    return {};
  } catch (Excel::CComException& failure) {
    return failure.GetErrorMessage();
  }
}

std::wstring CBlock::ReadFinalValues() {
  try {
    // Emptying the current values makes HandValues bind its buffer to the cells instead of stored
    // numbers. This happens before the read, so it holds even when the read fails, while the final
    // values then keep their old content.
    m_values.current->clear();
    *m_values.final = ReadCells();
    return {};
  } catch (Excel::CComException& failure) {
    return failure.GetErrorMessage();
  }
}

// The buffer object is made on the first call and handed out again on later ones, so a client sees
// the same object each time. Storage and read-only state are passed again at every call, because
// the block may have become read-only since the buffer was made. The cache keeps its reference and
// the caller gets another.
HRESULT CBlock::HandDoubles(ClassId id, const DoubleStorage& storage, bool readOnly, CComPtr<IDispatch>& cache,
                            IDispatch** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  if (!cache) {
    const HRESULT hr = MakeDoubleBuffer(id, storage, readOnly, &cache);
    if (FAILED(hr)) return hr;
  } else if (!BindDoubleBuffer(cache, storage, readOnly)) {
    return E_UNEXPECTED;
  }
  *value = cache;
  (*value)->AddRef();
  return S_OK;
}

// Stored numbers are handed out as they are; an empty storage means that there are none, and the
// buffer is then bound to the block's cells.
HRESULT CBlock::HandValues(const DoubleStorage& storage, CComPtr<IDispatch>& cache, IDispatch** value) {
  HRESULT hr = HandDoubles(ClassId::DoubleBufferRO, storage, true, cache, value);
  if (FAILED(hr) || !storage->empty()) return hr;
  try {
    // HandDoubles has already given the caller a reference at this point, so the failure path has
    // to release it and reset the pointer before it reports the error.
    BindRangeBuffer(*value, Excel::g_excelApp.GetRange(m_reference.c_str()), Excel::CExcelRange());
    return S_OK;
  } catch (Excel::CComException& failure) {
    (*value)->Release();
    *value = nullptr;
    return ReportError(ClassId::DoubleBufferRO, failure.GetErrorMessage());
  }
}

// Fits the storage to the block before handing it out: with no duals stored and three cells, the
// client reads 0, 0, 0, and a longer storage is cut to the cell count. If the cells cannot be
// counted, n becomes the storage's own size and nothing is resized.
HRESULT CBlock::HandDuals(const DoubleStorage& storage, CComPtr<IDispatch>& cache, IDispatch** value) {
  int32_t n = 0;
  try {
    n = CellCount();
  } catch (...) {
    n = static_cast<int32_t>(storage->size());
  }
  if (storage->size() != static_cast<size_t>(std::max(n, 0))) storage->resize(static_cast<size_t>(std::max(n, 0)), 0.0);
  return HandDoubles(ClassId::DoubleBufferRO, storage, true, cache, value);
}

// One Statistics object is created per block and bound again on each request, so it follows a
// change of size or storage. If the cells cannot be counted, n stays 0 and the object reports no
// values.
HRESULT CBlock::HandStatistics(IDispatch** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  if (!m_statistics) {
    const HRESULT hr = CreateObject(ClassId::Statistics, IID_IDispatch, reinterpret_cast<void**>(&m_statistics));
    if (FAILED(hr)) return hr;
  }
  int32_t n = 0;
  try {
    n = CellCount();
  } catch (...) {
  }
  if (auto* statistics = dynamic_cast<Statistics*>(m_statistics.p)) statistics->Bind(m_values, n);
  *value = m_statistics;
  (*value)->AddRef();
  return S_OK;
}

HRESULT CBlock::HandProblem(ClassId id, IDispatch** value) const {
  if (NullOut(value)) return E_POINTER;
  Problem* problem = OwnerProblem();
  return problem ? ProblemResult(problem, value) : ReportError(id, L"Problem is not defined");
}

HRESULT CBlock::HandName(BSTR* value) const {
  if (NullOut(value)) return E_POINTER;
  *value = SysAllocString(DisplayName().c_str());
  return S_OK;
}

// Takes the concrete class so that errors carry that class's id and the size comes from its own
// get_Size. Only lower bounds of minus infinity change: minus infinity, -5 and 2 become 0, -5 and
// 2.
template <class Block>
HRESULT CBlock::MakeNonNegative(Block& block, const wchar_t* readOnly) {
  if (block.m_readOnly) return ReportError(Block::kClassId, readOnly);
  int32_t n = 0;
  const HRESULT hr = block.get_Size(&n);
  if (FAILED(hr)) return hr;
  std::vector<double>& lower = *block.m_values.lower;
  // The host's cell count and the length of the bounds can differ, for instance before Init, so
  // the loop ends at the shorter of the two.
  for (int32_t i = 0; i < n && static_cast<size_t>(i) < lower.size(); ++i)
    if (lower[static_cast<size_t>(i)] == kMinusInfinity) lower[static_cast<size_t>(i)] = 0;
  return S_OK;
}

// Shared first half of both Init methods. Variable passes external = false and keeps a given text
// or name, Function passes true and stores the full address. The reference is replaced only after
// it has been read, and `size` is then counted from the new one. Callers go on only with S_OK.
template <class Block>
HRESULT CBlock::TakeRange(Block& block, const VARIANT& range, bool external, const wchar_t* readOnly, int32_t& size) {
  if (block.m_readOnly) return ReportError(Block::kClassId, readOnly);
  return Guarded(Block::kClassId, [&] {
    std::optional<std::wstring> reference;
    try {
      reference = ReferenceOf(range, external);
    } catch (Excel::CComException& failure) {
      return ReportError(Block::kClassId, failure.GetErrorMessage());
    }
    if (!reference) return E_INVALIDARG;
    block.m_reference = *reference;
    return block.get_Size(&size);
  });
}

// ---- Statistics ----------------------------------------------------------------------------------

void Statistics::Bind(const BlockValues& values, int32_t size) {
  // The storages themselves are taken over, not their numbers, so results written to the block
  // later show up here without another Bind.
  m_size = std::max(size, 0);
  m_minimum = values.minimum;
  m_maximum = values.maximum;
  m_mean = values.mean;
  m_stdDev = values.stdDev;
}

HRESULT Statistics::get_NumValues(int32_t* value) {
  if (!value) return E_POINTER;
  *value = m_size;
  return S_OK;
}

// Works before any Bind as well: a missing storage is replaced by a fresh one. The storage is then
// brought to m_size, with zeros for entries that have no result, so the buffer's length agrees
// with NumValues.
HRESULT Statistics::Hand(const DoubleStorage& storage, CComPtr<IDispatch>& buffer, IDispatch** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  const DoubleStorage held = storage ? storage : BlockValues::New();
  if (held->size() != static_cast<size_t>(m_size)) held->resize(static_cast<size_t>(m_size), 0.0);
  if (!buffer) {
    const HRESULT hr = MakeDoubleBuffer(ClassId::DoubleBufferRO, held, true, &buffer);
    if (FAILED(hr)) return hr;
  } else {
    BindDoubleBuffer(buffer, held, true);
  }
  *value = buffer;
  (*value)->AddRef();
  return S_OK;
}

// ---- Variable ------------------------------------------------------------------------------------

void Variable::Bind(ProblemRef owner, const std::wstring& reference) {
  SetOwner(std::move(owner));
  m_reference = reference;
  // From here on Init and NonNegative refuse, and the bound and integer buffers are handed out
  // read-only.
  m_readOnly = true;
}

HRESULT Variable::get_Problem(IDispatch** value) { return HandProblem(kClassId, value); }
HRESULT Variable::get_Name(BSTR* value) { return HandName(value); }

HRESULT Variable::put_Name(BSTR value) {
  return Guard([&] {
    try {
      // The name goes into the workbook of the problem's sheet. A variable that has no bound
      // problem yet uses the active workbook.
      Problem* problem = OwnerProblem();
      Excel::CExcelWorkbook book = problem && problem->IsBound()
                                       ? Excel::CExcelWorkbook(problem->Worksheet().GetParent(), TRUE)
                                       : Excel::g_excelApp.GetActiveWorkbook();
      const CString address = Excel::g_excelApp.GetRange(m_reference.c_str()).GetExternalAddress();
      // Excel takes the text as a reference only with the leading "="; without it the name would
      // stand for a plain string. The address comes from the old reference, so m_reference may
      // change only after the name exists. From then on the block is found through its new name.
      book.GetNames().AddText(value ? value : L"", (L"=" + std::wstring(address.GetString())).c_str(), TRUE);
      m_reference = value ? value : L"";
      return S_OK;
    } catch (Excel::CComException&) {
      return Error(L"Invalid Name");
    }
  });
}

HRESULT Variable::get_VariableType(int32_t* value) {
  if (!value) return E_POINTER;
  *value = kDecision;
  return S_OK;
}

// The output is set to 0 before the host is asked, so a caller that ignores the error, as
// PositionIn does, counts an unreadable block as no cells.
HRESULT Variable::get_Size(int32_t* value) {
  if (!value) return E_POINTER;
  *value = 0;
  try {
    *value = CellCount();
    return S_OK;
  } catch (...) {
    return Error(L"Error in obtaining variable size.");
  }
}

// The position in the problem's collection (sizes false) or the number of cells before it.
int32_t Variable::PositionIn(bool sizes) {
  Problem* problem = OwnerProblem();
  VariableCollection* list = problem ? VariablesOf(*problem) : nullptr;
  // A variable without a problem or list gets position -1 or 0 cells, the same answers as for one
  // that is not in the list.
  if (!list) return sizes ? 0 : -1;
  int32_t index = 0, cells = 0;
  // With blocks of 3, 2 and 4 cells, the third has index 2 and cell position 5.
  for (Variable* block : list->Blocks()) {
    if (block == this) return sizes ? cells : index;
    ++index;
    int32_t n = 0;
    // Cells are counted only when they are wanted, because each count is a call to the host.
    if (sizes) block->get_Size(&n);
    cells += n;
  }
  return sizes ? 0 : -1;
}

HRESULT Variable::get_Index(int32_t* value) {
  if (!value) return E_POINTER;
  return Guard([&] {
    *value = PositionIn(false);
    return S_OK;
  });
}

HRESULT Variable::get_Position(int32_t* value) {
  if (!value) return E_POINTER;
  return Guard([&] {
    *value = PositionIn(true);
    return S_OK;
  });
}

HRESULT Variable::MakeCurrent() {
  Problem* problem = OwnerProblem();
  if (!problem) return Error(L"Problem not defined.");
  problem->put_VarDecision(static_cast<IVariable*>(this));
  return S_OK;
}

HRESULT Variable::NonNegative() { return MakeNonNegative(*this, kReadOnlyText); }

HRESULT Variable::Init(VARIANT range) {
  int32_t n = 0;
  const HRESULT taken = TakeRange(*this, range, false, kReadOnlyText, n);
  if (taken != S_OK) return taken;
  return Guard([&] {
    const size_t size = static_cast<size_t>(n);
    // resize keeps entries that are already set and fills only new ones. A lower bound of 0, 0 on
    // two cells becomes 0, 0, minus infinity when Init is called with three. Function::Init
    // differs here: it resets its bounds.
    m_values.upper->resize(size, kPlusInfinity);
    m_values.lower->resize(size, kMinusInfinity);
    integerTypes->resize(size, 0);
    groupIndices->resize(size, 0);
    coneTypes->resize(size, 0);
    coneIndices->resize(size, 0);
    return S_OK;
  });
}

// The current m_readOnly goes along at each call, so the buffer is writable while the variable is
// being set up and is bound as read-only once it belongs to a problem.
HRESULT Variable::get_LowerBound(IDispatch** value) {
  return HandDoubles(ClassId::DoubleBuffer, m_values.lower, m_readOnly, m_lowerBuffer, value);
}
HRESULT Variable::get_UpperBound(IDispatch** value) {
  return HandDoubles(ClassId::DoubleBuffer, m_values.upper, m_readOnly, m_upperBuffer, value);
}

// Integer counterpart of HandDoubles with the same caching. The class id chooses the kind of
// buffer, so integer types and cone types get their own kinds while group and cone indices share
// the plain one.
HRESULT Variable::HandIntegers(ClassId id, const IntegerStorage& storage, CComPtr<IDispatch>& cache,
                               IDispatch** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  if (!cache) {
    const HRESULT hr = MakeIntegerBuffer(id, storage, m_readOnly, &cache);
    if (FAILED(hr)) return hr;
  } else if (!BindIntegerBuffer(cache, storage, m_readOnly)) {
    return E_UNEXPECTED;
  }
  *value = cache;
  (*value)->AddRef();
  return S_OK;
}
HRESULT Variable::get_IntegerType(IDispatch** value) {
  return HandIntegers(ClassId::IntegerTypeBuffer, integerTypes, m_typeBuffer, value);
}
HRESULT Variable::get_GroupIndex(IDispatch** value) {
  return HandIntegers(ClassId::IntegerBuffer, groupIndices, m_groupBuffer, value);
}
HRESULT Variable::get_ConeType(IDispatch** value) {
  return HandIntegers(ClassId::ConeTypeBuffer, coneTypes, m_coneTypeBuffer, value);
}
HRESULT Variable::get_ConeIndex(IDispatch** value) {
  return HandIntegers(ClassId::IntegerBuffer, coneIndices, m_coneIndexBuffer, value);
}

// ---- VariableCollection --------------------------------------------------------------------------

HRESULT VariableCollection::Insert(int32_t, IDispatch* given) {
  // Only a variable of this system can join a problem; it always goes to the end.
  Variable* block = nullptr;
  Problem* problem = nullptr;
  if (const HRESULT admitted = Admit(given, block, problem); admitted != S_OK) return admitted;
  return Guard([&] {
    // Must come before DisplayName, whose text depends on the active sheet. The new name and those
    // it is compared with in FindIn are then formatted against the same sheet.
    CActiveWorksheet active(*problem);
    const std::wstring name = block->DisplayName();
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_BSTR;
    key.bstrVal = SysAllocString(name.c_str());
    size_t found = 0;
    // With a null text FindIn answers S_FALSE for a free name, so only S_OK means that the name is
    // taken. The key owns its BSTR and is cleared before the result is looked at.
    const HRESULT lookup = FindIn(key, found, nullptr);
    VariantClear(&key);
    if (lookup == S_OK) return Error(L"Duplicated name.");
    int32_t n = 0;
    HRESULT hr = block->get_Size(&n);
    if (FAILED(hr)) return hr;
    VariableBlockSettings settings{*block->Values().lower, *block->Values().upper, *block->integerTypes,
                                   *block->groupIndices, *block->coneTypes, *block->coneIndices};
    CMacroModelEditor editor(problem->Worksheet());
    // The model is edited before the list. A refusal comes back as a text, and the block then
    // stays out of the collection and can still be changed and added again.
    const EditResult result = AddVariableBlock(editor, name, settings, static_cast<size_t>(n));
    if (!result.empty()) return Error(result);
    Adopt(*block);
    return S_OK;
  });
}

// Removes the block from the model only. Remove and Clear take it out of m_items themselves, and
// only after this has succeeded, so a refused deletion leaves the list as it was.
HRESULT VariableCollection::DeleteFromModel(Variable& block) {
  Problem* problem = OwnerProblem();
  if (!problem || !problem->IsBound()) return Error(L"Problem is not defined");
  CActiveWorksheet active(*problem);
  std::vector<std::wstring> functions;
  if (FunctionCollection* list = FunctionsOf(*problem))
    for (Function* f : list->Blocks()) functions.push_back(f->Reference());
  CMacroModelEditor editor(problem->Worksheet());
  const EditResult result = DeleteVariableBlock(editor, block.DisplayName(), functions);
  return result.empty() ? S_OK : Error(result);
}

HRESULT VariableCollection::Remove(VARIANT index) {
  return Guard([&] {
    size_t position = 0;
    HRESULT hr = FindIn(index, position, kMissing);
    if (hr != S_OK) return hr;
    // This extra reference keeps the variable alive until the method ends, even after the list has
    // let go of it.
    CComPtr<IDispatch> held = m_items[position];
    hr = DeleteFromModel(*dynamic_cast<Variable*>(held.p));
    if (FAILED(hr)) return hr;
    m_items.erase(m_items.begin() + static_cast<ptrdiff_t>(position));
    // Runs after the erase, so the problem compares its names with a list that no longer holds the
    // variable.
    if (Problem* problem = OwnerProblem()) problem->SyncFromNames(true);
    return S_OK;
  });
}

HRESULT VariableCollection::Clear() {
  return Guard([&] {
    // Each variable leaves the list only after the model has given it up. If the second of three
    // deletions fails, the two that are left are still in the list. Working from the end keeps the
    // other positions unchanged, and the names are synchronised once, after the last deletion.
    while (!m_items.empty()) {
      CComPtr<IDispatch> held = m_items.back();
      const HRESULT hr = DeleteFromModel(*dynamic_cast<Variable*>(held.p));
      if (FAILED(hr)) return hr;
      m_items.pop_back();
    }
    if (Problem* problem = OwnerProblem()) problem->SyncFromNames(true);
    return S_OK;
  });
}


// ---- Function ------------------------------------------------------------------------------------

void Function::Bind(ProblemRef owner, const std::wstring& key, const std::wstring& reference,
                    const std::wstring& rightSide, int32_t modelIndex) {
  // The key is the model name the function stands under, such as solver_lhs2. It settles what
  // Type() answers, since the function becomes read-only here.
  SetOwner(std::move(owner));
  m_key = key;
  m_reference = reference;
  m_rightSide = rightSide;
  m_modelIndex = modelIndex;
  m_readOnly = true;
}

// While a function is being set up, its type is what put_FunctionType stored. Once it is
// read-only, the key decides: solver_lhs marks a constraint and solver_opt the objective. A key
// with neither falls back to m_type.
int32_t Function::Type() const {
  if (!m_readOnly) return m_type;
  if (m_key.find(L"solver_lhs") != std::wstring::npos) return kConstraint;
  if (m_key.find(L"solver_opt") != std::wstring::npos) return kObjective;
  return m_type;
}

HRESULT Function::get_Problem(IDispatch** value) { return HandProblem(kClassId, value); }
HRESULT Function::get_Name(BSTR* value) { return HandName(value); }

HRESULT Function::get_FunctionType(int32_t* value) {
  if (!value) return E_POINTER;
  *value = Type();
  return S_OK;
}

HRESULT Function::put_FunctionType(int32_t value) {
  if (m_readOnly) return Error(kReadOnlyText);
  if (value != kObjective && value != kConstraint) return Error(L"Not supported function type.");
  m_type = value;
  return S_OK;
}

HRESULT Function::get_Size(int32_t* value) {
  if (!value) return E_POINTER;
  *value = 0;
  try {
    *value = CellCount();
    return S_OK;
  } catch (...) {
    return Error(L"Error in obtaining function size.");
  }
}

// A function without a problem, or one that is not in the list, gets -1 together with S_OK, so
// callers have to look at the value and not only at the result.
HRESULT Function::get_Index(int32_t* value) {
  if (!value) return E_POINTER;
  *value = -1;
  Problem* problem = OwnerProblem();
  FunctionCollection* list = problem ? FunctionsOf(*problem) : nullptr;
  if (!list) return S_OK;
  const std::vector<Function*> blocks = list->Blocks();
  for (size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i] == this) *value = static_cast<int32_t>(i);
  return S_OK;
}

HRESULT Function::get_Position(int32_t* value) {
  if (!value) return E_POINTER;
  *value = 0;
  int32_t index = -1;
  get_Index(&index);
  // Covers both the first function and one that is not in the list; each has 0 cells before it.
  if (index <= 0) return S_OK;
  return Guard([&] {
    // An index above 0 can only come from an existing problem and list, so neither is tested
    // again. For sizes 2 and 3 ahead of this block the sum is 5. A size that cannot be read fails
    // the call, whereas Variable::PositionIn counts it as 0.
    const std::vector<Function*> blocks = FunctionsOf(*OwnerProblem())->Blocks();
    for (int32_t i = 0; i < index; ++i) {
      int32_t n = 0;
      const HRESULT hr = blocks[static_cast<size_t>(i)]->get_Size(&n);
      if (FAILED(hr)) return hr;
      *value += n;
    }
    return S_OK;
  });
}

HRESULT Function::MakeCurrent() {
  Problem* problem = OwnerProblem();
  if (!problem) return Error(L"Problem not defined.");
  // The problem keeps a current objective and a current constraint side by side, so the type
  // decides which of them is replaced.
  if (Type() == kObjective)
    problem->put_FcnObjective(static_cast<IFunction*>(this));
  else
    problem->put_FcnConstraint(static_cast<IFunction*>(this));
  return S_OK;
}

HRESULT Function::NonNegative() { return MakeNonNegative(*this, kReadOnlyText); }

HRESULT Function::Init(VARIANT range) {
  int32_t n = 0;
  const HRESULT taken = TakeRange(*this, range, true, kReadOnlyText, n);
  if (taken != S_OK) return taken;
  return Guard([&] {
    // Values and duals belong to the old range and are dropped. With the initial and final
    // storages empty, get_InitialValue and get_FinalValue fall back on the Value buffer.
    for (auto* v : {&m_values.current, &m_values.initial, &m_values.final, &m_values.dual, &m_values.dualLower,
                    &m_values.dualUpper})
      (*v)->clear();
    // assign, not resize: bounds set before this call are lost, and each cell of the new range
    // starts unbounded.
    m_values.upper->assign(static_cast<size_t>(n), kPlusInfinity);
    m_values.lower->assign(static_cast<size_t>(n), kMinusInfinity);
    return S_OK;
  });
}

HRESULT Function::get_LowerBound(IDispatch** value) {
  return HandDoubles(ClassId::DoubleBuffer, m_values.lower, m_readOnly, m_lowerBuffer, value);
}
HRESULT Function::get_UpperBound(IDispatch** value) {
  return HandDoubles(ClassId::DoubleBuffer, m_values.upper, m_readOnly, m_upperBuffer, value);
}
// Without held values these are the Value buffer itself.
HRESULT Function::get_InitialValue(IDispatch** value) {
  if (m_values.initial->empty()) return get_Value(value);
  return HandDoubles(ClassId::DoubleBufferRO, m_values.initial, true, m_initialBuffer, value);
}
HRESULT Function::get_FinalValue(IDispatch** value) {
  if (m_values.final->empty()) return get_Value(value);
  return HandDoubles(ClassId::DoubleBufferRO, m_values.final, true, m_finalBuffer, value);
}

// ---- FunctionCollection --------------------------------------------------------------------------

HRESULT FunctionCollection::Insert(int32_t, IDispatch* given) {
  Function* block = nullptr;
  Problem* problem = nullptr;
  if (const HRESULT admitted = Admit(given, block, problem); admitted != S_OK) return admitted;
  return Guard([&] {
    int32_t n = 0;
    HRESULT hr = block->get_Size(&n);
    if (FAILED(hr)) return hr;
    CMacroModelEditor editor(problem->Worksheet());
    const std::vector<double>& lower = *block->Values().lower;
    const std::vector<double>& upper = *block->Values().upper;
    if (block->Type() == kObjective) {
      // The block itself is not in the list yet, so one objective found here is already one too
      // many. Like the size and overlap checks, this runs before the model is touched.
      for (Function* f : Blocks())
        if (f->Type() == kObjective) return Error(L"You cannot have more than one objective function block.");
      if (n != 1) return Error(L"The Objective function must be of size 1");
    } else {
      // A constraint whose cells lie on the variables is refused, as limits on variables belong to
      // their own bounds. The test needs rectangles: a variable whose reference gives none is left
      // out, and a function without one is not tested.
      const std::optional<CellRect> rect = editor.Rectangle(block->Reference());
      std::vector<CellRect> variables;
      if (VariableCollection* list = VariablesOf(*problem))
        for (Variable* v : list->Blocks())
          if (auto r = editor.Rectangle(v->Reference())) variables.push_back(*r);
      if (rect && LiesOnVariables(*rect, variables))
        return Error(
            L"You cannot add bounds on the variables with a function. Use Upper and Lower bounds property of the "
            L"variables instead.");
    }
    CActiveWorksheet active(*problem);
    EditResult result;
    if (block->Type() == kObjective) {
      int32_t solverType = 1;
      // The stored goal and the solver type number the first two cases the other way round: 1
      // becomes 2, 2 becomes 1, 3 stays 3 and anything else gives 0. This is the reverse of
      // GoalOfSolverType.
      const double stored = GetNameNumber(L"solver_typ", problem->Worksheet(), 1);
      solverType = stored == 1 ? 2 : stored == 2 ? 1 : stored == 3 ? 3 : 0;
      result = AddObjective(editor, block->Reference(), solverType, lower.empty() ? kMinusInfinity : lower[0],
                            upper.empty() ? kPlusInfinity : upper[0]);
      if (!result.empty()) return Error(result);
      // The objective has no place among the numbered constraints, hence -1. The key has to be set
      // before Adopt, as Type() relies on it afterwards.
      block->m_modelIndex = -1;
      block->m_key = L"solver_opt";
    } else {
      // AddConstraint fills in the index, which counts from 0, while the names count from 1: index
      // 0 gets the key solver_lhs1.
      int32_t index = -1;
      result = AddConstraint(editor, block->Reference(), lower, upper, static_cast<size_t>(n), index);
      if (!result.empty()) return Error(result);
      block->m_modelIndex = index;
      block->m_key = L"solver_lhs" + std::to_wstring(index + 1);
    }
    // The new block is now the last item, so size - 1 is its position. It becomes the current
    // objective or constraint, with Type() already answering from the key.
    Adopt(*block);
    (block->Type() == kObjective ? problem->currentObjective : problem->currentConstraint) =
        static_cast<int32_t>(m_items.size()) - 1;
    return S_OK;
  });
}

HRESULT FunctionCollection::Remove(VARIANT index) {
  Problem* problem = OwnerProblem();
  if (!problem || !problem->IsBound()) return Error(L"Problem is not defined");
  return Guard([&] {
    size_t position = 0;
    HRESULT hr = FindIn(index, position, kMissing);
    if (hr != S_OK) return hr;
    // Keeps the function alive past the erase. `block` is a plain pointer into it and holds no
    // reference of its own.
    CComPtr<IDispatch> held = m_items[position];
    auto* block = dynamic_cast<Function*>(held.p);
    {
      // The inner scope ends the sheet switch and the editor before the list changes and the
      // problem reads its names again.
      CActiveWorksheet active(*problem);
      CMacroModelEditor editor(problem->Worksheet());
      const EditResult result = block->Type() == kObjective
                                    ? RemoveObjective(editor)
                                    : RemoveConstraint(editor, block->Reference(), block->ModelIndex());
      if (!result.empty()) return Error(result);
    }
    m_items.erase(m_items.begin() + static_cast<ptrdiff_t>(position));
    problem->SyncFromNames(true);
    return S_OK;
  });
}

HRESULT FunctionCollection::Clear() {
  return Guard([&] {
    // Runs from the last position down, so a removal does not shift the positions still to come.
    // For three functions n is 2, 1 and 0.
    for (int32_t n = static_cast<int32_t>(m_items.size()) - 1; n >= 0; --n) {
      // Remove synchronises the problem after every deletion, which may change the list, so a
      // position that no longer exists is passed over.
      if (static_cast<size_t>(n) >= m_items.size()) continue;
      VARIANT index;
      VariantInit(&index);
      index.vt = VT_I4;
      index.lVal = n;
      const HRESULT hr = Remove(index);
      if (FAILED(hr)) return hr;
    }
    if (Problem* problem = OwnerProblem()) problem->SyncFromNames(true);
    return S_OK;
  });
}

// The member templates are defined in this source file, so other files can link only to the
// instances created here. A further kind of block list needs its own line.
template class CBlockList<Variable, IVariable, ClassId::VariableCollection>;
template class CBlockList<Function, IFunction, ClassId::FunctionCollection>;

// The local reference is released on return, so the result is borrowed and valid only while the
// problem keeps this child. Null means that the child could not be had or is of another class, and
// callers have to test for it.
VariableCollection* VariablesOf(Problem& problem) {
  CComPtr<IDispatch> list;
  if (FAILED(problem.GetChild(ProblemSlot::Variables, &list))) return nullptr;
  return dynamic_cast<VariableCollection*>(list.p);
}

FunctionCollection* FunctionsOf(Problem& problem) {
  CComPtr<IDispatch> list;
  if (FAILED(problem.GetChild(ProblemSlot::Functions, &list))) return nullptr;
  return dynamic_cast<FunctionCollection*>(list.p);
}

// ---- descriptions --------------------------------------------------------------------------------

namespace {

using ole::atl::Method;
using ole::atl::MethodRet;
using ole::atl::NotImplemented;
using ole::atl::PropGet;
using ole::atl::PropPut;

// Clients may bind to the numbers as well as the names, so an id must keep its member. A
// property's get and put share one id. Members without an implementation still have an entry,
// which keeps their name and number taken.
const OleMemberDesc kVariableMembers[] = {
    PropGet<&Variable::get_Problem>(1, L"Problem"),
    PropGet<&Variable::get_Name>(2, L"Name"),
    // The value's parameter name must not shadow the Value member in the class's name table.
    PropPut<&Variable::put_Name>(2, L"Name", L"newVal"),
    PropGet<&Variable::get_VariableType>(3, L"VariableType"),
    NotImplemented(3, L"VariableType", INVOKE_PROPERTYPUT),
    PropGet<&Variable::get_Size>(4, L"Size"),
    NotImplemented(4, L"Size", INVOKE_PROPERTYPUT),
    PropGet<&Variable::get_Index>(5, L"Index"),
    PropGet<&Variable::get_Position>(6, L"Position"),
    PropGet<&Variable::get_Value>(7, L"Value"),
    NotImplemented(8, L"Percentiles", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(9, L"AllTrials", INVOKE_PROPERTYGET, VT_DISPATCH),
    PropGet<&Variable::get_LowerBound>(10, L"LowerBound"),
    PropGet<&Variable::get_UpperBound>(11, L"UpperBound"),
    PropGet<&Variable::get_IntegerType>(12, L"IntegerType"),
    PropGet<&Variable::get_GroupIndex>(13, L"GroupIndex"),
    PropGet<&Variable::get_ConeType>(14, L"ConeType"),
    PropGet<&Variable::get_ConeIndex>(15, L"ConeIndex"),
    PropGet<&Variable::get_InitialValue>(16, L"InitialValue"),
    PropGet<&Variable::get_FinalValue>(17, L"FinalValue"),
    PropGet<&Variable::get_DualValue>(18, L"DualValue"),
    PropGet<&Variable::get_DualLower>(19, L"DualLower"),
    PropGet<&Variable::get_DualUpper>(20, L"DualUpper"),
    PropGet<&Variable::get_Statistics>(21, L"Statistics"),
    Method<&Variable::MakeCurrent>(22, L"MakeCurrent"),
    NotImplemented(23, L"GetCorrelation", INVOKE_FUNC),
    NotImplemented(24, L"GetFrequency", INVOKE_FUNC),
    Method<&Variable::NonNegative>(25, L"NonNegative"),
    Method<&Variable::Init>(26, L"Init", L"Range"),
};
// Two ids have a fixed meaning in COM automation: 0 marks the default member, so a client can
// write the index straight after the collection, and -4 is the enumerator that For Each asks for.
const OleMemberDesc kVariableCollectionMembers[] = {
    PropGet<&VariableCollection::get_Item>(0, L"Item", L"Index"),
    PropGet<&VariableCollection::get_Count>(1, L"Count"),
    MethodRet<&VariableCollection::Add>(2, L"Add", L"pVal"),
    Method<&VariableCollection::Insert>(3, L"Insert", L"Index,pVal"),
    Method<&VariableCollection::Clear>(4, L"Clear"),
    Method<&VariableCollection::Remove>(5, L"Remove", L"Index"),
    PropGet<&VariableCollection::get__NewEnum>(-4, L"_NewEnum"),
};
// The numbering is separate from Variable's: Value is 3 here and 7 there. Name can only be read
// for a function, while FunctionType can also be written.
const OleMemberDesc kFunctionMembers[] = {
    PropGet<&Function::get_Problem>(1, L"Problem"),
    PropGet<&Function::get_Name>(2, L"Name"),
    NotImplemented(2, L"Name", INVOKE_PROPERTYPUT),
    PropGet<&Function::get_Value>(3, L"Value"),
    PropGet<&Function::get_FunctionType>(4, L"FunctionType"),
    PropPut<&Function::put_FunctionType>(4, L"FunctionType"),
    PropGet<&Function::get_Size>(5, L"Size"),
    NotImplemented(5, L"Size", INVOKE_PROPERTYPUT),
    PropGet<&Function::get_Index>(6, L"Index"),
    PropGet<&Function::get_Position>(7, L"Position"),
    NotImplemented(8, L"Percentiles", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(9, L"AllTrials", INVOKE_PROPERTYGET, VT_DISPATCH),
    PropGet<&Function::get_LowerBound>(10, L"LowerBound"),
    PropGet<&Function::get_UpperBound>(11, L"UpperBound"),
    PropGet<&Function::get_InitialValue>(12, L"InitialValue"),
    PropGet<&Function::get_FinalValue>(13, L"FinalValue"),
    PropGet<&Function::get_DualValue>(14, L"DualValue"),
    PropGet<&Function::get_DualLower>(15, L"DualLower"),
    PropGet<&Function::get_DualUpper>(16, L"DualUpper"),
    PropGet<&Function::get_Statistics>(17, L"Statistics"),
    Method<&Function::MakeCurrent>(18, L"MakeCurrent"),
    NotImplemented(19, L"GetCorrelation", INVOKE_FUNC),
    NotImplemented(20, L"GetFrequency", INVOKE_FUNC),
    Method<&Function::NonNegative>(21, L"NonNegative"),
    NotImplemented(22, L"Relation", INVOKE_FUNC),
    Method<&Function::Init>(23, L"Init", L"Range"),
    NotImplemented(24, L"GetSensitivity", INVOKE_FUNC),
};
// Uses the same ids and names as the variable collection, so clients can handle both lists alike.
const OleMemberDesc kFunctionCollectionMembers[] = {
    PropGet<&FunctionCollection::get_Item>(0, L"Item", L"Index"),
    PropGet<&FunctionCollection::get_Count>(1, L"Count"),
    MethodRet<&FunctionCollection::Add>(2, L"Add", L"pVal"),
    Method<&FunctionCollection::Insert>(3, L"Insert", L"Index,pVal"),
    Method<&FunctionCollection::Clear>(4, L"Clear"),
    Method<&FunctionCollection::Remove>(5, L"Remove", L"Index"),
    PropGet<&FunctionCollection::get__NewEnum>(-4, L"_NewEnum"),
};
const OleMemberDesc kStatisticsMembers[] = {
    PropGet<&Statistics::get_NumValues>(1, L"NumValues"),
    NotImplemented(2, L"NumErrors", INVOKE_PROPERTYGET, VT_I4),
    PropGet<&Statistics::get_Minimum>(3, L"Minimum"),
    PropGet<&Statistics::get_Maximum>(4, L"Maximum"),
    PropGet<&Statistics::get_Mean>(5, L"Mean"),
    PropGet<&Statistics::get_StdDev>(6, L"StdDev"),
};
const OleTypeDesc kStatisticsDesc = AMBREL_OM_INTERFACE_DESC(ClassId::Statistics, kStatisticsMembers, nullptr);
const OleTypeDesc kVariableDesc = AMBREL_OM_INTERFACE_DESC(ClassId::Variable, kVariableMembers, nullptr);
const OleTypeDesc kVariableCollectionDesc =
    AMBREL_OM_INTERFACE_DESC(ClassId::VariableCollection, kVariableCollectionMembers, nullptr);
const OleTypeDesc kFunctionDesc = AMBREL_OM_INTERFACE_DESC(ClassId::Function, kFunctionMembers, nullptr);
const OleTypeDesc kFunctionCollectionDesc =
    AMBREL_OM_INTERFACE_DESC(ClassId::FunctionCollection, kFunctionCollectionMembers, nullptr);

}  // namespace

AMBREL_OM_CLASS(Statistics, kStatisticsDesc)
AMBREL_OM_CLASS(Variable, kVariableDesc)
AMBREL_OM_CLASS(VariableCollection, kVariableCollectionDesc)
AMBREL_OM_CLASS(Function, kFunctionDesc)
AMBREL_OM_CLASS(FunctionCollection, kFunctionCollectionDesc)

}  // namespace Ambrel::COMSDK
