// The keys that move through the records wherever the focus is in the grid,
// the chart or the bottom band: Left and Right one record, Page Up and Page
// Down one label spacing of the chart, Home and End the first and the last
// record. Up and Down are left to the selectors, which choose the channel.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

class QWidget;

namespace corvane::ui {

class Navigator;

class RecordKeys : public QObject {
  Q_OBJECT

 public:
  // `pageRecords` gives the records one Page Up or Page Down moves by.
  RecordKeys(Navigator& navigator, std::function<std::int64_t()> pageRecords, QObject* parent = nullptr);

  // Listens to `area` and every widget in it, now and added later.
  void Watch(QWidget* area);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Handle(int key);

  Navigator& navigator_;
  std::function<std::int64_t()> pageRecords_;
};

}  // namespace corvane::ui
