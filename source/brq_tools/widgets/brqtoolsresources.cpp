#include "widgets/brqtoolsresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function at global scope, so this must stay
// outside any namespace.
void initBrqToolsResources()
{
    Q_INIT_RESOURCE(brq_icons);
    Q_INIT_RESOURCE(brq_resources);
}
