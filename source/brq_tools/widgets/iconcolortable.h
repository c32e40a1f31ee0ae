#pragma once

#include <QList>

// The colours that the tool-kit's SVG icons are drawn with, and what each one
// becomes in the light and the dark scheme (entry i replaces file colour i).
namespace IconColorTable {

// The accent colour in the files; light icons get the application's own.
extern const char* const AccentColor;
extern const QList<const char*> SvgFileColors;
extern const QList<const char*> LightModeColors;
extern const QList<const char*> DarkModeColors;

} // namespace IconColorTable
