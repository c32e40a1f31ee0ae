/*
 * Keeps an input widget in step with its bound properties. Binding registers the editor as their
 * observer and refreshes at once; later notifications are gathered into one queued refresh. Each
 * refresh picks one of three states, which the derived classes draw.
 */
#include "widgets/propertyedit.h"

#include "base/gdebug.h"
#include "properties/values/property.h"
#include "properties/values/propertydescription.h"

#include <QTimer>
#include <QWidget>

// The state methods are pure virtual here, so derived constructors call setToolTip() and
// disableWidget() themselves once their widget exists.
PropertyEdit::PropertyEdit(PropertyDescription* description, GProject* project)
    : mProject(project),
      mDescription(description),
      mMultipleValuesText(QCoreApplication::translate("PropertyEdit", "multiple values"))
{
}

PropertyEdit::~PropertyEdit() = default;

void PropertyEdit::setProperties(QList<Property*> properties)
{
    // The old list is released first; in the reverse order, a property in both lists could lose
    // its new registration.
    for (Property* p : std::as_const(mProperties))
        p->unregister(this);
    for (Property* p : std::as_const(properties))
        p->registerObserver(this);
    mProperties = properties;
    updateWidget();
}

void PropertyEdit::updateWidget()
{
    if (mProperties.isEmpty())
        disableWidget();
    else if (allValuesIdentical())
        displayValue();
    else
        setMultiState();
    mUpdatePending = false;
}

void PropertyEdit::observedObjectChanged(const Observable*)
{
    // Five notifications in one turn start a single timer; updateWidget() clears the flag so that
    // the next change can queue again.
    if (mUpdatePending)
        return;
    mUpdatePending = true;
    // The editor as context: a refresh queued for an editor destroyed first never runs.
    QTimer::singleShot(0, this, [this] { updateWidget(); });
}

QString PropertyEdit::undoText() const
{
    return QStringLiteral("'%1' change").arg(mDescription ? mDescription->displayName() : QString());
}

void PropertyEdit::setToolTip()
{
    QWidget* w = widget();
    if (w && mDescription && !mDescription->description().isEmpty())
        w->setToolTip(mDescription->description());
}

void PropertyEdit::commitFailed(const Error& error)
{
    GDebug("PropertyEdit", GDebug::Warning) << "edit refused:" << error.toString();
    updateWidget();
}
