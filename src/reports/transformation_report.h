// The Transformation report of a model check: how the model build rewrote the model's non-smooth
// formulas, with one row per artificial variable and per artificial constraint.
#pragma once

#include <afx.h>

#include <cstdint>

namespace Ambrel::Reports {

// Writes the report from the lists of the last model build (result buffers 2 and 3); nothing
// when either list is missing. Failures are shown in a message box. False when no report was written.
bool WriteTransformationReport();

// The "Origin" column's text of an origin code; the "Type" column's text of a variable's or a
// constraint's type code. Empty for codes without a text.
CString TransformationOriginText(int32_t code);
CString TransformationTypeText(int32_t code, bool constraint);

}  // namespace Ambrel::Reports
