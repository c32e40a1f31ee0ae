#include "widgets/propertytreeviewspecification.h"

PropertyTreeViewSpecification::~PropertyTreeViewSpecification() = default;

bool PropertyTreeViewSpecification::isEditable(Property*) const
{
    return false;
}
