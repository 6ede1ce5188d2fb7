// The interpreter's stores into result buffers 0 and 1 (see interpreter_stores.h). A record and
// everything it points to go into one buffer: the record first, then the arrays, then the texts.
#include "solve/interpreter_stores.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "solve/cell_transfer.h"
#include "solve/row_texts.h"
#include "solve/solve_context.h"

namespace {

// Lays out a record, its arrays and its texts in one block: sizes first, then the copies.
class Packer {
 public:
  size_t Reserve(size_t bytes, size_t align) {
    used_ = (used_ + align - 1) / align * align;
    const size_t at = used_;
    used_ += bytes;
    return at;
  }
  size_t size() const { return used_ == 0 ? 1 : used_; }

 private:
  size_t used_ = 0;
};

template <typename T>
T* At(void* block, size_t offset) {
  return reinterpret_cast<T*>(static_cast<char*>(block) + offset);
}

// A list of texts packed as an array of pointers followed by the texts.
struct TextBlock {
  std::vector<std::wstring> texts;
  size_t pointers = 0;
  std::vector<size_t> offsets;
  void Plan(Packer& p) {
    pointers = p.Reserve(texts.size() * sizeof(wchar_t*), alignof(wchar_t*));
    for (const std::wstring& t : texts) offsets.push_back(p.Reserve((t.size() + 1) * sizeof(wchar_t), alignof(wchar_t)));
  }
  const wchar_t* const* Write(void* block) const {
    if (texts.empty()) return nullptr;
    auto** array = At<const wchar_t*>(block, pointers);
    for (size_t i = 0; i < texts.size(); ++i) {
      wchar_t* text = At<wchar_t>(block, offsets[i]);
      std::memcpy(text, texts[i].c_str(), (texts[i].size() + 1) * sizeof(wchar_t));
      array[i] = text;
    }
    return array;
  }
};

std::vector<std::wstring> Texts(const wchar_t* const* texts, int32_t count) {
  std::vector<std::wstring> out;
  for (int32_t i = 0; texts && i < count; ++i) out.emplace_back(texts[i] ? texts[i] : L"");
  return out;
}

// "Sheet!$A$1" of a function row's cell; empty for the objective row or an unknown place.
std::wstring RowLabel(SolveContext& c, int32_t row, int32_t objectiveRow) {
  RowInfo info;
  if (row == objectiveRow || !GetRowInfo(c, row, info)) return {};
  std::wstring text = CellText(info.sheet, info.row, info.column, true).value_or(L"");
  // The text names the book ("[Book1]Sheet!$A$1" or "'[Book 1]Sheet'!$A$1"); the label keeps the
  // sheet part of the "[Book]Sheet" before the "!".
  const size_t open = text.find(L'['), end = std::min(text.rfind(L'!'), text.size());
  if (open < end) text.replace(open, end - open, SplitBookSheet(std::wstring_view(text).substr(open, end - open)).sheet);
  return text;
}

}  // namespace

// Buffer 0's list of texts under the record of kind `kind`, whose words 0 and 3 vary with the kind.
template <typename Record>
int32_t StoreTextList(SolveContext& c, ResultBufferKind kind, int32_t word0, int32_t cells, int32_t word3,
                      int32_t count, const wchar_t* const* texts) {
  Packer p;
  const size_t head = p.Reserve(sizeof(Record), alignof(Record));
  TextBlock block;
  block.texts = Texts(texts, count);
  block.Plan(p);
  void* buffer = WriteResultBuffer(c, 0, p.size(), kind);
  if (!buffer) return 0;
  *At<Record>(buffer, head) = Record{word0, static_cast<int32_t>(block.texts.size()), cells, word3, block.Write(buffer)};
  return 1;
}

int32_t StoreStringList(SolveContext& c, int32_t cells, int32_t addedVariables, int32_t addedFunctions, int32_t count,
                        const wchar_t* const* texts) {
  return StoreTextList<InterpreterTextList>(c, ResultBufferKind::Raw, addedVariables, cells, addedFunctions, count,
                                            texts);
}

int32_t StoreScalingList(SolveContext& c, int32_t problems, int32_t cells, int32_t count, const wchar_t* const* texts) {
  return StoreTextList<ScalingResultList>(c, ResultBufferKind::ScalingResults, problems, cells, 0, count, texts);
}

int32_t StoreDiagnosis(SolveContext& c, const DiagnosisRecord& record, bool details) {
  const int32_t rows = record.rows > 0 ? record.rows : 0;
  details = details && record.detailsPresent && record.detailCounts;
  int32_t entries = 0;
  if (details)
    for (int32_t r = 0; r < rows; ++r) entries += record.detailCounts[r] > 0 ? record.detailCounts[r] : 0;
  Packer p;
  const size_t head = p.Reserve(sizeof(DiagnosisRecord), alignof(DiagnosisRecord));
  const size_t codes = record.convexityCodes ? p.Reserve(static_cast<size_t>(rows) * sizeof(int32_t), alignof(int32_t)) : 0;
  const size_t counts = details ? p.Reserve(static_cast<size_t>(rows) * sizeof(int32_t), alignof(int32_t)) : 0;
  TextBlock variables, formulas, labels;
  if (details) {
    variables.texts = Texts(record.variableTexts, entries);
    formulas.texts = Texts(record.formulaTexts, entries);
    for (int32_t r = 0; r < rows; ++r) labels.texts.push_back(RowLabel(c, r, record.objectiveRow));
  }
  variables.Plan(p);
  formulas.Plan(p);
  labels.Plan(p);
  void* buffer = WriteResultBuffer(c, 1, p.size(), ResultBufferKind::ModelDiagnosis);
  if (!buffer) return 0;
  auto* out = At<DiagnosisRecord>(buffer, head);
  *out = record;
  out->rows = rows;
  out->detailsPresent = details ? 1 : 0;
  out->convexityCodes = nullptr;
  if (record.convexityCodes) {
    std::memcpy(At<int32_t>(buffer, codes), record.convexityCodes, static_cast<size_t>(rows) * sizeof(int32_t));
    out->convexityCodes = At<int32_t>(buffer, codes);
  }
  out->detailCounts = nullptr;
  if (details) {
    std::memcpy(At<int32_t>(buffer, counts), record.detailCounts, static_cast<size_t>(rows) * sizeof(int32_t));
    out->detailCounts = At<int32_t>(buffer, counts);
  }
  out->variableTexts = variables.Write(buffer);
  out->formulaTexts = formulas.Write(buffer);
  out->rowLabels = labels.Write(buffer);
  return 1;
}
