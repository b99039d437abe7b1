#include "spacecraft_model.h"

#include <bit>
#include <cmath>

namespace corvane::logsynth {

namespace {

constexpr double kOrbitSeconds = 5640;
constexpr double kSunlitFraction = 0.62;  // of each orbit, from orbit phase 0
constexpr double kSpinSeconds = 150;
constexpr double kCellCapacity = 1.6e6;   // mA s
constexpr double kFullCharge = 420;       // mA per cell while the charge is low
constexpr double kTrickleCharge = 15;     // mA per cell once full
constexpr double kMaxStep = 10;           // seconds per simulation step

// The raw value's field holds a single: keep exactly what the frame will carry.
double AsSingle(double value) { return static_cast<double>(static_cast<float>(value)); }

// Raw word of a BeInt16 field, kept inside the 16-bit range.
double Word(double value) { return static_cast<double>(RoundToInt(Clamp(value, -32768, 32767))); }

double Lag(double value, double target, double seconds, double timeConstant) {
  return value + (target - value) * Clamp(seconds / timeConstant, 0, 1);
}

}  // namespace

SpacecraftModel::SpacecraftModel(std::uint64_t seed) : random_(seed ^ 0x5EC7A1C0FFEEull) {
  orbitOffset_ = 0.56 * kOrbitSeconds;
  spinOffset_ = random_.Uniform(0, kTwoPi);
  charge_ = random_.Uniform(0.35, 0.6);
  for (int i = 0; i < kPanels; ++i) {
    panelExposure_[i] = random_.Uniform(0.35, 1.0);
    panelTemp_[i] = random_.Uniform(5, 25);
  }
  boardTemp_[0] = random_.Uniform(22, 28);
  boardTemp_[1] = random_.Uniform(20, 26);
  for (int i = 0; i < kCells; ++i) {
    cellVoltOffset_[i] = random_.Uniform(-0.012, 0.012);
    cellCurrentGain_[i] = random_.Uniform(-0.04, 0.04);
  }
  for (double& offset : magOffset_) offset = random_.Uniform(-15, 15);
  userTicks_ = random_.Uniform(1e6, 3e6);
  systemTicks_ = userTicks_ * 0.45;
  processes_ = random_.Uniform(4000, 9000);
  uplinkCount_ = static_cast<std::uint32_t>(random_.Between(20, 400));
}

double SpacecraftModel::OrbitPhase() const {
  const double orbits = (time_ + orbitOffset_) / kOrbitSeconds;
  return orbits - std::floor(orbits);
}

double SpacecraftModel::SpinAngle() const { return kTwoPi * time_ / kSpinSeconds + spinOffset_; }

bool SpacecraftModel::InSunlight() const { return OrbitPhase() < kSunlitFraction; }

int SpacecraftModel::Illumination() const {
  if (!InSunlight()) return 0;
  return static_cast<int>(RoundToInt(70 + 30 * std::abs(Cosine(SpinAngle()))));
}

void SpacecraftModel::Advance(double seconds) {
  while (seconds > 0) {
    const double step = seconds < kMaxStep ? seconds : kMaxStep;
    Step(step);
    time_ += step;
    seconds -= step;
  }
}

void SpacecraftModel::Step(double seconds) {
  const bool sunlit = InSunlight();
  // The charger tapers off above 88 % charge; in eclipse the loads drain the cells.
  batteryCurrent_ = sunlit ? kTrickleCharge + (kFullCharge - kTrickleCharge) * Clamp((1 - charge_) / 0.12, 0, 1)
                           : -(230 + 30 * Sine(time_ / 700));
  charge_ = Clamp(charge_ + batteryCurrent_ * seconds / kCellCapacity, 0.05, 1);
  for (int i = 0; i < kPanels; ++i)
    panelTemp_[i] = Lag(panelTemp_[i], sunlit ? -5 + 60 * panelExposure_[i] : -30, seconds, 800);
  boardTemp_[0] = Lag(boardTemp_[0], sunlit ? 31 : 18, seconds, 1500);
  boardTemp_[1] = Lag(boardTemp_[1], sunlit ? 27 : 16, seconds, 1800);
  userTicks_ += seconds * 100 * 0.23;
  systemTicks_ += seconds * 100 * 0.11;
  processes_ += seconds * 0.02;
}

void SpacecraftModel::Reboot() {
  userTicks_ = random_.Uniform(500, 3000);
  systemTicks_ = userTicks_ * 0.6;
  processes_ = random_.Uniform(150, 220);
  uplinkCount_ = 0;
}

RawTelemetry SpacecraftModel::Sample() {
  RawTelemetry raw{};
  SampleCounters(raw);
  SampleBoards(raw);
  SamplePower(raw);
  SampleBattery(raw);
  SampleAttitude(raw);
  raw[77] = 0x1F | (InSunlight() ? 0x40 : 0);  // five deployment switches closed, sun flag
  return raw;
}

void SpacecraftModel::SampleCounters(RawTelemetry& raw) {
  if (random_.Chance(0.04)) ++uplinkCount_;  // the station sends a command now and then
  raw[1] = std::floor(userTicks_);
  raw[2] = std::floor(systemTicks_);
  raw[3] = std::floor(processes_);
  raw[4] = static_cast<double>(random_.Between(1, 3));
  raw[5] = random_.Chance(0.2) ? 1 : 0;
  raw[6] = uplinkCount_;
}

void SpacecraftModel::SampleBoards(RawTelemetry& raw) {
  const auto noisy = [this](double mean, double deviation) { return AsSingle(mean + deviation * random_.Noise()); };
  raw[7] = noisy(3.30, 0.008);
  raw[8] = noisy(0.045, 0.003);
  raw[9] = noisy(5.02, 0.012);
  raw[10] = noisy(0.12, 0.008);
  raw[11] = noisy(boardTemp_[0], 0.15);
  raw[12] = noisy(3.31, 0.008);
  raw[13] = noisy(0.08, 0.005);
  raw[14] = noisy(boardTemp_[1], 0.15);
  raw[15] = noisy(5.00, 0.015);
  raw[16] = noisy(0.21, 0.012);
  raw[17] = noisy(3.30, 0.008);
  // The current of the 3 V payload bus (86 to 89) shares three bytes with the
  // daughter board temperature (87 to 90); its first byte puts it near 0.2 A.
  const std::uint32_t temperatureBits = std::bit_cast<std::uint32_t>(static_cast<float>(raw[11]));
  raw[18] = std::bit_cast<float>(0x3E000000u | temperatureBits >> 8);
}

void SpacecraftModel::SamplePower(RawTelemetry& raw) {
  const bool sunlit = InSunlight();
  const double spin = SpinAngle();
  constexpr double kLoads[4] = {150, 95, 60, 210};
  for (int i = 0; i < 4; ++i) {
    const double incidence = Cosine(spin + kTwoPi * i / 4);
    const double input = sunlit ? 140 + 360 * Clamp(incidence, 0, 1) + 3 * random_.Noise() : 0;
    raw[24 + 2 * i] = Word(16 * input);
    raw[25 + 2 * i] = Word(16 * (kLoads[i] + 4 * random_.Noise()));
  }
  raw[32] = Word(16 * (35 + 1.5 * random_.Noise()));
  for (int i = 0; i < kPanels; ++i) raw[19 + i] = Word((panelTemp_[i] + 0.3 * random_.Noise()) * 64 / 0.251);
}

void SpacecraftModel::SampleBattery(RawTelemetry& raw) {
  // Charging raises the terminal voltage above the resting one, a load lowers it.
  const double polarization = batteryCurrent_ > 0 ? 0.05 * batteryCurrent_ / kFullCharge : 0.04 * batteryCurrent_ / 250;
  for (int i = 0; i < kCells; ++i) {
    const double volts = 3.55 + 0.6 * charge_ + polarization + cellVoltOffset_[i] + 0.002 * random_.Noise();
    const double milliamps = batteryCurrent_ * (1 + cellCurrentGain_[i]) + 1.5 * random_.Noise();
    raw[33 + 2 * i] = Word(Clamp(volts, 3.61, 4.19) * 6561.0281);
    raw[34 + 2 * i] = Word(milliamps * 51.2);
  }
}

void SpacecraftModel::SampleAttitude(RawTelemetry& raw) {
  const double spin = SpinAngle();
  constexpr double kBaseRate[3] = {0.8, -0.6, 2.4};
  for (int k = 0; k < 3; ++k) {
    const double rate = kBaseRate[k] + 0.3 * Sine(time_ / 900 + k) + 0.02 * random_.Noise();
    raw[49 + k] = Word(rate * 80);
    raw[74 + k] = Word(-35 * rate + 3 * random_.Noise());  // the torquers damp the spin
  }
  // A sun sensor that sees no sun reads 0, which the ground shows as 180 deg.
  for (int j = 0; j < kPanels; ++j) {
    const double face = spin + kTwoPi * j / kPanels;
    const bool seesSun = InSunlight() && Cosine(face) > 0.2;
    const double x = 70 * Sine(face);
    const double y = 25 * Sine(time_ / 1300 + j) + 0.3 * random_.Noise();
    raw[52 + 2 * j] = seesSun ? Word((180 - x) / 2.7) : 0;
    raw[53 + 2 * j] = seesSun ? Word((180 - y) / 2.7) : 0;
  }
  // The earth's field along the orbit, turned into the spinning body frame.
  const double orbit = kTwoPi * OrbitPhase();
  const double bx = 280 * Cosine(2 * orbit), by = 140 * Sine(2 * orbit), bz = 380 * Sine(orbit);
  const double c = Cosine(spin), s = Sine(spin);
  const double body[3] = {bx * c + by * s, -bx * s + by * c, bz};
  for (int m = 0; m < kMagnetometers; ++m)
    for (int k = 0; k < 3; ++k)
      raw[62 + 3 * m + k] = Word(body[k] + magOffset_[3 * m + k] + 2.5 * random_.Noise());
}

}  // namespace corvane::logsynth
