/*
 * Picks an input's form from its first bytes by asking each row of the form table in turn: KISS
 * first, so any FEND decides, then JSON, then text. A sniff that answers NeedMore holds the choice
 * back until the head reaches kSniffBytes or the input ends. If no form fits by then, the KISS
 * row, first in the table, is taken.
 */
#include "inputs/input_forms.h"

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <vector>

#include "inputs/export_input.h"
#include "inputs/kiss_input.h"

namespace corvane {

namespace {

bool SniffKiss(std::span<const std::uint8_t> head, bool /*whole*/, bool& /*needMore*/) { return LooksLikeKiss(head); }

template <Likeness (*Looks)(std::span<const std::uint8_t>, bool)>
bool SniffExport(std::span<const std::uint8_t> head, bool whole, bool& needMore) {
  const Likeness likeness = Looks(head, whole);
  // needMore is only ever raised here, so one row's NeedMore outlasts a later row's No and keeps
  // ChooseInputForm from falling back to KISS.
  needMore = needMore || likeness == Likeness::NeedMore;
  return likeness == Likeness::Yes;
}

std::unique_ptr<InputReader> KissReaderFor(const std::atomic<bool>* /*stop*/) { return MakeKissInput(); }
std::unique_ptr<InputReader> TextReaderFor(const std::atomic<bool>* stop) {
  return MakeExportInput(InputForm::ExportText, stop);
}
std::unique_ptr<InputReader> JsonReaderFor(const std::atomic<bool>* stop) {
  return MakeExportInput(InputForm::ExportJson, stop);
}

constexpr std::array kForms{
    InputFormRow{InputForm::Kiss, "KISS log", SniffKiss, KissReaderFor},
    InputFormRow{InputForm::ExportJson, "SatNOGS DB JSON export", SniffExport<LooksLikeExportJson>, JsonReaderFor},
    InputFormRow{InputForm::ExportText, "SatNOGS DB text export", SniffExport<LooksLikeExportText>, TextReaderFor},
};

}  // namespace

std::span<const InputFormRow> InputForms() { return kForms; }

const InputFormRow& InputFormOf(InputForm form) {
  for (const InputFormRow& row : kForms)
    if (row.form == form) return row;
  return kForms.front();
}

std::optional<InputForm> ChooseInputForm(std::span<const std::uint8_t> head, bool ended) {
  const bool whole = ended || head.size() >= kSniffBytes;
  bool needMore = false;
  for (const InputFormRow& row : kForms)
    if (row.sniff(head, whole, needMore)) return row.form;
  // Example: 100 bytes starting with '[' while the input goes on make JSON answer NeedMore, so
  // nothing is chosen yet; once the input ends or the head holds kSniffBytes, JSON answers Yes or
  // No.
  if (needMore || !whole) return std::nullopt;
  return kForms.front().form;
}

bool IsRecognisedInputFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;  // a FIFO would block here
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> head(kSniffBytes);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (head.empty()) return false;
  // With ended true, every sniff answers Yes or No and never NeedMore, so a form always comes
  // back.
  const InputForm form = *ChooseInputForm(head, true);
  // A KISS choice, whether from a FEND somewhere in the head or from the fallback, counts only
  // when the file's first byte is a FEND.
  return form != InputForm::Kiss || head.front() == kFend;
}

}  // namespace corvane
