#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QPushButton;

// A message box with the tool-kit's own icons, and one call per kind of
// message. Shown through the modal seam, so tests answer it.
class GMessageBox
{
public:
    enum MessageType { Critical = 0, Warning = 1, Information = 2, Question = 3 };

    explicit GMessageBox(MessageType type);
    ~GMessageBox();
    GMessageBox(const GMessageBox&) = delete;
    GMessageBox& operator=(const GMessageBox&) = delete;

    void setMessage(const QString& text, const QString& informative);
    void setButtons(QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
    QPushButton* addButton(const QString& text, QMessageBox::ButtonRole role);
    int exec();
    QMessageBox::ButtonRole clickedButtonRole();

    QMessageBox& messageBox() { return *mBox; }

    static int critical(const QString& text, const QString& informative);
    static int warning(const QString& text, const QString& informative);
    static int information(const QString& text, const QString& informative);
    static int question(const QString& text, const QString& informative);
    static int messagebox(MessageType type, const QString& text, const QString& informative);

private:
    // Parented to the active window for placement, so that window may delete
    // the box first (closed while the box is open): hence a guarded pointer.
    QPointer<QMessageBox> mBox;
};
