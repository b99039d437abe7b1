/*
 * Keeps the session's messages twice, as Entry values in entries_ and as rows of a three-column
 * tree in a bottom dock, and Add appends to both together. Copying goes through CopyText, which
 * maps the selected rows back to their entries by row index and formats each as a tab-separated
 * line. The Copy button and the Copy key both reach it.
 */
#include "messages/message_log.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

QString TimeText(const QDateTime& when) { return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString Line(const MessageLog::Entry& entry) {
  return TimeText(entry.when) + QLatin1Char('\t') + KindName(entry.kind) + QLatin1Char('\t') + entry.text;
}

}  // namespace

MessageLog::MessageLog(QWidget* parent) : QDockWidget(QStringLiteral("Messages"), parent) {
  setObjectName("MessageLog");
  setAllowedAreas(Qt::BottomDockWidgetArea);
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  list_ = new QTreeWidget(body);
  list_->setObjectName("MessageList");
  list_->setColumnCount(3);
  list_->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Severity"), QStringLiteral("Message")});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setWordWrap(false);
  list_->header()->setStretchLastSection(true);
  list_->setMinimumSize(640, 160);
  auto* copy = new QPushButton(QStringLiteral("&Copy"), body);
  copy->setObjectName("MessageCopy");
  layout->addWidget(list_);
  layout->addWidget(copy, 0, Qt::AlignRight);
  setWidget(body);
  connect(copy, &QPushButton::clicked, this, &MessageLog::Copy);
  // WidgetWithChildrenShortcut makes the Copy key fire only while focus is inside the dock, so
  // Copy elsewhere in the window keeps its own meaning.
  auto* copyKey = new QShortcut(QKeySequence::Copy, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(copyKey, &QShortcut::activated, this, &MessageLog::Copy);
}

void MessageLog::Add(const QDateTime& when, StatusKind kind, const QString& text) {
  entries_.push_back({when, kind, text});
  auto* row = new QTreeWidgetItem(list_, {TimeText(when), KindName(kind), text});
  row->setToolTip(2, text);
  if (IsAlert(kind))
    row->setIcon(1, style()->standardIcon(kind == StatusKind::Error ? QStyle::SP_MessageBoxCritical
                                                                    : QStyle::SP_MessageBoxWarning));
  // The time column fits its text; the message column takes the rest, since the header stretches
  // the last section.
  list_->resizeColumnToContents(0);
  list_->scrollToItem(row);
}

QString MessageLog::CopyText() const {
  QStringList lines;
  // Row i is entries_[i]: each Add appends one row and one entry, and nothing here removes either.
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->isSelected()) lines << Line(entries_[static_cast<std::size_t>(i)]);
  if (lines.isEmpty())
    for (const Entry& entry : entries_) lines << Line(entry);
  return lines.join(QLatin1Char('\n'));
}

void MessageLog::Copy() const { QApplication::clipboard()->setText(CopyText()); }

}  // namespace corvane::ui
