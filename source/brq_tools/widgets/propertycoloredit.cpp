/*
 * Edits colours through a button that shows the current one and a modal colour dialog. While the
 * dialog is open, each colour it reports goes straight through commit() into all bound properties,
 * so the result is visible at once. Accepting therefore has nothing left to write, while
 * cancelling compares every property with the value noted before the dialog opened and restores
 * those that differ.
 */
#include "widgets/propertycoloredit.h"

#include "properties/values/propertydescriptioncolor.h"
#include "widgets/gmodaldialogs.h"

#include <QGuiApplication>
#include <QPalette>

PropertyColorEdit::PropertyColorEdit(QWidget* parent, PropertyDescriptionColor* description, GProject* project)
    : PropertyEditT<PropertyColor, QColor>(description, project)
{
    mButton = new QPushButton(parent);
    mDialog = new QColorDialog(parent);
    mDialog->setWindowTitle(description->displayName());
    QObject::connect(mButton.data(), &QAbstractButton::clicked, this, &PropertyColorEdit::buttonClicked);
    QObject::connect(mDialog.data(), &QColorDialog::currentColorChanged, this,
                     &PropertyColorEdit::currentColorChanged);
    setToolTip();
    disableWidget();
}

PropertyColorEdit::~PropertyColorEdit()
{
    delete mDialog.data();
    delete mButton.data();
}

const QString& PropertyColorEdit::colorButtonStyle()
{
    static const QString style = QStringLiteral(
        "border: 1px solid black;padding: 1px; margin-top: 3px; margin-bottom: 4px;border-radius: 6px;color: %1; "
        "background-color: %2");
    return style;
}

QString PropertyColorEdit::textColorFor(const QColor& background)
{
    // Weighted brightness from 0 to 1, with green counting most. Pure yellow gives 0.2126 + 0.7152
    // = 0.9278 and gets black text; pure blue gives 0.0722 and gets white.
    const float luminance = float(0.2126 * background.redF() + 0.7152 * background.greenF() +
                                  0.0722 * background.blueF());
    return luminance > 0.5f ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
}

QWidget* PropertyColorEdit::widget()
{
    return mButton.data();
}

void PropertyColorEdit::setButtonColor(const QColor& colour)
{
    if (mButton)
        mButton->setStyleSheet(colorButtonStyle().arg(textColorFor(colour), colour.name()));
}

void PropertyColorEdit::disableWidget()
{
    if (!mButton)
        return;
    mButton->setText(QString());
    mButton->setEnabled(false);
    // With no single colour to show, the button takes the palette's own button colour, so the last
    // property's colour does not linger.
    setButtonColor(QGuiApplication::palette().color(QPalette::Button));
}

void PropertyColorEdit::setMultiState()
{
    if (!mButton)
        return;
    mButton->setText(mMultipleValuesText);
    mButton->setEnabled(true);
    setButtonColor(QGuiApplication::palette().color(QPalette::Button));
}

void PropertyColorEdit::displayValue()
{
    if (!mButton)
        return;
    const QColor c = value();
    mButton->setText(c.name());
    mButton->setEnabled(true);
    setButtonColor(c);
}

void PropertyColorEdit::buttonClicked(bool)
{
    if (!mDialog || mProperties.isEmpty())
        return;
    // Each property gets its own colour back on Cancel, not the first one's.
    const QList<Property*> bound = mProperties;
    // Holds one entry per bound property, at the same index as in the list copied above; the
    // restore loop relies on that pairing.
    QList<QColor> before;
    for (int i = 0; i < bound.size(); ++i)
        before.append(typed(i)->value());

    {
        // Presetting the dialog would otherwise emit currentColorChanged and write the first
        // property's colour into all the others before the user has chosen anything.
        const QSignalBlocker blocker(mDialog.data());
        mDialog->setCurrentColor(before.first());
    }
    if (GModalDialogs::exec(*mDialog) == QDialog::Accepted)
        return;

    QList<PropertyColor*> changed;
    QList<QColor> restore;
    for (int i = 0; i < bound.size(); ++i) {
        auto* p = static_cast<PropertyColor*>(bound.at(i));
        // Properties that already hold their old colour are skipped. If two of three differ, the
        // macro below is labelled with "(2x)"; a single one is restored without a macro.
        if (p->value() != before.at(i)) {
            changed.append(p);
            restore.append(before.at(i));
        }
    }
    if (changed.isEmpty())
        return;
    const QString text = undoText();
    try {
        if (changed.size() == 1) {
            changed.first()->setValue(restore.first(), text);
            return;
        }
        GUndoStack::MacroBlock block =
            mProject->undoStack()->createMacroBlock(text + QStringLiteral(" (%1x)").arg(changed.size()), true);
        for (int i = 0; i < changed.size(); ++i)
            changed.at(i)->setValue(restore.at(i), text);
    } catch (const Error& e) {
        commitFailed(e);
    }
}

void PropertyColorEdit::currentColorChanged(const QColor& colour)
{
    if (!mProperties.isEmpty())
        commit(colour);
}
