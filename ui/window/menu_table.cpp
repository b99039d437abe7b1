/*
 * Builds the menu bar from the item table: the three titled menus first, in kMenus order, then
 * each item in table order, added to its menu or to the bar itself, with its shortcut,
 * checkability, handler and kept pointer.
 */
#include "window/menu_table.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <array>

namespace corvane::ui {

namespace {

struct MenuTitle {
  const char* objectName;
  const char* text;
};
constexpr std::array<MenuTitle, 3> kMenus{{{"MnuFile", "&File"}, {"MnuSettings", "&TLM File"}, {"MnuView", "&View"}}};

}  // namespace

void BuildMenuBar(QMenuBar& bar, const std::vector<MenuItem>& items) {
  std::array<QMenu*, kMenus.size()> menus{};
  for (std::size_t i = 0; i < kMenus.size(); ++i) {
    menus[i] = bar.addMenu(kMenus[i].text);
    menus[i]->setObjectName(kMenus[i].objectName);
  }
  for (const MenuItem& item : items) {
    // File, TlmFile and View index kMenus by their enum order, so the two must stay in step; Bar
    // adds the item straight to the bar.
    QMenu* menu = item.menu == MenuPlace::Bar ? nullptr : menus[static_cast<std::size_t>(item.menu)];
    if (!item.objectName) {
      // A separator placed on the bar is dropped.
      if (menu) menu->addSeparator();
      continue;
    }
    QAction* action = menu ? menu->addAction(item.text) : bar.addAction(item.text);
    action->setObjectName(item.objectName);
    if (!item.shortcut.isEmpty()) action->setShortcut(item.shortcut);
    action->setCheckable(item.checkable);
    if (item.handler) QObject::connect(action, &QAction::triggered, action, item.handler);
    if (item.keep) *item.keep = action;
  }
}

}  // namespace corvane::ui
