// Power-of-two scaling of the tableau's rows and columns, and the conversions of points, row
// values, gradients and dual values between model units and scaled units.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

// Exponents stay within this magnitude, so that scaling any finite coefficient, bound or value
// the engine meets can neither overflow nor underflow.
inline constexpr int kMaxScaleExponent = 60;

// A row, column or objective exponent of this magnitude (a factor of about 6.5e4 either way) gets
// the model scaled even when the option does not ask for it.
inline constexpr int kAutoScaleExponent = 16;
// ... and so does a matrix whose coefficients spread over this many binary orders (about 4e9).
inline constexpr int kAutoScaleSpread = 32;

int BinaryExponent(double value);
void ScaleByPowerOfTwo(double& value, int k);

bool SimplexSetupScaling(SimplexEngine& e, int scalingWanted);
void SimplexScaleTableau(SimplexEngine& e, Matrix& tableau);
void SimplexUnscaleTableau(SimplexEngine& e, Matrix& tableau);
void SimplexScaleX(const SimplexEngine& e, Vector& x);
void SimplexUnscaleX(const SimplexEngine& e, Vector& x);
double SimplexScaleValue(const SimplexEngine& e, double value, int j);  // scaled value of variable j to model units
// One scaled value of row i (a model row; others are not scaled) to model units.
double SimplexUnscaleRowValue(const SimplexEngine& e, double value, int i);
void SimplexScaleRows(const SimplexEngine& e, Vector& rows);
void SimplexUnscaleRows(const SimplexEngine& e, Vector& rows);
double SimplexScaleObjective(const SimplexEngine& e, double value);
double SimplexUnscaleObjective(const SimplexEngine& e, double value);
void SimplexScaleGradient(const SimplexEngine& e, Vector& g);
void SimplexUnscaleGradient(const SimplexEngine& e, Vector& g);
void SimplexUnscaleDuals(const SimplexEngine& e, Vector& duals);

}  // namespace simplex
