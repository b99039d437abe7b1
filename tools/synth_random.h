// Random numbers and trigonometry that give the same results everywhere.
//
// A log made from a seed has to be byte-identical on every machine. The
// standard library's distributions differ between implementations and libm's
// sine may differ in the last bit, so the generator uses only this: a
// splitmix64 stream and functions built from +, -, *, / and floor, which IEEE
// arithmetic rounds the same way on every platform.
#pragma once

#include <cstdint>

namespace corvane::logsynth {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1), 53 random bits.
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
  // Uniform integer in [low, high].
  std::int64_t Between(std::int64_t low, std::int64_t high) {
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<std::int64_t>(Next() % span);
  }
  bool Chance(double probability) { return Uniform() < probability; }
  // Bell-shaped noise with mean 0 and deviation 1, bounded by +-3.47: the
  // sum of four uniforms. Telemetry noise never has the far tails anyway.
  double Noise();

 private:
  std::uint64_t state_;
};

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

double Sine(double radians);
double Cosine(double radians);
// Nearest integer, halves away from zero.
std::int64_t RoundToInt(double value);
double Clamp(double value, double low, double high);

}  // namespace corvane::logsynth
