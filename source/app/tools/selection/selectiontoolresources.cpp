#include "tools/selection/selectiontoolresources.h"

#include "widgets/gsvgicon.h"

#include <QtGlobal>

static void initSelectionToolResources()
{
    // Outside any namespace, as the resource macro requires.
    Q_INIT_RESOURCE(selectiontools);
}

namespace SelectionToolResources {

void registerResources()
{
    static const bool registered = [] {
        initSelectionToolResources();
        return true;
    }();
    Q_UNUSED(registered);
}

QIcon icon(const QString& path)
{
    registerResources();
    // Drawn from the SVG so that the strokes turn light on a dark window.
    return GSvgIcon(path);
}

} // namespace SelectionToolResources
