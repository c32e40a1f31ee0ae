#include "widgets/glistdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_GListDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("GListDialog"));
    dialog->resize(GListDialog::kInitialWidth, GListDialog::kInitialHeight);
    verticalLayout_2 = new QVBoxLayout(dialog);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(10);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    mLabel = new QLabel(dialog);
    mLabel->setObjectName(QStringLiteral("mLabel"));
    verticalLayout->addWidget(mLabel);
    mList = new QListWidget(dialog);
    mList->setObjectName(QStringLiteral("mList"));
    verticalLayout->addWidget(mList);
    verticalLayout_2->addLayout(verticalLayout);
    mButtonLayout = new QHBoxLayout();
    mButtonLayout->setObjectName(QStringLiteral("mButtonLayout"));
    mButtonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addLayout(mButtonLayout);
    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_GListDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("GListDialog", "Dialog"));
    mLabel->setText(QCoreApplication::translate("GListDialog", "Something happened:"));
}

GListDialog::GListDialog(QWidget* parent, const QString& title, const QString& text)
    : QDialog(parent), ui(std::make_unique<Ui_GListDialog>())
{
    ui->setupUi(this);
    setWindowTitle(title);
    ui->mLabel->setText(text);
    ui->mList->setSelectionMode(QAbstractItemView::NoSelection);
    connect(&mButtons, &QButtonGroup::idClicked, this, &GListDialog::buttonClicked);
}

GListDialog::~GListDialog() = default;

void GListDialog::addButton(const QString& text, int id)
{
    auto* button = new QPushButton(text, this);
    mButtons.addButton(button, id);
    ui->mButtonLayout->addWidget(button);
}

void GListDialog::addEntry(const QString& text)
{
    ui->mList->addItem(text);
    fitToEntry(text);
}

void GListDialog::addEntry(const QIcon& icon, const QString& text)
{
    ui->mList->addItem(new QListWidgetItem(icon, text));
    fitToEntry(text);
}

QString GListDialog::message() const
{
    return ui->mLabel->text();
}

QStringList GListDialog::entries() const
{
    QStringList lines;
    for (int i = 0; i < ui->mList->count(); ++i)
        lines.append(ui->mList->item(i)->text());
    return lines;
}

QList<int> GListDialog::buttonIds() const
{
    QList<int> ids;
    for (int i = 0; i < ui->mButtonLayout->count(); ++i) {
        if (auto* button = qobject_cast<QAbstractButton*>(ui->mButtonLayout->itemAt(i)->widget()))
            ids.append(mButtons.id(button));
    }
    return ids;
}

QString GListDialog::buttonText(int id) const
{
    const QAbstractButton* button = mButtons.button(id);
    return button ? button->text() : QString();
}

void GListDialog::buttonClicked(int id)
{
    done(id);
}

void GListDialog::fitToEntry(const QString& text)
{
    const QFontMetrics metrics = ui->mList->fontMetrics();
    const int lineHeight = metrics.height();
    const int previous = mListHeight;
    mListHeight = previous + lineHeight + 3;
    mWidestLine = qMax(mWidestLine, metrics.horizontalAdvance(text) + 40);
    const QSize wanted(mWidestLine + 60, previous + lineHeight + 153);
    const QWidget* active = QApplication::activeWindow();
    const QSize cap = active ? active->geometry().size() : QSize(640, 480);
    resize(wanted.boundedTo(cap));
}
