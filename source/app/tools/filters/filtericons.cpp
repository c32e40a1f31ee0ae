#include "tools/filters/filtericons.h"

#include <QtGlobal>

static void initFilterIcons()
{
    // Outside any namespace, as the resource macro requires.
    Q_INIT_RESOURCE(lumaretto_filtericons);
}

namespace FilterIcons {

void registerResources()
{
    static const bool registered = [] {
        initFilterIcons();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace FilterIcons
