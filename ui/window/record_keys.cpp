/*
 * RecordKeys is an event filter that turns unmodified navigation key presses anywhere in a watched
 * widget tree into Navigator moves. Watch installs it on an area and each of its current
 * descendants. ChildAdded events extend it to widgets created later. Handle maps each key to
 * StepBy, GoToFirst or GoToLast, and takes the page step from pageRecords_.
 */
#include "window/record_keys.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

#include "window/navigator.h"

namespace corvane::ui {

RecordKeys::RecordKeys(Navigator& navigator, std::function<std::int64_t()> pageRecords, QObject* parent)
    : QObject(parent), navigator_(navigator), pageRecords_(std::move(pageRecords)) {}

void RecordKeys::Watch(QWidget* area) {
  area->installEventFilter(this);
  // findChildren searches recursively, so nested widgets are covered as well as direct children.
  for (QWidget* widget : area->findChildren<QWidget*>()) widget->installEventFilter(this);
}

bool RecordKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    // Widgets made later (the chart's, the toolkit's) listen as well.
    if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
      Watch(static_cast<QWidget*>(child));
    // Returning false lets the ChildAdded event still reach the watched object.
    return false;
  }
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Any modifier but the keypad's passes the key on, so Shift+Left stays with the widget while
  // keypad arrows still move.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  // True consumes the key, so the focused widget never sees a handled one; other keys go on to it.
  return Handle(key->key());
}

bool RecordKeys::Handle(int key) {
  switch (key) {
    case Qt::Key_Left: navigator_.StepBy(-1); return true;
    case Qt::Key_Right: navigator_.StepBy(1); return true;
    // The page step is at least one record, so a callback giving 0 or less still moves by one.
    case Qt::Key_PageUp: navigator_.StepBy(-std::max<std::int64_t>(pageRecords_(), 1)); return true;
    case Qt::Key_PageDown: navigator_.StepBy(std::max<std::int64_t>(pageRecords_(), 1)); return true;
    case Qt::Key_Home: navigator_.GoToFirst(); return true;
    case Qt::Key_End: navigator_.GoToLast(); return true;
    default: return false;
  }
}

}  // namespace corvane::ui
