/*
 * Shows a help item as a strip and turns clicks into signals, ignore-list entries, solution
 * actions or opened links. The constructor builds the widgets from its own copy of the item and
 * leaves out the close button for errors. Solution buttons and menu choices hide the box first and
 * do their work through a queued call, so the click is fully handled before other code runs.
 * Closing without a menu works at once. Links take a separate path through linkActivated, which
 * checks them before anything is reported or opened.
 */
#include "online/ghelpbox.h"

#include "base/gdebug.h"
#include "base/gsettings.h"
#include "online/iprojectignorelist.h"
#include "online/metrics.h"
#include "widgets/gglobalignorelist.h"
#include "widgets/gsvgicon.h"
#include "widgets/gwidgetstyles.h"
#include "widgets/icons.h"

#include <QButtonGroup>
#include <QCursor>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

GHelpBox::GHelpBox(const GHelpItem& item, IProjectIgnoreList* projectIgnoreList, QWidget* parent)
    : QFrame(parent)
    , mItem(item)
    , mProjectIgnoreList(projectIgnoreList)
    , mButtonGroup(new QButtonGroup(this))
    , mLayout(new QHBoxLayout(this))
{
    // The style function captures a plain int, so it does not depend on the constructor's item
    // reference, which may be gone if the function runs again.
    const int kind = int(item.type());
    GWidgetStyles::set(this, [kind] { return GWidgetStyles::HelpBoxStyle(kind); });
    mLayout->setContentsMargins(0, 0, 0, 0);

    QString message = item.message();
    // The colour is written into the link tags themselves. Only "<a " with a space matches, so the
    // bare "<a>" that GServerHelpItem::sanitizedMessage leaves for a refused target does not get
    // the link colour.
    message.replace(QStringLiteral("<a "),
                    QStringLiteral("<a style='color: %1' ").arg(GWidgetStyles::HelpBoxLinkColor()));
    mMessageLabel = new QLabel(message, this);
    mMessageLabel->setObjectName(QStringLiteral("helpBoxMessage"));
    mMessageLabel->setTextFormat(Qt::RichText);
    mMessageLabel->setWordWrap(true);
    mMessageLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    mMessageLabel->setMinimumWidth(200);
    mMessageLabel->setContentsMargins(12, 12, 12, 12);
    mMessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                           | Qt::LinksAccessibleByKeyboard);
    // Links go through linkActivated, which refuses what may not be opened.
    mMessageLabel->setOpenExternalLinks(false);
    connect(mMessageLabel, &QLabel::linkActivated, this, &GHelpBox::linkActivated);
    mLayout->addWidget(mMessageLabel);

    const QList<GHelpItem::Solution> solutions = item.solutions();
    if (!solutions.isEmpty()) {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(6);
        for (int index = 0; index < solutions.size(); ++index) {
            auto* button = new QPushButton(solutions.at(index).description(), this);
            button->setFocusPolicy(Qt::NoFocus);
            // The button's id is the solution's index, which idClicked hands back and
            // solutionButtonClicked uses to find the action.
            mButtonGroup->addButton(button, index);
            column->addWidget(button);
        }
        // The stretch takes the spare height, so the buttons stay together at the top beside a
        // long message.
        column->addStretch(100);
        mLayout->addLayout(column);
        connect(mButtonGroup, &QButtonGroup::idClicked, this, [this](int index) {
            hide();
            QMetaObject::invokeMethod(this, "solutionButtonClicked", Qt::QueuedConnection, Q_ARG(int, index));
        });
    }

    if (item.type() != GHelpItem::Error) {
        mCloseButton = new QPushButton(GSvgIcon(Icons::SmallClear), QString(), this);
        mCloseButton->setObjectName(QStringLiteral("helpBoxClose"));
        mCloseButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; } "
                                                   "QPushButton:hover { border: none; background: rgba(0,0,0,0.1); }"));
        mCloseButton->setFixedSize(22, 22);
        mCloseButton->setFocusPolicy(Qt::NoFocus);
        mLayout->addWidget(mCloseButton, 0, Qt::AlignTop);
        connect(mCloseButton, &QPushButton::clicked, this, &GHelpBox::closeClicked);
    }

    GSettings settings;
    // The event is sent only while the settings call the id new. Recording the id right afterwards
    // keeps later boxes for the same item from being counted again.
    if (settings.isNewHelpItem(item.id())) {
        Metrics::submitEvent(QStringLiteral("help item displayed"), {{QStringLiteral("id"), item.id()}});
        settings.addToDisplayedHelpItems(item.id());
    }
}

bool GHelpBox::isAllowedLink(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty()
        && (parsed.scheme() == QLatin1String("https") || parsed.scheme() == QLatin1String("http"));
}

// slot is looked up by name at run time and must name a slot without arguments; a misspelt name
// compiles and only fails when called. If the box is deleted before the event loop gets to the
// call, Qt drops it.
void GHelpBox::hideAndRun(const char* slot)
{
    hide();
    QMetaObject::invokeMethod(this, slot, Qt::QueuedConnection);
}

void GHelpBox::closeClicked()
{
    // A menu appears only when there is a real choice. Without a project ignore list,
    // IgnoreGloballyOrInProject leaves just the global way, so the click dismisses the item
    // directly, as it does for IgnoreGlobally.
    const bool withMenu = mItem.ignoreActions() == GHelpItem::IgnoreGloballyOrRemindMeLater
        || (mItem.ignoreActions() == GHelpItem::IgnoreGloballyOrInProject && mProjectIgnoreList);
    if (!withMenu) {
        hide();
        ignoreGlobally();
        return;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("helpBoxIgnoreMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (mItem.ignoreActions() == GHelpItem::IgnoreGloballyOrRemindMeLater) {
        menu->addAction(tr("Remind me later"), this, [this] { hideAndRun("remindMeLater"); });
        menu->addAction(tr("Don't show again"), this, [this] { hideAndRun("ignoreGlobally"); });
    } else {
        menu->addAction(tr("Ignore in project"), this, [this] { hideAndRun("ignoreInProject"); });
        menu->addAction(tr("Ignore always"), this, [this] { hideAndRun("ignoreGlobally"); });
    }
    // popup() returns at once, so the menu must live on the heap and delete itself when closed.
    // Closing it without a choice leaves the box visible and the item not ignored.
    menu->popup(QCursor::pos());
}

void GHelpBox::ignoreInProject()
{
    // Listeners hear of the dismissal before the ignore list changes; the other two dismissing
    // slots keep the same order.
    emit dismissed(mItem.id(), QStringLiteral("project"));
    if (mProjectIgnoreList)
        mProjectIgnoreList->ignoreWarning(mItem.id());
}

void GHelpBox::ignoreGlobally()
{
    emit dismissed(mItem.id(), QStringLiteral("global"));
    GGlobalIgnoreList::instance()->ignoreWarning(mItem.id());
}

void GHelpBox::remindMeLater()
{
    emit dismissed(mItem.id(), QStringLiteral("later"));
    GGlobalIgnoreList::instance()->remindMeLater(mItem.id());
}

void GHelpBox::solutionButtonClicked(int index)
{
    emit solutionTriggered(mItem.id(), index);
    // The local list keeps the solution alive while its action runs, even if that action destroys
    // the box.
    const QList<GHelpItem::Solution> solutions = mItem.solutions();
    if (index >= 0 && index < solutions.size())
        solutions.at(index).exec();
}

void GHelpBox::linkActivated(const QString& url)
{
    if (!isAllowedLink(url)) {
        // Only the scheme: the rest may carry names or credentials.
        GDebug("GHelpBox", GDebug::Warning)
            << "refused to open a help link with the scheme" << QUrl(url, QUrl::TolerantMode).scheme();
        return;
    }
    emit urlClicked(mItem.id(), url);
    Metrics::submitEvent(QStringLiteral("help item url clicked"),
                         {{QStringLiteral("id"), mItem.id()}, {QStringLiteral("url"), url}});
    // The address is parsed in the same strict mode as in isAllowedLink, so what opens is what was
    // checked.
    QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}
