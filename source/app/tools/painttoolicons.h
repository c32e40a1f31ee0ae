#pragma once

// The icons and cursors of the paint tools, in the ":/painttoolicons/" resource bundle.
namespace PaintToolIcons {

// Once per process before the first tool is made; further calls do nothing.
void registerResources();

} // namespace PaintToolIcons
