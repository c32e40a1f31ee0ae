#pragma once

// What every image fuzz target needs once per run: an application object (Qt's
// image plug-ins are found through it) on the offscreen platform.

#include <QByteArray>
#include <QGuiApplication>
#include <QImageReader>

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
        auto* application = new QGuiApplication(argc, argv);
        // A small limit keeps the runs fast and puts the size checks to work.
        QImageReader::setAllocationLimit(16);
        return application;
    }();
    Q_UNUSED(app);
}

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace fuzzsupport
