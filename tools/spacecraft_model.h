// The spacecraft's housekeeping over its orbit: sunlight and eclipse, the
// battery's charge, panel and board temperatures, a slow spin. Advance moves
// the simulation on; Sample reads the sensors, with noise, as one beacon
// frame carries them.
#pragma once

#include <array>
#include <cstdint>

#include "frame_builder.h"
#include "synth_random.h"

namespace corvane::logsynth {

class SpacecraftModel {
 public:
  // The simulation starts a little before the spacecraft enters eclipse, so
  // that the first pass of a log shows both.
  explicit SpacecraftModel(std::uint64_t seed);

  void Advance(double seconds);
  RawTelemetry Sample();
  // The flight computer restarts: its time and process counters begin again.
  void Reboot();

  bool InSunlight() const;
  // The lit part of the spacecraft as the station sees it, in percent.
  int Illumination() const;
  // Battery current of one cell in mA, positive while charging.
  double BatteryCurrent() const { return batteryCurrent_; }

 private:
  static constexpr int kPanels = 5;
  static constexpr int kCells = 8;
  static constexpr int kMagnetometers = 4;

  void Step(double seconds);
  double OrbitPhase() const;
  double SpinAngle() const;
  void SampleCounters(RawTelemetry& raw);
  void SampleBoards(RawTelemetry& raw);
  void SamplePower(RawTelemetry& raw);
  void SampleBattery(RawTelemetry& raw);
  void SampleAttitude(RawTelemetry& raw);

  SplitMix64 random_;
  double time_ = 0;  // seconds since the simulation began
  double orbitOffset_;
  double spinOffset_;
  double charge_;  // state of charge, 0 to 1
  double batteryCurrent_ = 0;
  std::array<double, kPanels> panelTemp_{};
  std::array<double, kPanels> panelExposure_{};
  std::array<double, 2> boardTemp_{};
  std::array<double, kCells> cellVoltOffset_{};
  std::array<double, kCells> cellCurrentGain_{};
  std::array<double, 3 * kMagnetometers> magOffset_{};
  double userTicks_ = 0;
  double systemTicks_ = 0;
  double processes_ = 0;
  std::uint32_t uplinkCount_ = 0;
};

}  // namespace corvane::logsynth
