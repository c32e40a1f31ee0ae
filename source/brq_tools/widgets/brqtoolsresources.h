#pragma once

// Registers the tool-kit's compiled-in icon bundle (":brq_icons/..."). The
// tool-kit is a static library, so its resources are only found after this
// has run once at start-up.
void initBrqToolsResources();
