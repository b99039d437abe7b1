// The KISS form: a byte stream of frames between FENDs, from a station's log
// (with pointing records or gr-satellites' binary time stamps), a TNC's TCP
// port or a log still being written.
#pragma once

#include <memory>
#include <span>

#include "inputs/input_form.h"

namespace corvane {

// Whether `head` (the first bytes of an input) is KISS: any FEND in it. Text
// holds no 0xC0 byte, so bytes before the first FEND (a banner, the tail of
// a frame the recording began in) do not make a log text.
bool LooksLikeKiss(std::span<const std::uint8_t> head);

std::unique_ptr<InputReader> MakeKissInput();

}  // namespace corvane
