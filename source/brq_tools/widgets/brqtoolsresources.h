#pragma once

// Registers the tool-kit's compiled-in resources: the icon bundle
// (":brq_icons/...") and the About box's text and pictures. The tool-kit is a
// static library, so they are only found after this has run once at start-up.
void initBrqToolsResources();
