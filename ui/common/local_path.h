// Paths cross between the window's texts and the file functions of the core,
// which take the bytes the file system uses.
#pragma once

#include <QFile>
#include <QString>
#include <string>

namespace corvane::ui {

inline std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString FromLocalPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace corvane::ui
