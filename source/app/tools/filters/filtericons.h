#pragma once

// The icons of the filters and the structure brush, in the ":/painttoolicons/"
// resource bundle beside the other tools' icons.
namespace FilterIcons {

// Before the first icon is made; further calls do nothing.
void registerResources();

} // namespace FilterIcons
