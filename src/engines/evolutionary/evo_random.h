// The evolutionary engine's random numbers: a multiplicative congruential generator behind a
// shuffle table, so that a seeded run draws the same sequence on every machine, and the derived
// variates the randomized local search needs.
#pragma once

#include <cstdint>

namespace evo {

class Random {
 public:
  // Seeds the run: a seed of 0 or below takes the clock. The shuffle table is shared by every run.
  void Seed(int32_t seed);
  double Uniform();  // in [0, 0.99999988]
  int Below(int count);  // floor(U x count), 0 for an empty range
  double Exponential();
  double Gamma(double a);
  double Beta(double a, double b);

 private:
  int32_t state_ = 1;
};

}  // namespace evo
