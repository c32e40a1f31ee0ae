#include "tools/painttoolicons.h"

#include <QtGlobal>

static void initPaintToolIconResources()
{
    // Outside any namespace, as the resource macro requires.
    Q_INIT_RESOURCE(painttoolicons);
}

namespace PaintToolIcons {

void registerResources()
{
    static const bool registered = [] {
        initPaintToolIconResources();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace PaintToolIcons
