// The program's icon and the about box's picture, both drawn from the icon's
// SVG (data/icons), which the program carries as a resource.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace corvane::ui {

QIcon ProgramIcon();
QPixmap AboutPicture(QSize size);

}  // namespace corvane::ui
