// The 103 value slots of a telemetry record: what each holds, where in the
// frame it comes from, how it is coded and how it is scaled.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "byte_readers.h"

namespace corvane {

inline constexpr int kChannelSlots = 103;       // channel indices 0 to 102
inline constexpr int kLastTelemetryPosition = 259;  // the panel switch byte

enum class FieldCode { None, LeUInt32, BeSingle, BeInt16, Byte, Azimuth, Elevation, Illumination };

enum class Scaling {
  Raw,          // x
  SpTemp,       // 0.251 * x / 64
  PowerMilliamp,  // x / 16
  BattVolt,     // x / 6561.0281
  BattCurr,     // x / 51.2
  Gyro,         // x / 80
  SunAngle,     // 180 - 2.7 * x
};

// How the grid, the TLM report and the window's tooltips write a value.
enum class TextForm {
  None,         // a slot without a channel: no text
  Whole,        // rounded to an integer, half to even
  TwoDecimals,  // "0.00"
  General,      // up to 15 significant digits
};

// Where a channel's row of controls lies in the window's grid.
enum class GridPlace {
  None,     // no row: the slots 88 to 99
  Hidden,   // a row right of the client area, never seen
  Visible,  // a row in the client area
};

struct Channel {
  int index;
  std::string_view name;
  std::string_view unit;
  int position;  // first frame position of the field, 0 when the channel reads none
  FieldCode code;
  Scaling scaling;
  TextForm text;
  GridPlace place;

  // The slot is decoded from the frame or the pointing numbers; the others read 0.
  constexpr bool HoldsField() const { return code != FieldCode::None; }
  constexpr bool HasGridRow() const { return place != GridPlace::None; }
};

// One row for every value slot, in the order of the channel index. Rows 78 to
// 87 are grid rows that carry no channel; 88 to 99 have no row at all.
inline constexpr std::array<Channel, kChannelSlots> ChannelTable{{
    {0, "RTC", "s", 0, FieldCode::None, Scaling::Raw, TextForm::Whole, GridPlace::Hidden},
    {1, "UserTime", "", 103, FieldCode::LeUInt32, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {2, "SystemTime", "", 107, FieldCode::LeUInt32, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {3, "Processes", "", 115, FieldCode::LeUInt32, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {4, "Processes_Running", "", 119, FieldCode::LeUInt32, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {5, "Processes_Blocked", "", 123, FieldCode::LeUInt32, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {6, "Uplink_RX_Counter", "", 127, FieldCode::LeUInt32, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {7, "Atmel_Volt", "V", 43, FieldCode::BeSingle, Scaling::Raw, TextForm::TwoDecimals, GridPlace::Hidden},
    {8, "Atmel_Curr", "A", 47, FieldCode::BeSingle, Scaling::Raw, TextForm::TwoDecimals, GridPlace::Hidden},
    {9, "daughter_aPwrBusV", "V", 51, FieldCode::BeSingle, Scaling::Raw, TextForm::TwoDecimals, GridPlace::Hidden},
    {10, "daughter_aPwrCurr", "A", 91, FieldCode::BeSingle, Scaling::Raw, TextForm::TwoDecimals, GridPlace::Hidden},
    {11, "daughter_aTemp", "C", 87, FieldCode::BeSingle, Scaling::Raw, TextForm::TwoDecimals, GridPlace::Hidden},
    {12, "daughter_bPwrBusV", "V", 62, FieldCode::BeSingle, Scaling::Raw, TextForm::TwoDecimals, GridPlace::Hidden},
    {13, "daughter_bPwrCurr", "A", 99, FieldCode::BeSingle, Scaling::Raw, TextForm::TwoDecimals, GridPlace::Hidden},
    {14, "daughter_bTemp", "C", 95, FieldCode::BeSingle, Scaling::Raw, TextForm::TwoDecimals, GridPlace::Hidden},
    {15, "fiveV_plPwrBusV", "V", 74, FieldCode::BeSingle, Scaling::Raw, TextForm::TwoDecimals, GridPlace::Hidden},
    {16, "fiveV_plPwrCurr", "A", 78, FieldCode::BeSingle, Scaling::Raw, TextForm::TwoDecimals, GridPlace::Hidden},
    {17, "threeV_plPwrBusV", "V", 82, FieldCode::BeSingle, Scaling::Raw, TextForm::TwoDecimals, GridPlace::Hidden},
    {18, "threeV_plPwrCurr", "A", 86, FieldCode::BeSingle, Scaling::Raw, TextForm::TwoDecimals, GridPlace::Hidden},
    {19, "SP1 Temp", "C", 139, FieldCode::BeInt16, Scaling::SpTemp, TextForm::TwoDecimals, GridPlace::Visible},
    {20, "SP2 Temp", "C", 141, FieldCode::BeInt16, Scaling::SpTemp, TextForm::TwoDecimals, GridPlace::Visible},
    {21, "SP3 Temp", "C", 143, FieldCode::BeInt16, Scaling::SpTemp, TextForm::TwoDecimals, GridPlace::Visible},
    {22, "SP4 Temp", "C", 145, FieldCode::BeInt16, Scaling::SpTemp, TextForm::TwoDecimals, GridPlace::Visible},
    {23, "SP5 Temp", "C", 147, FieldCode::BeInt16, Scaling::SpTemp, TextForm::TwoDecimals, GridPlace::Visible},
    {24, "Power0 in", "mA", 149, FieldCode::BeInt16, Scaling::PowerMilliamp, TextForm::TwoDecimals, GridPlace::Visible},
    {25, "Power1 out", "mA", 151, FieldCode::BeInt16, Scaling::PowerMilliamp, TextForm::TwoDecimals, GridPlace::Visible},
    {26, "Power2 in", "mA", 153, FieldCode::BeInt16, Scaling::PowerMilliamp, TextForm::TwoDecimals, GridPlace::Visible},
    {27, "Power3 out", "mA", 155, FieldCode::BeInt16, Scaling::PowerMilliamp, TextForm::TwoDecimals, GridPlace::Visible},
    {28, "Power4 in", "mA", 157, FieldCode::BeInt16, Scaling::PowerMilliamp, TextForm::TwoDecimals, GridPlace::Visible},
    {29, "Power5 out", "mA", 159, FieldCode::BeInt16, Scaling::PowerMilliamp, TextForm::TwoDecimals, GridPlace::Visible},
    {30, "Power6 in", "mA", 161, FieldCode::BeInt16, Scaling::PowerMilliamp, TextForm::TwoDecimals, GridPlace::Visible},
    {31, "Power7 out", "mA", 163, FieldCode::BeInt16, Scaling::PowerMilliamp, TextForm::TwoDecimals, GridPlace::Visible},
    {32, "Power8", "mA", 165, FieldCode::BeInt16, Scaling::PowerMilliamp, TextForm::TwoDecimals, GridPlace::Visible},
    {33, "Batt0 Volt", "V", 167, FieldCode::BeInt16, Scaling::BattVolt, TextForm::TwoDecimals, GridPlace::Visible},
    {34, "Batt0 Curr", "mA", 169, FieldCode::BeInt16, Scaling::BattCurr, TextForm::TwoDecimals, GridPlace::Visible},
    {35, "Batt1 Volt", "V", 171, FieldCode::BeInt16, Scaling::BattVolt, TextForm::TwoDecimals, GridPlace::Visible},
    {36, "Batt1 Curr", "mA", 173, FieldCode::BeInt16, Scaling::BattCurr, TextForm::TwoDecimals, GridPlace::Visible},
    {37, "Batt2 Volt", "V", 175, FieldCode::BeInt16, Scaling::BattVolt, TextForm::TwoDecimals, GridPlace::Visible},
    {38, "Batt2 Curr", "mA", 177, FieldCode::BeInt16, Scaling::BattCurr, TextForm::TwoDecimals, GridPlace::Visible},
    {39, "Batt3 Volt", "V", 179, FieldCode::BeInt16, Scaling::BattVolt, TextForm::TwoDecimals, GridPlace::Visible},
    {40, "Batt3 Curr", "mA", 181, FieldCode::BeInt16, Scaling::BattCurr, TextForm::TwoDecimals, GridPlace::Visible},
    {41, "Batt4 Volt", "V", 183, FieldCode::BeInt16, Scaling::BattVolt, TextForm::TwoDecimals, GridPlace::Visible},
    {42, "Batt4 Curr", "mA", 185, FieldCode::BeInt16, Scaling::BattCurr, TextForm::TwoDecimals, GridPlace::Visible},
    {43, "Batt5 Volt", "V", 187, FieldCode::BeInt16, Scaling::BattVolt, TextForm::TwoDecimals, GridPlace::Visible},
    {44, "Batt5 Curr", "mA", 189, FieldCode::BeInt16, Scaling::BattCurr, TextForm::TwoDecimals, GridPlace::Visible},
    {45, "Batt6 Volt", "V", 191, FieldCode::BeInt16, Scaling::BattVolt, TextForm::TwoDecimals, GridPlace::Visible},
    {46, "Batt6 Curr", "mA", 193, FieldCode::BeInt16, Scaling::BattCurr, TextForm::TwoDecimals, GridPlace::Visible},
    {47, "Batt7 Volt", "V", 195, FieldCode::BeInt16, Scaling::BattVolt, TextForm::TwoDecimals, GridPlace::Visible},
    {48, "Batt7 Curr", "mA", 197, FieldCode::BeInt16, Scaling::BattCurr, TextForm::TwoDecimals, GridPlace::Visible},
    {49, "Gyro #1", "d/s", 199, FieldCode::BeInt16, Scaling::Gyro, TextForm::TwoDecimals, GridPlace::Visible},
    {50, "Gyro #2", "d/s", 201, FieldCode::BeInt16, Scaling::Gyro, TextForm::TwoDecimals, GridPlace::Visible},
    {51, "Gyro #3", "d/s", 203, FieldCode::BeInt16, Scaling::Gyro, TextForm::TwoDecimals, GridPlace::Visible},
    {52, "Sun #1 X", "deg", 205, FieldCode::BeInt16, Scaling::SunAngle, TextForm::TwoDecimals, GridPlace::Visible},
    {53, "Sun #1 Y", "deg", 207, FieldCode::BeInt16, Scaling::SunAngle, TextForm::TwoDecimals, GridPlace::Visible},
    {54, "Sun #2 X", "deg", 209, FieldCode::BeInt16, Scaling::SunAngle, TextForm::TwoDecimals, GridPlace::Visible},
    {55, "Sun #2 Y", "deg", 211, FieldCode::BeInt16, Scaling::SunAngle, TextForm::TwoDecimals, GridPlace::Visible},
    {56, "Sun #3 X", "deg", 213, FieldCode::BeInt16, Scaling::SunAngle, TextForm::TwoDecimals, GridPlace::Visible},
    {57, "Sun #3 Y", "deg", 215, FieldCode::BeInt16, Scaling::SunAngle, TextForm::TwoDecimals, GridPlace::Visible},
    {58, "Sun #4 X", "deg", 217, FieldCode::BeInt16, Scaling::SunAngle, TextForm::TwoDecimals, GridPlace::Visible},
    {59, "Sun #4 Y", "deg", 219, FieldCode::BeInt16, Scaling::SunAngle, TextForm::TwoDecimals, GridPlace::Visible},
    {60, "Sun #5 X", "deg", 221, FieldCode::BeInt16, Scaling::SunAngle, TextForm::TwoDecimals, GridPlace::Visible},
    {61, "Sun #5 Y", "deg", 223, FieldCode::BeInt16, Scaling::SunAngle, TextForm::TwoDecimals, GridPlace::Visible},
    {62, "Mag #1 X", "mG", 225, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {63, "Mag #1 Y", "mG", 227, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {64, "Mag #1 Z", "mG", 229, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {65, "Mag #2 X", "mG", 231, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {66, "Mag #2 Y", "mG", 233, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {67, "Mag #2 Z", "mG", 235, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {68, "Mag #3 X", "mG", 237, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {69, "Mag #3 Y", "mG", 239, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {70, "Mag #3 Z", "mG", 241, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {71, "Mag #4 X", "mG", 243, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {72, "Mag #4 Y", "mG", 245, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {73, "Mag #4 Z", "mG", 247, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {74, "Torq Curr X", "A", 249, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {75, "Torq Curr Y", "A", 251, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {76, "Torq Curr Z", "A", 253, FieldCode::BeInt16, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {77, "Panel Switch", "", 259, FieldCode::Byte, Scaling::Raw, TextForm::Whole, GridPlace::Visible},
    {78, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::Whole, GridPlace::Hidden},
    {79, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::Whole, GridPlace::Hidden},
    {80, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::Whole, GridPlace::Hidden},
    {81, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::Whole, GridPlace::Hidden},
    {82, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::Whole, GridPlace::Hidden},
    {83, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::Whole, GridPlace::Hidden},
    {84, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::Whole, GridPlace::Hidden},
    {85, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::Whole, GridPlace::Hidden},
    {86, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::Whole, GridPlace::Hidden},
    {87, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::Whole, GridPlace::Hidden},
    {88, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::None, GridPlace::None},
    {89, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::None, GridPlace::None},
    {90, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::None, GridPlace::None},
    {91, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::None, GridPlace::None},
    {92, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::None, GridPlace::None},
    {93, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::None, GridPlace::None},
    {94, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::None, GridPlace::None},
    {95, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::None, GridPlace::None},
    {96, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::None, GridPlace::None},
    {97, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::None, GridPlace::None},
    {98, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::None, GridPlace::None},
    {99, "", "", 0, FieldCode::None, Scaling::Raw, TextForm::None, GridPlace::None},
    {100, "Az", "deg", 0, FieldCode::Azimuth, Scaling::Raw, TextForm::General, GridPlace::Hidden},
    {101, "El", "deg", 0, FieldCode::Elevation, Scaling::Raw, TextForm::General, GridPlace::Hidden},
    {102, "Illum", "%", 0, FieldCode::Illumination, Scaling::Raw, TextForm::General, GridPlace::Hidden},
}};

// The bytes a field of `code` takes in the frame; 0 for the pointing numbers.
constexpr int FieldWidth(FieldCode code) {
  switch (code) {
    case FieldCode::LeUInt32:
    case FieldCode::BeSingle: return 4;
    case FieldCode::BeInt16: return 2;
    case FieldCode::Byte: return 1;
    default: return 0;
  }
}

namespace channel_table_checks {
constexpr bool RowsAreInIndexOrder() {
  for (std::size_t i = 0; i < ChannelTable.size(); ++i)
    if (ChannelTable[i].index != static_cast<int>(i)) return false;
  return true;
}
constexpr bool FieldsLieInTelemetryArea() {
  for (const Channel& c : ChannelTable) {
    const int width = FieldWidth(c.code);
    if ((width == 0) != (c.position == 0)) return false;
    if (width > 0 && (c.position < 43 || c.position + width - 1 > kLastTelemetryPosition)) return false;
  }
  return true;
}
constexpr bool ScaledChannelsReadSignedFields() {
  for (const Channel& c : ChannelTable)
    if (c.scaling != Scaling::Raw && c.code != FieldCode::BeInt16) return false;
  return true;
}
// A slot has a text exactly when the grid has a row for it.
constexpr bool TextsBelongToRows() {
  for (const Channel& c : ChannelTable)
    if ((c.text == TextForm::None) == c.HasGridRow()) return false;
  return true;
}
}  // namespace channel_table_checks

static_assert(channel_table_checks::RowsAreInIndexOrder());
static_assert(channel_table_checks::FieldsLieInTelemetryArea());
static_assert(channel_table_checks::ScaledChannelsReadSignedFields());
static_assert(channel_table_checks::TextsBelongToRows());

// The channel that holds the field of `code`, for the pointing numbers.
constexpr int ChannelOfCode(FieldCode code) {
  for (const Channel& c : ChannelTable)
    if (c.code == code) return c.index;
  return -1;
}
inline constexpr int kAzimuthChannel = ChannelOfCode(FieldCode::Azimuth);
inline constexpr int kElevationChannel = ChannelOfCode(FieldCode::Elevation);
inline constexpr int kIlluminationChannel = ChannelOfCode(FieldCode::Illumination);

// The index of the channel called `name`, or -1 when no channel is.
constexpr int ChannelIndex(std::string_view name) {
  if (name.empty()) return -1;
  for (const Channel& c : ChannelTable)
    if (c.name == name) return c.index;
  return -1;
}
// Charted after every Open and the X-Y plot's first Y.
inline constexpr int kDefaultChartChannel = ChannelIndex("Batt0 Volt");
static_assert(kDefaultChartChannel >= 0);

// The row of a channel index that has a grid row, or nothing for 88 to 99
// and out-of-range indices.
const Channel* FindChannel(int index);

// Applies a channel's scaling to its raw field value, in double precision and
// in the order the formula is written. Inline: with the scaling known where
// it is called, the choice folds away.
constexpr double ScaleValue(Scaling scaling, double x) {
  switch (scaling) {
    case Scaling::Raw: return x;
    case Scaling::SpTemp: return 0.251 * x / 64;
    case Scaling::PowerMilliamp: return x / 16;
    case Scaling::BattVolt: return x / 6561.0281;
    case Scaling::BattCurr: return x / 51.2;
    case Scaling::Gyro: return x / 80;
    case Scaling::SunAngle: return 180 - 2.7 * x;
  }
  return x;
}

// The pointing numbers in force when a frame was received.
struct PointingNumbers {
  double azimuth = 0;
  double elevation = 0;
  double illumination = 0;
};

// Fills values[0..102] from a frame and the record's pointing numbers. Slots
// that hold no field are set to 0.
void DecodeChannels(FrameBytes frame, double azimuth, double elevation, double illumination,
                    std::span<double, kChannelSlots> values);

// A channel's value in a frame, with the field's kind and scaling chosen at
// compile time: a column of many records is read without choosing them
// again for each value.
template <FieldCode Code, Scaling Scale>
struct ValueReader {
  double operator()(FrameBytes frame, int position, const PointingNumbers& pointing) const {
    double x = 0;
    if constexpr (Code == FieldCode::LeUInt32) x = ReadLeUInt32(frame, position);
    else if constexpr (Code == FieldCode::BeSingle) x = ReadBeSingle(frame, position);
    else if constexpr (Code == FieldCode::BeInt16) x = ReadBeInt16(frame, position);
    else if constexpr (Code == FieldCode::Byte) x = FrameByte(frame, position);
    else if constexpr (Code == FieldCode::Azimuth) x = pointing.azimuth;
    else if constexpr (Code == FieldCode::Elevation) x = pointing.elevation;
    else if constexpr (Code == FieldCode::Illumination) x = pointing.illumination;
    return ScaleValue(Scale, x);
  }
};

// Calls `read` with the ValueReader of `channel`. Only 16-bit fields are
// scaled (the channel table checks it where it is written).
template <class Read>
void WithValueReader(const Channel& channel, Read&& read) {
  using enum FieldCode;
  switch (channel.code) {
    case None: return read(ValueReader<None, Scaling::Raw>{});
    case LeUInt32: return read(ValueReader<LeUInt32, Scaling::Raw>{});
    case BeSingle: return read(ValueReader<BeSingle, Scaling::Raw>{});
    case Byte: return read(ValueReader<Byte, Scaling::Raw>{});
    case Azimuth: return read(ValueReader<Azimuth, Scaling::Raw>{});
    case Elevation: return read(ValueReader<Elevation, Scaling::Raw>{});
    case Illumination: return read(ValueReader<Illumination, Scaling::Raw>{});
    case BeInt16: break;
  }
  switch (channel.scaling) {
    case Scaling::Raw: return read(ValueReader<BeInt16, Scaling::Raw>{});
    case Scaling::SpTemp: return read(ValueReader<BeInt16, Scaling::SpTemp>{});
    case Scaling::PowerMilliamp: return read(ValueReader<BeInt16, Scaling::PowerMilliamp>{});
    case Scaling::BattVolt: return read(ValueReader<BeInt16, Scaling::BattVolt>{});
    case Scaling::BattCurr: return read(ValueReader<BeInt16, Scaling::BattCurr>{});
    case Scaling::Gyro: return read(ValueReader<BeInt16, Scaling::Gyro>{});
    case Scaling::SunAngle: return read(ValueReader<BeInt16, Scaling::SunAngle>{});
  }
}

// A channel's ValueReader as a plain function, chosen once by a caller that
// is handed the records of one channel one at a time.
struct ColumnReading {
  int channel = 0;
  int position = 0;
  double (*read)(FrameBytes frame, int position, const PointingNumbers& pointing) = nullptr;
};
inline ColumnReading ReadingOf(const Channel& channel) {
  ColumnReading reading{channel.index, channel.position, nullptr};
  WithValueReader(channel, [&](auto reader) {
    reading.read = [](FrameBytes frame, int position, const PointingNumbers& pointing) {
      return decltype(reader){}(frame, position, pointing);
    };
  });
  return reading;
}

// One channel's value, exactly as DecodeChannels gives it: charts and
// searches read one channel of many records without decoding the others.
inline double DecodeChannel(FrameBytes frame, const Channel& channel, const PointingNumbers& pointing) {
  double value = 0;
  WithValueReader(channel, [&](auto reader) { value = reader(frame, channel.position, pointing); });
  return value;
}

}  // namespace corvane
