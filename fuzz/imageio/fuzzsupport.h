#pragma once

// What every image fuzz target needs once per run: an application object (Qt's
// image plug-ins are found through it) on the offscreen platform.

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

inline void ensureApplication()
{
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "lumaretto_fuzz";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
}

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace fuzzsupport
