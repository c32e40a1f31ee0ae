#pragma once

#include "base/error.h"
#include "properties/notification/observer.h"
#include "properties/undo/gundostack.h"
#include "properties/values/gproject.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QString>

#include <cmath>
#include <type_traits>

class Property;
class PropertyDescription;
class QWidget;

// Ties one input widget to properties that follow one description: one
// property, or several edited together. Shows their common value, an empty
// or "multiple values" state when they differ, or a disabled widget when
// nothing is bound, and follows later changes of them on the next turn of
// the event loop, however many arrive in between.
class PropertyEdit : public QObject, public Observer
{
    Q_OBJECT
public:
    PropertyEdit(PropertyDescription* description, GProject* project);
    ~PropertyEdit() override;

    virtual void setProperties(QList<Property*> properties);
    virtual QWidget* widget() = 0;
    virtual bool allValuesIdentical() const = 0;
    virtual void disableWidget() = 0;
    virtual void setMultiState() = 0;
    virtual void displayValue() = 0;
    virtual void updateWidget();
    void observedObjectChanged(const Observable* observable) override;

    const QList<Property*>& properties() const { return mProperties; }
    PropertyDescription* description() const { return mDescription; }
    GProject* project() const { return mProject; }
    bool isUpdatePending() const { return mUpdatePending; }
    QString multipleValuesText() const { return mMultipleValuesText; }

    // The undo text of an edit: "'<label>' change".
    QString undoText() const;

protected:
    void setToolTip();
    // A write refused by a property: the widget goes back to what the
    // properties hold, and the refusal is logged.
    void commitFailed(const Error& error);
    void clearUpdatePending() { mUpdatePending = false; }

    GProject* mProject;
    QList<Property*> mProperties;
    PropertyDescription* mDescription;
    bool mUpdatePending = false;
    QString mMultipleValuesText;
};

// How the editors compare the values of bound properties: exactly, with a
// NaN never equal to anything.
template <class T>
inline bool propertyEditValuesEqual(const T& a, const T& b)
{
    if constexpr (std::is_floating_point_v<T>)
        return !std::isnan(a) && !std::isnan(b) && a == b;
    else
        return a == b;
}

// The typed part of an editor of properties of class P holding a T.
template <class P, class T>
class PropertyEditT : public PropertyEdit
{
public:
    using PropertyEdit::PropertyEdit;

    void setProperties(QList<Property*> properties) override
    {
        for (Property* p : properties) {
            if (!dynamic_cast<P*>(p)) {
                throw ErrorTypeConflict(
                    QCoreApplication::translate("QObject", "property editor: type conflict in multi-selection'"));
            }
        }
        PropertyEdit::setProperties(properties);
    }

    bool allValuesIdentical() const override
    {
        if (mProperties.size() < 2)
            return true;
        const T first = typed(0)->value();
        for (int i = 1; i < mProperties.size(); ++i) {
            if (!propertyEditValuesEqual<T>(typed(i)->value(), first))
                return false;
        }
        return true;
    }

    // The first bound property's value; only while bound.
    T value() const { return typed(0)->value(); }

    // Writes the value into every bound property that holds another one, as
    // one undo step. When a property refuses the value, the properties
    // already written go back and no step remains; the refusal is rethrown.
    void setValue(T value)
    {
        const QString text = undoText();
        QList<P*> changed;
        for (int i = 0; i < mProperties.size(); ++i) {
            if (!propertyEditValuesEqual<T>(typed(i)->value(), value))
                changed.append(typed(i));
        }
        if (changed.isEmpty())
            return;
        if (changed.size() == 1) {
            changed.first()->setValue(value, text);
            return;
        }
        GUndoStack::MacroBlock block =
            mProject->undoStack()->createMacroBlock(text + QStringLiteral(" (%1x)").arg(changed.size()), true);
        try {
            for (P* p : changed)
                p->setValue(value, text);
        } catch (...) {
            block.cancelMacro();
            throw;
        }
    }

protected:
    P* typed(int i) const { return static_cast<P*>(mProperties.at(i)); }

    // For the commit slots: a refused value must not escape into Qt's
    // signal delivery.
    void commit(const T& value)
    {
        try {
            setValue(value);
        } catch (const Error& e) {
            commitFailed(e);
        }
    }
};
