#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QIcon>
#include <QString>

#include <memory>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QVBoxLayout;

// The widgets of a list dialog: a message above a read-only list, and a row
// of buttons at the right.
class Ui_GListDialog
{
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* mLabel = nullptr;
    QListWidget* mList = nullptr;
    QHBoxLayout* mButtonLayout = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// A modal dialog that shows a message, a list of lines and a row of buttons,
// and ends with the identifier of the button pressed (0 when closed without
// one, so buttons take other identifiers). It grows with its lines up to the
// size of the active window.
class GListDialog : public QDialog
{
    Q_OBJECT
public:
    GListDialog(QWidget* parent, const QString& title, const QString& text);
    ~GListDialog() override;

    void addButton(const QString& text, int id);
    void addEntry(const QString& text);
    void addEntry(const QIcon& icon, const QString& text);

    // For tests and the modal seam's responders.
    QString message() const;
    QStringList entries() const;
    QList<int> buttonIds() const;
    QString buttonText(int id) const;

    static constexpr int kInitialWidth = 419;
    static constexpr int kInitialHeight = 225;

private slots:
    void buttonClicked(int id);

private:
    void fitToEntry(const QString& text);

    std::unique_ptr<Ui_GListDialog> ui;
    QButtonGroup mButtons;
    int mWidestLine = -1;
    int mListHeight = -1;
};
