// Adjoint entries of the reverse-mode operation tape, the family of kind 7.
// Not part of this build yet: the accessor answers null, so values of the kind are never made
// and the value layer reports the kind as not available.
#pragma once

namespace interp {

class KindFamily;

inline const KindFamily* AdjointFamily() { return nullptr; }

}  // namespace interp
