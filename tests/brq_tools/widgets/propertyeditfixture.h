/*
 * Builds a small in-memory project on which editor tests can bind one editor to several equal
 * properties at once. Document creates the light preset collection first and then the records;
 * each Record creates its children under string keys that must equal the key given to the matching
 * member of Descriptions. Descriptions is one shared instance, so all documents in a program point
 * at the same description objects. Tests reach the children through bound(), at() and structs(),
 * and call settle() to run queued work before they look at a result.
 */
#pragma once

// A document of several alike records, one child of every edited kind each,
// with the descriptions the editors are built for; shared by the editor tests.

#include "properties/undo/gundostack.h"
#include "properties/values/gproject.h"
#include "properties/values/propertybool.h"
#include "properties/values/propertycolor.h"
#include "properties/values/propertydescriptionbool.h"
#include "properties/values/propertydescriptioncolor.h"
#include "properties/values/propertydescriptiondouble.h"
#include "properties/values/propertydescriptionenum.h"
#include "properties/values/propertydescriptionfilename.h"
#include "properties/values/propertydescriptionint.h"
#include "properties/values/propertydescriptionpointf.h"
#include "properties/values/propertydescriptionpreset.h"
#include "properties/values/propertydescriptionreference.h"
#include "properties/values/propertydescriptionsizef.h"
#include "properties/values/propertydescriptionstring.h"
#include "properties/values/propertydescriptionunsignedint.h"
#include "properties/values/propertydescriptionvector3d.h"
#include "properties/values/propertydouble.h"
#include "properties/values/propertyenum.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertyint.h"
#include "properties/values/propertypointf.h"
#include "properties/values/propertypreset.h"
#include "properties/values/propertypresetcollection.h"
#include "properties/values/propertyreference.h"
#include "properties/values/propertysizef.h"
#include "properties/values/propertystring.h"
#include "properties/values/propertystructdynamic.h"
#include "properties/values/propertyunsignedint.h"
#include "properties/values/propertyvector3d.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>

namespace editfix {

// Descriptions live as long as the program, as the application's do.
struct Descriptions
{
    // The body runs after all member initialisers, so mode already has its Medium element here and
    // gains Soft and Hard on top.
    Descriptions()
    {
        mode.addValue(QStringLiteral("Soft"), QStringLiteral("soft"));
        mode.addValue(QStringLiteral("Hard"), QStringLiteral("hard"));
        lightType.addProperty(new PropertyDescriptionInt(QStringLiteral("strength"), QStringLiteral("Strength"),
                                                         QString(), 0, 100));
        lightType.addProperty(
            new PropertyDescriptionColor(QStringLiteral("tint"), QStringLiteral("Tint"), QString()));
    }

    PropertyDescriptionInt amount{QStringLiteral("i"), QStringLiteral("Amount"), QStringLiteral("How much"), 0, 100};
    PropertyDescriptionUnsignedInt count{QStringLiteral("u"), QStringLiteral("Count"), QString()};
    PropertyDescriptionDouble ratio{QStringLiteral("d"), QStringLiteral("Ratio"), QString(), 0.0, 10.0};
    PropertyDescriptionString title{QStringLiteral("s"), QStringLiteral("Title"), QStringLiteral("The title")};
    PropertyDescriptionBool enabled{QStringLiteral("b"), QStringLiteral("Enabled"), QString()};
    PropertyDescriptionEnum mode{QStringLiteral("e"), QStringLiteral("Mode"), QString(),
                                 PropertyEnumElement(QStringLiteral("Medium"), QStringLiteral("medium"))};
    PropertyDescriptionFilename folder{QStringLiteral("f"), QStringLiteral("Folder"), QString(), true};
    PropertyDescriptionColor colour{QStringLiteral("c"), QStringLiteral("Colour"), QString()};
    PropertyDescriptionPointF point{QStringLiteral("p"), QStringLiteral("Point"), QString(), QPointF(-100, -100),
                                    QPointF(100, 100), 2};
    PropertyDescriptionVector3D vector{QStringLiteral("v"), QStringLiteral("Vector"), QString()};
    PropertyDescriptionSizeF size{QStringLiteral("size"), QStringLiteral("Size"), QString()};
    // Declared before light, which takes its address: members are destroyed in reverse order, so
    // the reference description does not outlive the type it points to. Document::lights() looks
    // the collection up by this key.
    PropertyDescriptionPreset lightType{QStringLiteral("light"), QString()};
    PropertyDescriptionReference light{&lightType, QStringLiteral("ref"), QStringLiteral("Light"), QString()};

    // The static is built on the first call and destroyed at program exit, so the addresses handed
    // to records and presets stay valid for a Document that a test creates locally.
    static Descriptions& instance()
    {
        static Descriptions d;
        return d;
    }
};

// One record: a child of every kind under the descriptions' names.
class Record : public PropertyStructDynamic
{
public:
    // The enum and the reference are given a pointer to their description, the other children a
    // start value. Both are the same for each record, so the records of a fresh Document start out
    // alike. A new kind needs a member in Descriptions and a child here under the same key.
    explicit Record(GProject* project) : PropertyStructDynamic(project, {})
    {
        Descriptions& d = Descriptions::instance();
        addProperty(QStringLiteral("i"), new PropertyInt(project, 0));
        addProperty(QStringLiteral("u"), new PropertyUnsignedInt(project, 0));
        addProperty(QStringLiteral("d"), new PropertyDouble(project, 0.0));
        addProperty(QStringLiteral("s"), new PropertyString(project, QString()));
        addProperty(QStringLiteral("b"), new PropertyBool(project, false));
        addProperty(QStringLiteral("e"), new PropertyEnum(project, &d.mode));
        addProperty(QStringLiteral("f"), new PropertyFilename(project, QString()));
        addProperty(QStringLiteral("c"), new PropertyColor(project, QColor(Qt::black)));
        addProperty(QStringLiteral("p"), new PropertyPointF(project, QPointF()));
        addProperty(QStringLiteral("v"), new PropertyVector3D(project, QVector3D()));
        addProperty(QStringLiteral("size"), new PropertySizeF(project, QSizeF()));
        addProperty(QStringLiteral("ref"), new PropertyReference(project, &d.light));
    }
    // T has to be the class created under that name in the constructor, for example PropertyInt
    // for "i".
    template <class T>
    T* get(const QString& name) const
    {
        return property<T>(name);
    }
};

// A project with n records "r0", "r1", ... and a light preset collection
// holding the shared presets "Warm" and "Cold" (and "Dim" with three).
class Document : public GProject
{
public:
    // presets may be 0 to 3, because names has three entries and at() must stay in range; 0 leaves
    // the collection empty. Document(2, 3) gives the records r0 and r1 and the presets Warm, Cold
    // and Dim.
    explicit Document(int n = 5, int presets = 2) : GProject({})
    {
        Descriptions& d = Descriptions::instance();
        auto* lights = new PropertyPresetCollection(this, &d.lightType);
        presetCollections()->addWithoutUndo(lights);
        const QStringList names{QStringLiteral("Warm"), QStringLiteral("Cold"), QStringLiteral("Dim")};
        for (int i = 0; i < presets; ++i) {
            auto* preset = new PropertyPreset(this, &d.lightType);
            // Named before it is added, so the collection does not receive a preset that still
            // lacks its name.
            preset->name()->setValueWithoutUndoAndAnnounceChange(names.at(i));
            lights->addWithoutUndo(preset);
        }
        // The new child is stored in the same step, so records.at(i) is the one named "r" followed
        // by i.
        for (int i = 0; i < n; ++i)
            records.append(addProperty(QStringLiteral("r%1").arg(i), new Record(this)));
    }
    PropertyPresetCollection* lights() const { return presetCollectionByName(QStringLiteral("light")); }

    // The children of that name of the first n records (all by default).
    template <class T>
    QList<Property*> bound(const QString& name, int n = -1) const
    {
        QList<Property*> result;
        // A negative n means all records, 0 gives an empty list, and n must not exceed
        // records.size(), since at() takes no index past the end. With five records,
        // bound<PropertyInt>("i", 2) returns the children of r0 and r1, in that order.
        for (int i = 0; i < (n < 0 ? records.size() : n); ++i)
            result.append(records.at(i)->get<T>(name));
        return result;
    }
    template <class T>
    T* at(int record, const QString& name) const
    {
        return records.at(record)->get<T>(name);
    }
    // Follows the same rule for n as bound(), but returns the records themselves.
    QList<PropertyStruct*> structs(int n = -1) const
    {
        QList<PropertyStruct*> result;
        for (int i = 0; i < (n < 0 ? records.size() : n); ++i)
            result.append(records.at(i));
        return result;
    }

    // Filled by the constructor in creation order. The list holds plain pointers and deletes
    // nothing itself.
    QList<Record*> records;
};

// Lets the queued refreshes run.
inline void settle()
{
    // The first call delivers events already posted; the second handles what is pending after
    // that, including events posted by those handlers. Neither waits, so a timer that is not yet
    // due does not fire.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace editfix
