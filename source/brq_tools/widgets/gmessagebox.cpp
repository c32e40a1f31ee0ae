#include "widgets/gmessagebox.h"

#include "widgets/gmodaldialogs.h"
#include "widgets/gsvgpixmap.h"
#include "widgets/icons.h"

#include <QApplication>
#include <QPushButton>

GMessageBox::GMessageBox(MessageType type) : mBox(new QMessageBox(QApplication::activeWindow()))
{
    QString icon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    switch (type) {
    case Critical:
        icon = Icons::MessageboxCritical;
        break;
    case Warning:
        icon = Icons::MessageboxWarning;
        break;
    case Information:
        icon = Icons::MessageboxInfo;
        break;
    case Question:
        icon = Icons::MessageboxQuestion;
        buttons = QMessageBox::Yes | QMessageBox::No;
        defaultButton = QMessageBox::No;
        break;
    default:
        return;
    }
    mBox->setIconPixmap(GSvgPixmap(icon));
    setButtons(buttons, defaultButton);
}

void GMessageBox::setMessage(const QString& text, const QString& informative)
{
    mBox->setText(text);
    mBox->setInformativeText(informative + QLatin1Char('\n'));
}

void GMessageBox::setButtons(QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    mBox->setStandardButtons(buttons);
    mBox->setDefaultButton(defaultButton);
}

QPushButton* GMessageBox::addButton(const QString& text, QMessageBox::ButtonRole role)
{
    return mBox->addButton(text, role);
}

GMessageBox::~GMessageBox()
{
    delete mBox.data();
}

int GMessageBox::exec()
{
    if (!mBox)
        return QMessageBox::Cancel;
    const int result = GModalDialogs::exec(*mBox);
    return mBox ? result : int(QMessageBox::Cancel);
}

QMessageBox::ButtonRole GMessageBox::clickedButtonRole()
{
    if (!mBox)
        return QMessageBox::RejectRole;
    QAbstractButton* button = mBox->clickedButton();
    return button ? mBox->buttonRole(button) : QMessageBox::InvalidRole;
}

int GMessageBox::critical(const QString& text, const QString& informative)
{
    return messagebox(Critical, text, informative);
}

int GMessageBox::warning(const QString& text, const QString& informative)
{
    return messagebox(Warning, text, informative);
}

int GMessageBox::information(const QString& text, const QString& informative)
{
    return messagebox(Information, text, informative);
}

int GMessageBox::question(const QString& text, const QString& informative)
{
    return messagebox(Question, text, informative);
}

int GMessageBox::messagebox(MessageType type, const QString& text, const QString& informative)
{
    GMessageBox box(type);
    box.setMessage(text, informative);
    return box.exec();
}
