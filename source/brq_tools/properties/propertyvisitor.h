#pragma once

class GProject;
class Property;
class PropertyBool;
class PropertyByteArray;
class PropertyCircle;
class PropertyColor;
class PropertyDouble;
class PropertyEnum;
class PropertyFilename;
class PropertyInt;
class PropertyIntList;
class PropertyList;
class PropertyPointF;
class PropertyPolygon;
class PropertyPreset;
class PropertyPresetCollection;
class PropertyRect;
class PropertyReference;
class PropertySizeF;
class PropertyString;
class PropertyStringList;
class PropertyStruct;
class PropertyUnsignedInt;
class PropertyUnsignedLongLong;
class PropertyVector3D;

// One operation per kind of property: the base of the tree writer, the tree
// reader and the clone and collect walks. Containers default to walking their
// children; leaves must be handled by every visitor.
class PropertyVisitor
{
public:
    virtual ~PropertyVisitor();

    virtual void visit(PropertyBool* property) = 0;
    virtual void visit(PropertyString* property) = 0;
    virtual void visit(PropertyInt* property) = 0;
    virtual void visit(PropertyUnsignedInt* property) = 0;
    virtual void visit(PropertyUnsignedLongLong* property) = 0;
    virtual void visit(PropertyDouble* property) = 0;
    virtual void visit(PropertyPointF* property) = 0;
    virtual void visit(PropertySizeF* property) = 0;
    virtual void visit(PropertyVector3D* property) = 0;
    virtual void visit(PropertyColor* property) = 0;
    virtual void visit(PropertyEnum* property) = 0;
    virtual void visit(PropertyFilename* property) = 0;
    virtual void visit(PropertyCircle* property) = 0;
    virtual void visit(PropertyPolygon* property) = 0;
    virtual void visit(PropertyRect* property) = 0;
    virtual void visit(PropertyByteArray* property) = 0;
    virtual void visit(PropertyReference* property) = 0;
    virtual void visit(PropertyStringList* property) = 0;
    virtual void visit(PropertyIntList* property) = 0;

    virtual void visit(PropertyList* list);
    virtual void visit(PropertyStruct* structure);
    virtual void visit(PropertyPresetCollection* collection);
    virtual void visit(PropertyPreset* preset);
    virtual void visit(GProject* project);

    // Every named child, in the structure's order.
    virtual void visitStruct(PropertyStruct* structure);
    // Every item, from the first to the last.
    virtual void visitList(PropertyList* list);
};
