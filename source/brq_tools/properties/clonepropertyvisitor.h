#pragma once

#include "properties/propertyvisitor.h"

#include <QString>

// Makes a deep copy of a property and everything below it, in the same
// project. Structures become PropertyStructDynamic and lists plain
// PropertyList; values are set with undoable setters ("copy '<name>'"), so
// the caller groups the copy in one macro.
class ClonePropertyVisitor : public PropertyVisitor
{
public:
    ClonePropertyVisitor();
    ~ClonePropertyVisitor() override;

    // The parentless copy, owned by the caller. Throws Error for projects,
    // preset collections and static structures anywhere in the tree, and when
    // a shared preset's collection is missing.
    static Property* clone(Property* property);

    void visit(PropertyBool* property) override;
    void visit(PropertyString* property) override;
    void visit(PropertyInt* property) override;
    void visit(PropertyUnsignedInt* property) override;
    void visit(PropertyUnsignedLongLong* property) override;
    void visit(PropertyDouble* property) override;
    void visit(PropertyPointF* property) override;
    void visit(PropertySizeF* property) override;
    void visit(PropertyVector3D* property) override;
    void visit(PropertyColor* property) override;
    void visit(PropertyEnum* property) override;
    void visit(PropertyFilename* property) override;
    void visit(PropertyCircle* property) override;
    void visit(PropertyPolygon* property) override;
    void visit(PropertyRect* property) override;
    void visit(PropertyByteArray* property) override;
    void visit(PropertyReference* property) override;
    void visit(PropertyStringList* property) override;
    void visit(PropertyIntList* property) override;

    void visit(PropertyList* list) override;
    void visit(PropertyStruct* structure) override;
    void visit(PropertyPresetCollection* collection) override;
    void visit(PropertyPreset* preset) override;
    void visit(GProject* project) override;

private:
    template <class P>
    void cloneValue(P* source);
    void attachClone(Property* copy);
    void cloneStructElements(PropertyStruct* from, PropertyStruct* to);
    void cloneListElements(PropertyList* from, PropertyList* to);
    QString undoText() const;

    Property* mTarget = nullptr;
    QString mName;
};
