#pragma once

#include "online/ghelpitem.h"

#include <QFrame>
#include <QString>

class IProjectIgnoreList;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;

// One help item as a coloured strip: the message, a button per solution and
// a close button that dismisses the item as its ignore actions allow.
class GHelpBox : public QFrame
{
    Q_OBJECT
public:
    GHelpBox(const GHelpItem& item, IProjectIgnoreList* projectIgnoreList, QWidget* parent);

    const GHelpItem& item() const { return mItem; }
    QLabel* messageLabel() const { return mMessageLabel; }
    // Null for errors, which cannot be dismissed.
    QPushButton* closeButton() const { return mCloseButton; }

    // Links open only with these schemes; feed texts may carry anything.
    static bool isAllowedLink(const QString& url);

signals:
    void solutionTriggered(const QString& id, int index);
    void dismissed(const QString& id, const QString& how);
    void urlClicked(const QString& id, const QString& url);

public slots:
    void ignoreInProject();
    void ignoreGlobally();
    void remindMeLater();
    void solutionButtonClicked(int index);
    void closeClicked();
    void linkActivated(const QString& url);

private:
    // Hides the box now and runs slot on the next turn of the event loop.
    void hideAndRun(const char* slot);

    GHelpItem mItem;
    IProjectIgnoreList* mProjectIgnoreList = nullptr;
    QButtonGroup* mButtonGroup = nullptr;
    QHBoxLayout* mLayout = nullptr;
    QLabel* mMessageLabel = nullptr;
    QPushButton* mCloseButton = nullptr;
};
