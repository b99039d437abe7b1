// The window's menus as one table: where each item goes, its text and
// shortcut, and the feature's handler it calls.
#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenuBar;

namespace corvane::ui {

// The menus in the order of the menu bar; "Info" is an item on the bar itself.
enum class MenuPlace { File, TlmFile, View, Bar };

struct MenuItem {
  MenuPlace menu;
  const char* objectName;  // nullptr for a separator
  QString text;
  QKeySequence shortcut;
  // Called with the item's checked state when the user chooses it.
  std::function<void(bool checked)> handler;
  bool checkable = false;
  QAction** keep = nullptr;  // where the window keeps the item, when it does
};

// A line between groups of items.
inline MenuItem Separator(MenuPlace menu) { return {menu, nullptr, {}, {}, {}}; }

// Fills `bar` with the menus and their items, in the table's order.
void BuildMenuBar(QMenuBar& bar, const std::vector<MenuItem>& items);

}  // namespace corvane::ui
