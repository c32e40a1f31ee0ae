#pragma once

#include "widgets/propertyedit.h"

#include "properties/values/propertyfilename.h"
#include "widgets/gfilepathedit.h"

#include <QPointer>

class PropertyDescriptionFilename;

// Edits file or folder path properties in a path field with a browse button;
// the dialog starts where the last one for this property ended.
class PropertyFilenameEdit : public PropertyEditT<PropertyFilename, GFileName>
{
public:
    PropertyFilenameEdit(QWidget* parent, PropertyDescriptionFilename* description, GProject* project);
    ~PropertyFilenameEdit() override;

    QWidget* widget() override;
    void disableWidget() override;
    void setMultiState() override;
    void displayValue() override;
    GSimpleFilePathEdit* pathEdit() const { return mEdit; }

    void valueChanged(const GFileName& name);

private:
    QPointer<GSimpleFilePathEdit> mEdit;
};
