#pragma once

// Whether a widget draws a one-pixel line along its top edge; the widget
// style sheet draws it on widgets whose dynamic property "border-top" is true.
enum TopBorderVisibility {
    NoTopBorder = 0,
    ShowTopBorder = 1,
};
