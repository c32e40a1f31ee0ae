#pragma once

#include <QString>

class GApplication;

// The application's style-sheet snippets over the tool-kit's style manager.
// Each getter builds its sheet from the current colour names, so a sheet
// built after a light/dark switch uses the new colours.
namespace WidgetStyles {

// Hands the tool-kit's global sheet to the style manager; once, at start-up.
void init(GApplication* app);

QString ToolButton();
QString HelpLabel();
QString Title_BottomLine();
QString Title_TopBottomLine();

} // namespace WidgetStyles
