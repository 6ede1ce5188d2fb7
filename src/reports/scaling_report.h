// The Scaling report: the cells of the model where the formula interpreter's check of its model
// finds a loss of significance (an addition or subtraction of numbers more than 2^24 apart), listed
// once each as links to the cells.
#pragma once

namespace Ambrel::Reports {

// Runs the check (Solve action 6 with the scaling option set for the run) and writes its list to a
// new sheet; the model's names, variable cells and the solve context's buffers are as before when
// it returns. False when no report was written (a failure shown in the error box).
bool WriteScalingReport();

}  // namespace Ambrel::Reports
