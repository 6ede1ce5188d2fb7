/*
 * Keeps one IterationSettings per application in its extension slots, created on the first call to
 * Iteration and handed out by reference from then on.
 */
#include "sheet/iteration.h"

#include "sheet/workbook.h"

namespace sheet {

namespace {
const char kIterationKey = 0;
}  // namespace

IterationSettings& Iteration(const Application& app) {
  if (auto* settings = app.extensions().Find<IterationSettings>(&kIterationKey)) return *settings;
  return static_cast<IterationSettings&>(app.extensions().Set(&kIterationKey, std::make_unique<IterationSettings>()));
}

}  // namespace sheet
