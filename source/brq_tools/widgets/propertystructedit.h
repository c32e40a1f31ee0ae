#pragma once

#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>

class GProject;
class PropertyDescription;
class PropertyEdit;
class PropertyStruct;
class QLabel;
class QWidget;

// A two-column form built from property descriptions: a label and an editor
// per row. Bound to one structure, or to several edited together, whose
// children carry the descriptions' names.
class PropertyStructEdit
{
public:
    PropertyStructEdit(QWidget* parent, QList<PropertyDescription*> descriptions, GProject* project);
    PropertyStructEdit(const PropertyStructEdit&) = delete;
    PropertyStructEdit& operator=(const PropertyStructEdit&) = delete;
    virtual ~PropertyStructEdit();

    virtual QWidget* widget();

    // Binds row after row; a structure without a row's property throws
    // ErrorDoesNotExist, leaving the earlier rows bound to the new structures.
    void setProperties(QList<PropertyStruct*> structs);
    void setProperty(PropertyStruct* structure);
    void setSubWidgetVisible(const QString& propertyName, bool visible);

    const QStringList& propertyNames() const { return mPropertyNames; }
    const QList<QSharedPointer<PropertyEdit>>& editors() const { return mEditors; }
    const QList<QLabel*>& labels() const { return mLabels; }
    // The editor of a row's property, or null.
    PropertyEdit* editor(const QString& propertyName) const;

    // The editor for a description, under parent; null for kinds without one.
    static PropertyEdit* createEditor(QWidget* parent, PropertyDescription* description, GProject* project);

private:
    QStringList mPropertyNames;
    QPointer<QWidget> mForm;
    QList<QSharedPointer<PropertyEdit>> mEditors;
    QList<QLabel*> mLabels;
};
