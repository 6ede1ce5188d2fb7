// The table from function id to body. Ids without a row reach CallUnsupported.
#include <unordered_map>

#include "interp/functions/core/function_library.h"

namespace interp {

namespace {

struct BodyRow {
  int16_t id;
  FunctionBody body;
};

constexpr BodyRow kBodies[] = {
    {0, nullptr},
};

}  // namespace

FunctionBody FindFunctionBody(int16_t id) {
  static const auto table = [] {
    std::unordered_map<int16_t, FunctionBody> map;
    for (const BodyRow& row : kBodies)
      if (row.body) map.emplace(row.id, row.body);
    return map;
  }();
  auto it = table.find(id);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace interp
