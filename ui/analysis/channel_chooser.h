// A small window listing every channel a record holds (also those whose
// row lies outside the window, such as Atmel_Volt or Az), filtered as the
// user types: Enter or a double click charts the channel, Ctrl+Enter or
// "Add" adds it to the chart beside the channels shown.
#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace corvane::ui {

class ChannelChooser : public QDialog {
  Q_OBJECT

 public:
  explicit ChannelChooser(QWidget* parent = nullptr);

  QLineEdit* FilterLine() const { return filter_; }
  QListWidget* List() const { return list_; }
  // The channels the list shows under the current filter, in table order.
  QList<int> ShownChannels() const;

 signals:
  // `add`: beside the charted channels rather than instead of them.
  void ChannelChosen(int channel, bool add);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ApplyFilter(const QString& text);
  void Choose(bool add);

  QLineEdit* filter_;
  QListWidget* list_;
};

}  // namespace corvane::ui
