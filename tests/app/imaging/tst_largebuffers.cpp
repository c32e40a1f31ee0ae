#include "testmain.h"
#include "imaging/floatimage.h"
#include "imaging/freshpixels.h"
#include "imaging/largebuffers.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cstdint>

// Runs in a process of its own: the allocator's settings hold for the whole process.
class TestLargeBuffers : public QObject
{
    Q_OBJECT

    static constexpr int kSide = 4096; // one 64 MiB plane of floats

    struct Mapping
    {
        bool found = false;
        QByteArray flags;
    };

    // The mapping that holds address, from the kernel's own account of this process.
    static Mapping mappingAt(std::uintptr_t address)
    {
        Mapping mapping;
        QFile smaps("/proc/self/smaps");
        if (!smaps.open(QIODevice::ReadOnly))
            return mapping;
        bool inside = false;
        for (const QByteArray& line : smaps.readAll().split('\n')) {
            const int dash = line.indexOf('-');
            const int space = line.indexOf(' ');
            if (dash > 0 && space > dash && line.indexOf(':') > space) {
                // A mapping's first line: "start-end perms offset dev inode path".
                bool okStart = false;
                bool okEnd = false;
                const quint64 start = line.left(dash).toULongLong(&okStart, 16);
                const quint64 end = line.mid(dash + 1, space - dash - 1).toULongLong(&okEnd, 16);
                inside = okStart && okEnd && address >= start && address < end;
                mapping.found = mapping.found || inside;
            } else if (inside && line.startsWith("VmFlags:")) {
                mapping.flags = line.mid(8).trimmed();
            }
        }
        return mapping;
    }

    static qint64 residentKiB()
    {
        QFile status("/proc/self/status");
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return -1;
    }

    bool mSet = false;
    qint64 mResidentGrowthKiB = 0;

private slots:
    void initTestCase()
    {
#if !defined(__GLIBC__)
        QSKIP("Only glibc takes these settings.");
#endif
        if (!QFileInfo::exists("/proc/self/smaps"))
            QSKIP("Needs the kernel's account of the process's mappings.");
        const qint64 before = residentKiB();
        mSet = LargeBuffers::keepFreedBuffers();
        mResidentGrowthKiB = residentKiB() - before;
        QVERIFY(mSet);
    }

    // The heap set aside for huge pages is address space, not memory.
    void settingUpTakesNoMemory() { QVERIFY2(mResidentGrowthKiB < 16 * 1024, qPrintable(QString::number(mResidentGrowthKiB))); }

    // A new full-size plane comes from the part of the heap the kernel backs
    // with huge pages, and keeps its values like any other.
    void newPlanesGetHugePages()
    {
        if (!QFileInfo::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
            QSKIP("This kernel has no huge pages for ordinary memory.");
        FloatImage plane(kSide, kSide, 0.25f);
        const auto start = reinterpret_cast<std::uintptr_t>(plane.constData());
        // The plane's whole pages: its first bytes may share a page with the block before it.
        const std::uintptr_t first = (start + 4095) & ~std::uintptr_t(4095);
        const std::uintptr_t last = start + std::uintptr_t(kSide) * kSide * sizeof(float) - 1;
        for (const std::uintptr_t address : {first, last}) {
            const Mapping mapping = mappingAt(address);
            QVERIFY(mapping.found);
            QVERIFY2(mapping.flags.split(' ').contains("hg"), mapping.flags.constData());
        }
        QCOMPARE(plane.constData()[0], 0.25f);
        QCOMPARE(plane.constData()[qsizetype(kSide) * kSide - 1], 0.25f);
    }

    // A freed plane stays with the process and is handed out for the next one.
    void freedPlanesAreKept()
    {
        const qsizetype count = qsizetype(kSide) * kSide;
        const float* firstAt = nullptr;
        {
            QList<float> plane = FreshPixels::uninitialized<float>(count);
            plane.data()[count - 1] = 1.0f;
            firstAt = plane.constData();
        }
        QList<float> again = FreshPixels::uninitialized<float>(count);
        QCOMPARE(again.constData(), firstAt);
    }
};

LUMARETTO_TEST_CORE_MAIN(TestLargeBuffers)
#include "tst_largebuffers.moc"
