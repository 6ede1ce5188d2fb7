// Gradient values (value and gradient over the decision variables), the family of kind 6.
// Not part of this build yet: the accessor answers null, so values of the kind are never made
// and the value layer reports the kind as not available.
#pragma once

namespace interp {

class KindFamily;

inline const KindFamily* GradientFamily() { return nullptr; }

}  // namespace interp
