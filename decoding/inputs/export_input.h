// The frame exports of SatNOGS DB as input forms: the text form (a line per
// frame, "YYYY-MM-DD HH:MM:SS|HEX[|...|STATION]") and the JSON form of the
// telemetry API. An export is read whole and its frames handed on in
// ascending time, each with its reception time and station, so it meets the
// same acceptance and channels as a log.
#pragma once

#include <atomic>
#include <memory>
#include <span>

#include "inputs/input_form.h"

namespace corvane {

// Whether `head` (the first bytes of an input, without a FEND) starts like
// an export of the form: "?" while more bytes are needed to tell.
enum class Likeness { Yes, No, NeedMore };
Likeness LooksLikeExportText(std::span<const std::uint8_t> head, bool whole);
Likeness LooksLikeExportJson(std::span<const std::uint8_t> head, bool whole);

// `stop` (may be null) is heard between the frames handed on at the end.
std::unique_ptr<InputReader> MakeExportInput(InputForm form, const std::atomic<bool>* stop);

}  // namespace corvane
