#include "widgets/iconcolortable.h"

namespace IconColorTable {

const char* const AccentColor = "#301466";

// Matched as whole colour tokens, so "#fff" leaves "#ffffff" alone.
const QList<const char*> SvgFileColors = {
    "#301466", "#154628", "#217142", "#3b9544", "#6da961", "#a2d076", "#b62b2f",
    "#e44142", "#07395b", "#3e6989", "#c1e8f5", "#806848", "#f3d77d", "#f9f67d",
    "#0f0f0f", "#444",    "#58595b", "#797979", "#bcbec0", "#f7f7f7", "#fff",
    "#8b8bf7", "#cd9686", "#e6cbc3", "#38237d", "#5333b5", "#5333b6", "#a798d9",
};

const QList<const char*> LightModeColors = SvgFileColors;

const QList<const char*> DarkModeColors = {
    "#e0e0e0", "#154628", "#217142", "#3b9544", "#6da961", "#a2d076", "#b62b2f",
    "#e44142", "#07395b", "#e0e0e0", "#65b7d7", "#e0e0e0", "#cc9813", "#f9f67d",
    "#f7f7f7", "#58595b", "#bcbec0", "#797979", "#58595b", "#0f0f0f", "#494949",
    "#8b8bf7", "#cd9686", "#e6cbc3", "#4c4c4c", "#beb2df", "#7762b8", "#beb2df",
};

} // namespace IconColorTable
