// The program's icon and the about box's picture, drawn at start rather than
// shipped as image files.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace corvane::ui {

QIcon ProgramIcon();
QPixmap AboutPicture(QSize size);

}  // namespace corvane::ui
