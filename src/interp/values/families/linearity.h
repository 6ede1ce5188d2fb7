// Linearity entries, the family of kind 15 (linearity_tape.h).
#pragma once

namespace interp {

class KindFamily;

const KindFamily* LinearityFamily();

}  // namespace interp
