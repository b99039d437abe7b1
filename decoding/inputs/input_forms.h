// The input forms Corvane reads, as a table: each form's name, the test of
// an input's first bytes that tells it, and its reader. The form of a file,
// a followed log or a stream is told from its content, never its name.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "inputs/input_form.h"

namespace corvane {

// How many first bytes decide the form at most.
inline constexpr std::size_t kSniffBytes = 4096;

struct InputFormRow {
  InputForm form;
  std::string_view name;  // "KISS log", "SatNOGS DB text export", ...
  // Whether the first bytes are of this form; `whole`: no more bytes will be
  // looked at (the head is kSniffBytes long or the input ended).
  bool (*sniff)(std::span<const std::uint8_t> head, bool whole, bool& needMore);
  std::unique_ptr<InputReader> (*makeReader)(const std::atomic<bool>* stop);
};

// Every form, in the order they are tried; the first is taken when none fits.
std::span<const InputFormRow> InputForms();
const InputFormRow& InputFormOf(InputForm form);

// The form of an input from its first bytes. Nothing while `head` is too
// short to tell and the input goes on (`ended` false).
std::optional<InputForm> ChooseInputForm(std::span<const std::uint8_t> head, bool ended);

// Whether a file holds an input Corvane reads, for a drop of files with any
// name: a frame export, or a KISS log that starts with a FEND.
bool IsRecognisedInputFile(const std::string& path);

}  // namespace corvane
