/*
 * Converts paths between QString and raw file-system bytes. LocalPath writes UTF-8 for the text
 * between escape units and turns each escape unit back into its one byte. FromLocalPath decodes
 * the longest well-formed UTF-8 runs and escapes each byte that starts no valid sequence.
 */
#include "common/local_path.h"

#include <QUrl>
#include <cstdint>

namespace corvane::ui {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + a byte of 0x80 to 0xFF

// Bytes below 0x80 always decode as text, so only bases plus 0x80 to 0xFF count as escapes.
bool IsEscapedByte(const QString& text, qsizetype i) {
  const char16_t unit = text[i].unicode();
  // A low surrogate after a high one is half of a character, not a byte.
  return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF && (i == 0 || !text[i - 1].isHighSurrogate());
}

// The length of the well-formed UTF-8 sequence at `at`, or 0.
int Utf8SequenceLength(const std::string& bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  int length = 0;
  // Leads E0, ED, F0 and F4 narrow the second byte's range, which rejects overlong forms,
  // surrogates and code points above U+10FFFF. Later bytes need only be continuation bytes.
  std::uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead == 0xE0) length = 3, low = 0xA0;
  else if (lead == 0xED) length = 3, high = 0x9F;  // no surrogates
  else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
  else if (lead == 0xF0) length = 4, low = 0x90;
  else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
  else if (lead == 0xF4) length = 4, high = 0x8F;
  else return 0;
  // A sequence cut off by the end of the string counts as malformed, so its bytes are escaped one
  // by one.
  if (at + static_cast<std::size_t>(length) > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (int i = 2; i < length; ++i)
    if ((byte(at + static_cast<std::size_t>(i)) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

std::string LocalPath(const QString& path) {
  std::string bytes;
  qsizetype textStart = 0;
  const auto flushText = [&](qsizetype end) {
    bytes += path.mid(textStart, end - textStart).toStdString();
    textStart = end;
  };
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (!IsEscapedByte(path, i)) continue;
    flushText(i);
    // For example, the unit U+DCE9 gives the byte 0xE9.
    bytes += static_cast<char>(path[i].unicode() - kEscapeBase);
    textStart = i + 1;
  }
  flushText(path.size());
  return bytes;
}

QString FromLocalPath(const std::string& path) {
  QString text;
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t end = at;
    while (end < path.size()) {
      const int length = Utf8SequenceLength(path, end);
      if (length == 0) break;
      end += static_cast<std::size_t>(length);
    }
    text += QString::fromUtf8(path.data() + at, static_cast<qsizetype>(end - at));
    // One byte is escaped per pass, and decoding restarts right after it. For example, 'a', 0xFF,
    // 'b' give "a", U+DCFF, "b".
    if (end < path.size()) text += QChar(static_cast<char16_t>(kEscapeBase + static_cast<std::uint8_t>(path[end++])));
    at = end;
  }
  return text;
}

QString LocalPathOfUrl(const QUrl& url) {
  // The path is taken percent-encoded and decoded to bytes here, so FromLocalPath sees the bytes
  // exactly as the URL encoded them.
  return FromLocalPath(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
}

}  // namespace corvane::ui
