#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

// One page of the feedback dialog: a picture on the left, the page's
// widgets in a column on the right.
class FeedbackPage : public QWidget
{
    Q_OBJECT
public:
    // pictureName: a file of ":/brq_tools/feedback/".
    FeedbackPage(QWidget* parent, const QString& pictureName);

    QVBoxLayout* contentLayout() const { return mContentLayout; }

private:
    QVBoxLayout* mContentLayout = nullptr;
};
