// The internal rate of return of regular cash flows, found as the spreadsheet finds it: Newton's
// method from the guess, so that flows with several rates give the one the iteration reaches
// from that guess; where Newton leaves the rates above -1 or does not settle, the sign change of
// the present value nearest the guess, narrowed by bisection.
#pragma once
#include <optional>
#include <span>

namespace interp {

// The rate r with sum of flows[i] / (1 + r)^i = 0 (i from 0), or nullopt when the flows lack a
// positive or a negative value, or no rate is found.
std::optional<double> IrrRoot(std::span<const double> flows, double guess);

}  // namespace interp
