/*
 * Wraps one KissReader as an InputReader, passing each call straight on to it and giving its drops
 * as the tally; this form's sniff asks only whether a FEND lies in the head.
 */
#include "inputs/kiss_input.h"

#include <cstring>

namespace corvane {

namespace {

class KissInput : public InputReader {
 public:
  void Feed(std::span<const std::uint8_t> bytes, InputHandler& handler) override { kiss_.Feed(bytes, handler); }
  void Finish(InputHandler& handler) override { kiss_.Finish(handler); }
  void Discard() override { kiss_.Discard(); }
  KissDrops Tally() const override { return kiss_.Drops(); }

 private:
  KissReader kiss_;
};

}  // namespace

bool LooksLikeKiss(std::span<const std::uint8_t> head) {
  // An empty head is never KISS, since it holds no FEND.
  return !head.empty() && std::memchr(head.data(), kFend, head.size()) != nullptr;
}

std::unique_ptr<InputReader> MakeKissInput() { return std::make_unique<KissInput>(); }

}  // namespace corvane
