// Entries of the interval contraction tape, the family of kind 13.
// Not part of this build yet: the accessor answers null, so values of the kind are never made
// and the value layer reports the kind as not available.
#pragma once

namespace interp {

class KindFamily;

inline const KindFamily* IntervalTapeFamily() { return nullptr; }

}  // namespace interp
