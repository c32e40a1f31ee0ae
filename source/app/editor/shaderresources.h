#pragma once

// The preview's shaders, start-screen pictures and light icon
// (resources/lumaretto_shaders.qrc). They live in a static library, so they
// must be registered by a call from code that is linked.
namespace ShaderResources {

void registerResources();

} // namespace ShaderResources
