// Plus and minus infinity of the object model (the Constants object's PINF and MINF): finite
// doubles, as the macro interface stores them.
#pragma once

namespace Ambrel::COMSDK {

inline constexpr double kPlusInfinity = 1e30;
inline constexpr double kMinusInfinity = -1e30;

}  // namespace Ambrel::COMSDK
