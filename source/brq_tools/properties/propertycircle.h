#pragma once

#include "properties/propertyt.h"

#include "properties/gcircle.h"

// A circle.
class PropertyCircle : public PropertyT<GCircle>
{
public:
    PropertyCircle(GProject* project, const GCircle& value);
    ~PropertyCircle() override;

    void acceptVisitor(PropertyVisitor* visitor) override;
};
