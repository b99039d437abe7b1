#include "synth_random.h"

#include <cmath>

namespace corvane::logsynth {

double SplitMix64::Noise() {
  constexpr double kSqrt3 = 1.7320508075688772;  // the sum's deviation is 1/sqrt(3)
  // One draw per statement: the compiler may evaluate the operands of one expression in any order.
  double sum = Uniform();
  sum += Uniform();
  sum += Uniform();
  sum += Uniform();
  return (sum - 2.0) * kSqrt3;
}

double Sine(double x) {
  x -= kTwoPi * std::floor(x / kTwoPi + 0.5);  // into [-pi, pi]
  if (x > kPi / 2)
    x = kPi - x;
  else if (x < -kPi / 2)
    x = -kPi - x;
  // Taylor series to x^13: off by less than 1e-12 on [-pi/2, pi/2].
  const double x2 = x * x;
  return x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42 * (1 - x2 / 72 * (1 - x2 / 110 * (1 - x2 / 156))))));
}

double Cosine(double x) { return Sine(x + kPi / 2); }

std::int64_t RoundToInt(double value) {
  return static_cast<std::int64_t>(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

double Clamp(double value, double low, double high) { return value < low ? low : value > high ? high : value; }

}  // namespace corvane::logsynth
