#include "editor/shaderresources.h"

#include <QtGlobal>

static void initLumarettoShaders()
{
    Q_INIT_RESOURCE(lumaretto_shaders);
}

namespace ShaderResources {

void registerResources()
{
    static const bool registered = [] {
        initLumarettoShaders();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace ShaderResources
