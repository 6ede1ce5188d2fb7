// Iterative calculation, a setting of the application: with iteration on, a circular reference is
// no error; it is computed again up to maxIterations times or until no value changes by more than
// maxChange. The first workbook opened sets it, as it sets the calculation mode.
#pragma once
#include <cstdint>

#include "sheet/extension.h"

namespace sheet {

class Application;

struct IterationSettings : Extension {
  bool on = false;
  int32_t maxIterations = 100;
  double maxChange = 0.001;
};

// The application's settings (the defaults until set).
IterationSettings& Iteration(const Application& app);

}  // namespace sheet
