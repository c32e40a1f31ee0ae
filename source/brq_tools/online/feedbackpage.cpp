/*
 * Lays out a dialog page as a picture of fixed width beside an empty column, which callers fill
 * through contentLayout() after construction.
 */
#include "online/feedbackpage.h"

#include "widgets/gsvgpixmap.h"
#include "widgets/gwidgetstyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FeedbackPage::FeedbackPage(QWidget* parent, const QString& pictureName)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("feedbackPicture"));
    picture->setPixmap(GSvgPixmap(QStringLiteral(":/brq_tools/feedback/%1").arg(pictureName), QSize(115, 290)));
    // The width stays fixed while the height may grow, so extra width goes to the column.
    picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    layout->addWidget(picture);
    mContentLayout = new QVBoxLayout;
    layout->addLayout(mContentLayout);
    GWidgetStyles::set(this, &GWidgetStyles::FeedbackPage_Style);
}
