#include "widgets/uidesign.h"

#include "framework/gsettingsbase.h"

namespace UiDesign {

bool requiresCompatibility()
{
    GSettingsBase settings;
    return settings.value(QStringLiteral("uiDesignRequiresCompatibility"), true).toBool();
}

} // namespace UiDesign
