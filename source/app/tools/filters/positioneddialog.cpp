#include "tools/filters/positioneddialog.h"

#include <QCursor>

PositionedDialog::PositionedDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void PositionedDialog::showEvent(QShowEvent* event)
{
    if (mFirstShow) {
        // Horizontally centred on the pointer and just below it, so the dialog
        // does not cover what the user clicked.
        const QPoint pointer = QCursor::pos();
        move(pointer.x() - width() / 2, pointer.y() + 50);
        mFirstShow = false;
    }
    QDialog::showEvent(event);
}
