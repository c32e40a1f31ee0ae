#include "widgets/propertytreeviewrules.h"

PropertyTreeViewRules::~PropertyTreeViewRules() = default;

bool PropertyTreeViewRules::isEditable(Property*) const
{
    return false;
}
