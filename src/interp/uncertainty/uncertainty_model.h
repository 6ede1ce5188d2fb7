// The interpreter model's record of its simulation content: one UncertainEntry per call of a
// distribution or simulation function, the correlation records that tie entries together, and
// the tables of uncertain cells with their per-trial values. The variable table owns one model;
// the parser creates the entries, the distribution and property functions fill them in.
//
// A cell value reaches BindCell through the CellValueBinding interface below, which the value
// layer's TypedValue is to answer once the front end binds cells.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interp/functions/kernels/dense_kernels.h"
#include "interp/values/cell_ref.h"
#include "interp/values/typed_value.h"

namespace interp {

inline constexpr int32_t kBindingUncertainVariable = 2;
// Derivative mark of an uncertain function outside the derivative scope whose number is not finite.
inline constexpr int32_t kMarkUncertainFunctionOutside = 3;

// The binding record of one uncertain variable cell.
struct UncertainVariableRecord : ValueBinding {
  explicit UncertainVariableRecord(int32_t position = 0) : index(position) { bindingKind = kBindingUncertainVariable; }
  int32_t index = 0;  // position in the variable index, from 1
  CellRef cell;
  double value = std::numeric_limits<double>::quiet_NaN();  // its number; NaN until one is set
};

// What BindCell needs of a cell value: its cell reference, and the binding of the value and of
// the element that stands for each cell of a multi-cell reference.
class CellValueBinding {
 public:
  virtual ~CellValueBinding() = default;
  virtual bool Reference(CellRange* range) const = 0;  // false when the value has no cell reference
  virtual bool HasUncertainBinding() const = 0;       // already bound as an uncertain cell
  virtual const UncertainVariableRecord* Binding() const = 0;
  virtual void SetBinding(const UncertainVariableRecord* record) = 0;
  virtual const UncertainVariableRecord* ElementBinding(int32_t row, int32_t column) const = 0;
  virtual void SetElementBinding(int32_t row, int32_t column, const UncertainVariableRecord* record) = 0;
  virtual void RecordError(int code) = 0;
};

inline constexpr int kErrorVariableDefinedTwice = 36;

struct UncertainEntry {
  uint32_t state = 3;
  uint32_t role = 3;  // 0 locked at `value`; 1 numbered as an engine item
  int32_t derivativeMark = 0;  // 1 with a derivative slot; 3 outside the scope with `value` not finite
  int32_t derivativeSlot = 0;
  int32_t itemNumber = 0;
  double value;
  std::array<double, 2> valueRecord{};
  int32_t number = 0;
  std::optional<std::wstring> name;
  CellRef cell;
  int32_t code = 0;
  int32_t entryClass = 0;  // 4 own distributions, 3 cb family, 2 gen family, 1 RAND and RANDBETWEEN
  bool isDistribution = false;
  bool hasDependencyArgs = false;
  bool propertyFlag = false;
  uint32_t seed = 0;
  int32_t reserved = 0;
  std::optional<std::wstring> columnName;
  int32_t cachedColumn = 0;
  std::vector<double> results;  // 1-based: results[1 .. resultCount]
  int32_t resultCount = 0;
  std::array<double, 2> bounds;

  UncertainEntry();
};

// A correlation record: a matrix of coefficients and the entry (or the name) at each position.
class CorrelationMatrix {
 public:
  // Storage for n > 1 positions when the matrix can be allocated; otherwise size 0, nothing held.
  explicit CorrelationMatrix(int32_t n);
  ~CorrelationMatrix();
  CorrelationMatrix(const CorrelationMatrix&) = delete;
  CorrelationMatrix& operator=(const CorrelationMatrix&) = delete;

  int32_t number = 0;
  CellRange range;  // empty for a pairwise record
  int32_t instance = 0;
  int32_t size = 0;
  Matrix matrix = nullptr;                               // 1-based size x size
  std::vector<int32_t> entryNumbers;                     // 1-based; 0 until a function takes it
  std::vector<std::optional<std::wstring>> names;        // 1-based
  std::optional<std::wstring> name;
};

// A named entry of the simulation-model scan.
struct NameTableEntry {
  std::wstring name;
  std::array<std::vector<double>, 6> arrays;
  std::vector<std::wstring> items;
};

// An item of the simulation-model scan.
struct ScanItem {
  CellRef cell;
  std::wstring text;
};

class UncertaintyModel {
 public:
  UncertaintyModel() = default;
  ~UncertaintyModel();
  UncertaintyModel(const UncertaintyModel&) = delete;
  UncertaintyModel& operator=(const UncertaintyModel&) = delete;

  UncertainEntry* AddEntry(int32_t number, const CellRef* cell);
  // Rebuilds both indexes; false (nothing changed) when the variable records do not number
  // variableCount.
  bool BuildIndex();
  UncertainEntry* GetEntry(int32_t i) const;
  void SetEntry(int32_t i, int32_t code, int32_t entryClass, bool dependencyArgs, const CellRef* cell, double lo,
                double hi);
  void MarkDistribution(int32_t i, bool value);
  void SetBounds(int32_t i, double lo, double hi);
  int32_t FindEntryByName(const std::wstring* name) const;

  // Gives the record the next number (never reset, not even by Clear) and keeps it.
  CorrelationMatrix* AddNamedEntry(std::unique_ptr<CorrelationMatrix> record);
  CorrelationMatrix* GetCorrelationMatrix(int32_t number) const;
  bool HasCorrelationPair(int32_t a, int32_t b) const;
  CorrelationMatrix* FindCorrelationMatrix(const CellRange& range, int32_t size, int32_t instance,
                                           const std::wstring* name) const;
  NameTableEntry* FindNameTableEntry(const std::wstring& name) const;

  bool BindCell(CellValueBinding& value) const;

  // Row `index` (1-based) of the per-trial buffers and of the sample arrays; null when the index
  // is out of range or no matrix exists.
  double* GetTrialBuffer(int32_t index) const;
  double* GetSampleArray(int32_t index) const;

  // Allocates sampleArrays (variableCount rows) and trialBuffers (functionCount rows) of `trials`
  // columns, replacing earlier ones; false when memory fails (both then absent).
  bool AllocateTrialTables(int32_t trials);
  Matrix SampleArrays() const { return sampleArrays_; }
  Matrix TrialBuffers() const { return trialBuffers_; }

  void Clear();

  // The tables, open to their writers (the simulation set-up and the model scan).
  std::vector<CellRange> variableRanges;
  int32_t trialCount = 0;
  int32_t variableCount = 0;
  int32_t functionCount = 0;
  std::vector<std::unique_ptr<UncertainVariableRecord>> variableEntries;
  std::vector<std::unique_ptr<UncertainEntry>> functionEntries;
  std::vector<std::unique_ptr<CorrelationMatrix>> namedEntries;
  std::vector<std::unique_ptr<ScanItem>> scanItems;
  int32_t namedCount = 0;
  std::vector<std::unique_ptr<NameTableEntry>> nameTable;

 private:
  std::vector<UncertainVariableRecord*> variableIndex_;  // 1-based
  std::vector<UncertainEntry*> functionIndex_;           // 1-based
  void FreeTrialTables();
  Matrix sampleArrays_ = nullptr;  // sampleRows_ x trialCount
  Matrix trialBuffers_ = nullptr;  // bufferRows_ x trialCount
  int32_t sampleRows_ = 0, bufferRows_ = 0;  // the sizes allocated, which later counts may not match
};

}  // namespace interp
