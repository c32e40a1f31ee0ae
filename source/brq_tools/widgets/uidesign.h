#pragma once

// Which macOS look the tool-kit draws: the compatibility look (true) or the
// current one. Read from the setting "uiDesignRequiresCompatibility"
// (default true) until the platform layer answers it from the system.
namespace UiDesign {

bool requiresCompatibility();

} // namespace UiDesign
