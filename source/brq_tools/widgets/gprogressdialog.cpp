#include "widgets/gprogressdialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

GProgressDialog::GProgressDialog(const QString& text, int minimum, int maximum, QWidget* parent,
                                 Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setMinimumWidth(200);
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    mProgressBar = new QProgressBar(this);
    mProgressBar->setRange(minimum, maximum);
    mProgressBar->setTextVisible(false);
    layout->addWidget(mProgressBar, 100, Qt::AlignHCenter);
    mCancelButton = new QPushButton(tr("Cancel"), this);
    layout->addWidget(mCancelButton, 0, Qt::AlignRight);
    connect(mCancelButton, &QPushButton::clicked, this, &GProgressDialog::cancelClicked);
}

GProgressDialog::~GProgressDialog() = default;

int GProgressDialog::minimum() const
{
    return mProgressBar->minimum();
}

int GProgressDialog::maximum() const
{
    return mProgressBar->maximum();
}

int GProgressDialog::value() const
{
    return mProgressBar->value();
}

void GProgressDialog::setCancelButtonText(const QString& text)
{
    mCancelButton->setText(text);
}

void GProgressDialog::setCancelButtonEnabled(bool enabled)
{
    mCancelButton->setEnabled(enabled);
}

void GProgressDialog::setMinimum(int minimum)
{
    mProgressBar->setMinimum(minimum);
}

void GProgressDialog::setMaximum(int maximum)
{
    mProgressBar->setMaximum(maximum);
}

void GProgressDialog::setValue(int value)
{
    mProgressBar->setValue(value);
}

void GProgressDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const QMargins margins = layout()->contentsMargins();
    mProgressBar->setFixedWidth(event->size().width() - margins.left() - margins.right());
}

void GProgressDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
