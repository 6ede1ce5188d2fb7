/*
 * Packs a list of added variables or constraints into one result buffer and hands it back in
 * place. The record at the front points at arrays and texts inside the same block, so a list is
 * usable only while its buffer is neither rewritten nor released. StorePatterns treats the two
 * lists as a pair and empties both buffers when either store fails, while GetTransformationList
 * checks the buffer's kind and size before it casts.
 */
#include "solve/transformation_list.h"

#include <cstring>

#include "solve/solve_context.h"

namespace {

// Rounds up to the next multiple of `to`, which must not be zero: 41 with 8 gives 48, and 48 stays
// 48.
size_t Align(size_t at, size_t to) { return (at + to - 1) / to * to; }

}  // namespace

int32_t StoreTransformationList(SolveContext& context, int buffer, int32_t original,
                                const std::vector<TransformationItem>& items) {
  // One block: the record, the two code arrays, the text pointers, then the texts.
  const size_t count = items.size();
  const size_t codes = Align(sizeof(TransformationList), alignof(int32_t));
  const size_t pointers = Align(codes + 2 * count * sizeof(int32_t), alignof(const wchar_t*));
  size_t texts = pointers + count * sizeof(const wchar_t*);
  size_t bytes = texts;
  // This sum must match the copy loop below exactly; the 1 is each text's terminating zero.
  for (const TransformationItem& item : items) bytes += (item.cell.size() + 1) * sizeof(wchar_t);
  auto* block = static_cast<char*>(WriteResultBuffer(context, buffer, bytes, ResultBufferKind::TransformationList));
  if (!block) return 0;
  auto* list = reinterpret_cast<TransformationList*>(block);
  auto* types = reinterpret_cast<int32_t*>(block + codes);
  int32_t* origins = types + count;
  auto* cells = reinterpret_cast<const wchar_t**>(block + pointers);
  for (size_t i = 0; i < count; ++i) {
    types[i] = items[i].type;
    origins[i] = items[i].origin;
    auto* text = reinterpret_cast<wchar_t*>(block + texts);
    std::memcpy(text, items[i].cell.c_str(), (items[i].cell.size() + 1) * sizeof(wchar_t));
    cells[i] = text;
    texts += (items[i].cell.size() + 1) * sizeof(wchar_t);
  }
  *list = TransformationList{static_cast<int32_t>(count), original, types, origins, cells};
  return 1;
}

const TransformationList* GetTransformationList(int buffer) {
  if (GetSolveBufferKind(buffer) != ResultBufferKind::TransformationList ||
      GetSolveBufferSize(buffer) < sizeof(TransformationList))
    return nullptr;
  return static_cast<const TransformationList*>(GetSolveBuffer(buffer));
}

int32_t StorePatterns(SolveContext& context, int32_t originalVariables, int32_t originalConstraints,
                      const std::vector<TransformationItem>& variables, const std::vector<TransformationItem>& rows) {
  // One empty list is enough to skip both; this counts as success and leaves the buffers as they
  // were.
  if (variables.empty() || rows.empty()) return 1;
  if (StoreTransformationList(context, kAddedVariablesBuffer, originalVariables, variables) &&
      StoreTransformationList(context, kAddedConstraintsBuffer, originalConstraints, rows))
    return 1;
  WriteResultBuffer(context, kAddedVariablesBuffer, 0);
  WriteResultBuffer(context, kAddedConstraintsBuffer, 0);
  return 0;
}
