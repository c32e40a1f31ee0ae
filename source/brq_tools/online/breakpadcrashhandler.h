#pragma once

#include <QString>

// The tool-kit's crash handler. None is installed here; its folder is still
// searched for crash logs that a handler may have written.
class BreakpadCrashHandler
{
public:
    static void install();
    // <temporary folder>/<application name in lower case>-crashlogs
    static QString crashLogPath();
};
