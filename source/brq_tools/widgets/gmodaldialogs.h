#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The one door through which the application shell shows its modal boxes
// (questions, errors, critical errors), asks for file names and runs modal
// dialogs. A responder installed here answers in place of the user, so tests
// drive every path without a real modal box.
class GModalDialogs
{
public:
    struct MessageBox
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QWidget* parent = nullptr;
        QString title;
        QString text;
        QString informativeText;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    enum class FileNameKind { Open, Save, Directory };
    struct FileNameRequest
    {
        FileNameKind kind = FileNameKind::Open;
        QWidget* parent = nullptr;
        QString caption;
        QString directory;
    };

    using MessageBoxResponder = std::function<QMessageBox::StandardButton(const MessageBox&)>;
    using FileNameResponder = std::function<QString(const FileNameRequest&)>;
    using DialogResponder = std::function<int(QDialog&)>;

    // Shows the box (or asks the responder) and returns the button chosen.
    static QMessageBox::StandardButton show(const MessageBox& box);
    static void critical(QWidget* parent, const QString& title, const QString& text);
    static void error(QWidget* parent, const QString& text);

    // The responder's answer when one is set, else what showDialog returns.
    static QString fileName(const FileNameRequest& request, const std::function<QString()>& showDialog);

    // Runs the dialog modally (or lets the responder decide its result).
    static int exec(QDialog& dialog);

    // An empty function removes the responder.
    static void setMessageBoxResponder(MessageBoxResponder responder);
    static void setFileNameResponder(FileNameResponder responder);
    static void setDialogResponder(DialogResponder responder);

private:
    static MessageBoxResponder sMessageBoxResponder;
    static FileNameResponder sFileNameResponder;
    static DialogResponder sDialogResponder;
};
