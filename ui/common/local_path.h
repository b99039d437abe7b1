// Paths cross between the window's texts and the file functions of the core,
// which take the bytes the file system uses. A name need not be UTF-8: bytes
// that are not cross as the lone surrogates U+DC80 to U+DCFF, one for each
// byte, so a name comes back to the same bytes (QFile::encodeName and
// decodeName would turn them into U+FFFD and lose the file).
#pragma once

#include <QString>
#include <string>

class QUrl;

namespace corvane::ui {

std::string LocalPath(const QString& path);
QString FromLocalPath(const std::string& path);
// The local file a URL names, its bytes kept as they were percent-encoded.
QString LocalPathOfUrl(const QUrl& url);

}  // namespace corvane::ui
