#pragma once

#include <QIcon>
#include <QString>

// The icons of the selection, copy and paste tools and the selection cursors.
namespace SelectionToolResources {

// Before the first of those tools is made; further calls do nothing.
void registerResources();

// An icon of the bundle; registers it first, since tools build their icons
// before their own constructor runs.
QIcon icon(const QString& path);

} // namespace SelectionToolResources
