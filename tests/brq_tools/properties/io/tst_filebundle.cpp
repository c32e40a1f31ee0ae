#include "propertytestdocument.h"

#include "properties/io/filebundlereader.h"
#include "properties/io/filebundlewriter.h"
#include "properties/io/propertyfilereadvisitor.h"
#include "properties/io/propertyfilesourcexmldom.h"
#include "properties/io/propertyxmlwriter.h"

#include "testmain.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtGui/private/qzipreader_p.h>

#include <zlib.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace testdoc;

namespace {

const QString kXml = QStringLiteral(".lmxml");
const QString kBundle = QStringLiteral(".lmp");

// One entry of a zip's central directory, as stored.
struct ZipEntry
{
    QString name;
    int method = -1;
    int localMethod = -1;
    quint32 size = 0;
    quint32 mode = 0;
    qsizetype sizeFieldOffset = 0; // where the uncompressed size sits in the file
    qsizetype dataOffset = 0;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Walks the central directory the way any unzip tool would.
QList<ZipEntry> zipEntries(const QByteArray& zip)
{
    QList<ZipEntry> entries;
    const auto* d = reinterpret_cast<const uchar*>(zip.constData());
    qsizetype eocd = zip.size() - 22;
    while (eocd >= 0 && qFromLittleEndian<quint32>(d + eocd) != 0x06054b50)
        --eocd;
    if (eocd < 0)
        return entries;
    const int count = qFromLittleEndian<quint16>(d + eocd + 10);
    qsizetype pos = qFromLittleEndian<quint32>(d + eocd + 16);
    for (int i = 0; i < count; ++i) {
        ZipEntry e;
        e.method = qFromLittleEndian<quint16>(d + pos + 10);
        e.size = qFromLittleEndian<quint32>(d + pos + 24);
        e.sizeFieldOffset = pos + 24;
        const int nameLength = qFromLittleEndian<quint16>(d + pos + 28);
        const int extraLength = qFromLittleEndian<quint16>(d + pos + 30);
        const int commentLength = qFromLittleEndian<quint16>(d + pos + 32);
        e.mode = qFromLittleEndian<quint32>(d + pos + 38) >> 16;
        const qsizetype local = qFromLittleEndian<quint32>(d + pos + 42);
        e.name = QString::fromUtf8(zip.mid(pos + 46, nameLength));
        e.localMethod = qFromLittleEndian<quint16>(d + local + 8);
        e.dataOffset = local + 30 + qFromLittleEndian<quint16>(d + local + 26) + qFromLittleEndian<quint16>(d + local + 28);
        entries.append(e);
        pos += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

class BundleSerializer : public PropertySerializer
{
public:
    explicit BundleSerializer(FileBundleWriter* bundle) : mBundle(bundle) {}
    void saveBinaryLargeObject(const QString& id, const QByteArray& compressed) override
    {
        mBundle->addDataFile(id, compressed);
    }

private:
    FileBundleWriter* mBundle;
};

// Saves as the project file writer does: target first, payloads while the
// tree is written, then the text and the archive.
void saveDocument(Document& doc, const QString& path)
{
    FileBundleWriter bundle(QStringLiteral("lmxml"), QStringLiteral("lmp"));
    bundle.open(path);
    BundleSerializer serializer(&bundle);
    PropertyXMLWriter writer(QFileInfo(path).absolutePath(), &serializer);
    bundle.setProjectFileContent(writer.writeToXML(&doc, QStringLiteral("doc")).toString(4));
    bundle.close();
}

std::unique_ptr<Document> loadDocument(const QString& path)
{
    FileBundleReader bundle(kXml, kBundle);
    bundle.open(path);
    QDomDocument dom;
    if (!dom.setContent(bundle.projectFileContent()))
        throw Error(QStringLiteral("XML parser error"), QString(), -1);
    auto doc = std::make_unique<Document>();
    Factory factory(doc.get());
    factory.loader = [&bundle](const QString& id) { return bundle.dataFile(id); };
    PropertyFileSourceXmlDom source(dom.documentElement());
    PropertyFileReadVisitor reader(doc.get(), &factory);
    reader.readFrom(source, doc.get(), QFileInfo(path).absolutePath());
    return doc;
}

QString errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Error& e) {
        return e.toString();
    }
    return QStringLiteral("<no error>");
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(gen.generate() & 0xff);
    return bytes;
}

// One entry of a hand-made archive: what its records claim may differ from
// the bytes it holds.
struct RawEntry
{
    QByteArray name;
    QByteArray data; // as stored (deflated data for method 8)
    int method = 0;
    qint64 packedSize = -1; // claimed; -1: data.size()
    qint64 size = -1;       // claimed; -1: data.size()
    quint32 crc = 0;
    int sharesDataOf = -1;  // points its directory record at an earlier entry's header
};

void putLe16(QByteArray& d, quint32 v)
{
    d.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

void putLe32(QByteArray& d, quint32 v)
{
    putLe16(d, v & 0xffff);
    putLe16(d, v >> 16);
}

quint32 crcOf(const QByteArray& bytes)
{
    return quint32(crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// Raw deflate, as a zip entry holds it.
QByteArray rawDeflate(const QByteArray& bytes)
{
    const QByteArray zlib = qCompress(bytes).mid(4);
    return zlib.mid(2, zlib.size() - 6); // without the zlib header and checksum
}

// A zip written byte by byte, so that its records can say what no writer would.
QByteArray rawZip(const QList<RawEntry>& entries, int countDelta = 0)
{
    QByteArray zip;
    QList<quint32> offsets;
    for (const RawEntry& e : entries) {
        if (e.sharesDataOf >= 0) {
            offsets.append(offsets.at(e.sharesDataOf));
            continue;
        }
        offsets.append(quint32(zip.size()));
        putLe32(zip, 0x04034b50);
        putLe16(zip, 20);
        putLe16(zip, 0);
        putLe16(zip, e.method);
        putLe32(zip, 0); // time and date
        putLe32(zip, e.crc);
        putLe32(zip, quint32(e.packedSize < 0 ? e.data.size() : e.packedSize));
        putLe32(zip, quint32(e.size < 0 ? e.data.size() : e.size));
        putLe16(zip, e.name.size());
        putLe16(zip, 0);
        zip.append(e.name).append(e.data);
    }
    const quint32 directoryOffset = quint32(zip.size());
    for (int i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries.at(i);
        putLe32(zip, 0x02014b50);
        putLe16(zip, 20);
        putLe16(zip, 20);
        putLe16(zip, 0);
        putLe16(zip, e.method);
        putLe32(zip, 0);
        putLe32(zip, e.crc);
        putLe32(zip, quint32(e.packedSize < 0 ? e.data.size() : e.packedSize));
        putLe32(zip, quint32(e.size < 0 ? e.data.size() : e.size));
        putLe16(zip, e.name.size());
        putLe32(zip, 0); // extra and comment lengths
        putLe32(zip, 0); // disk, internal attributes
        putLe32(zip, 0); // external attributes
        putLe32(zip, offsets.at(i));
        zip.append(e.name);
    }
    const quint32 directorySize = quint32(zip.size()) - directoryOffset;
    putLe32(zip, 0x06054b50);
    putLe32(zip, 0);
    putLe16(zip, quint32(entries.size() + countDelta));
    putLe16(zip, quint32(entries.size() + countDelta));
    putLe32(zip, directorySize);
    putLe32(zip, directoryOffset);
    putLe16(zip, 0);
    return zip;
}

RawEntry stored(const QByteArray& name, const QByteArray& data)
{
    RawEntry e;
    e.name = name;
    e.data = data;
    e.crc = crcOf(data);
    return e;
}

RawEntry deflated(const QByteArray& name, const QByteArray& data)
{
    RawEntry e;
    e.name = name;
    e.data = rawDeflate(data);
    e.method = 8;
    e.size = data.size();
    e.crc = crcOf(data);
    return e;
}

const QByteArray kXmlEntry = "project.lmxml";
const QByteArray kSmallXml = "<doc/>";

// A zip of stored entries, for layouts ours never writes.
void writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    QList<RawEntry> raw;
    for (const auto& [name, bytes] : entries)
        raw.append(stored(name.toUtf8(), bytes));
    writeAll(path, rawZip(raw));
}

// A simple bundle with one data file.
void writeSmallBundle(const QString& path, const QByteArray& payload = qCompress(QByteArray(300, 'a')))
{
    FileBundleWriter bundle(kXml, kBundle);
    bundle.open(path);
    bundle.setProjectFileContent(QStringLiteral("<doc><bytes datafile=\"000000\"/></doc>"));
    bundle.addDataFile(QStringLiteral("000000"), payload);
    bundle.close();
}


} // namespace

class TestFileBundle : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(mDir.isValid()); }

    void layoutOrderMethodAndModes();
    void dataFilesWrittenAsAddedReadElsewhere();
    void unfinishedSaveLeavesNoTrace();
    void emptyProjectHasTwoEntries();
    void documentRoundTrip();
    void largePayloadsReadWithPlainZlib();
    void readsTheProjectFolderLayout();
    void writerTarget_data();
    void writerTarget();
    void readerSuffix_data();
    void readerSuffix();
    void readerErrors();
    void truncatedArchive();
    void oversizedEntryIsRefusedBeforeReading();
    void damagedEntryIsRefused();
    void corruptPayloadNamesTheDataFile();
    void failedOpenKeepsOrDropsContent();
    void dataFileNames_data();
    void dataFileNames();
    void readerLeavesOutUnsafeNames();
    void duplicateDataFile();
    void unwritableLocation();
    void saveFailingHalfWayKeepsOldFile_data();
    void saveFailingHalfWayKeepsOldFile();
    void serializerFailingKeepsOldFile();
    void archiveOverZipLimitIsRefused();
    void hostileSizes_data();
    void hostileSizes();
    void totalUnpackedSizeIsCapped();
    void streamLongerThanDeclaredIsRefused();
    void payloadLongerThanDeclaredIsRefused();
    void manyEntriesOpen();
    void directoryShorterThanEndRecord();
    void invalidUtf8InProjectFile();
    void staleTemporariesAreRemoved();

private:
    QString path(const QString& name) const { return mDir.filePath(name); }
    QTemporaryDir mDir;
};

void TestFileBundle::layoutOrderMethodAndModes()
{
    FileBundleWriter bundle(kXml, kBundle);
    bundle.open(path("layout"));
    bundle.addDataFile("000000", qCompress(QByteArray(1000, 'x')));
    bundle.addDataFile("000001", qCompress(QByteArray(10, 'y')));
    bundle.setProjectFileContent(QStringLiteral("<doc>é</doc>"));
    bundle.close();
    QCOMPARE(bundle.targetPath(), path("layout.lmp"));

    const QByteArray zip = readAll(path("layout.lmp"));
    const QList<ZipEntry> entries = zipEntries(zip);
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(0).name, QStringLiteral("datafiles/"));
    QCOMPARE(entries.at(1).name, QStringLiteral("project.lmxml"));
    QSet<QString> dataNames{entries.at(2).name, entries.at(3).name};
    QCOMPARE(dataNames, (QSet<QString>{"datafiles/000000", "datafiles/000001"}));
    for (const ZipEntry& e : entries) {
        QCOMPARE(e.method, 0); // stored
        QCOMPARE(e.localMethod, 0);
    }
    QCOMPARE(entries.at(0).mode & 0777, 0700u);
    QCOMPARE(entries.at(1).mode & 0777, 0600u);
    QCOMPARE(entries.at(2).mode & 0777, 0600u);
    QCOMPARE(entries.at(3).mode & 0777, 0600u);
    // Stored means the payload sits in the archive byte for byte.
    QCOMPARE(zip.mid(entries.at(1).dataOffset, entries.at(1).size), QStringLiteral("<doc>é</doc>").toUtf8());

    FileBundleReader reader(kXml, kBundle);
    reader.open(path("layout.lmp"));
    QCOMPARE(reader.projectFileContent(), QStringLiteral("<doc>é</doc>"));
    QCOMPARE(reader.dataFile("000000"), qCompress(QByteArray(1000, 'x')));
    QCOMPARE(reader.dataFile("000001"), qCompress(QByteArray(10, 'y')));
    reader.close();
    QVERIFY(reader.projectFileContent().isEmpty());
    QVERIFY(reader.dataFileNames().isEmpty());
}

void TestFileBundle::dataFilesWrittenAsAddedReadElsewhere()
{
    // Data files go into the file as they are added, before the project text
    // is known; another zip reader finds the layout in the directory.
    const QList<QPair<QString, QByteArray>> files{{"000002", randomBytes(3 * 1024 * 1024)},
                                                  {"000000", qCompress(QByteArray(100, 'a'))},
                                                  {"000001", QByteArray()}};
    FileBundleWriter bundle(kXml, kBundle);
    bundle.open(path("stream.lmp"));
    for (const auto& [name, bytes] : files)
        bundle.addDataFile(name, bytes);
    bundle.setProjectFileContent(QStringLiteral("<doc>ü</doc>"));
    bundle.close();

    QZipReader zip(path("stream.lmp"));
    QCOMPARE(zip.status(), QZipReader::NoError);
    const QList<QZipReader::FileInfo> infos = zip.fileInfoList();
    QCOMPARE(infos.size(), 5);
    QCOMPARE(infos.at(0).filePath, QStringLiteral("datafiles")); // the reader drops the slash
    QVERIFY(infos.at(0).isDir);
    QCOMPARE(infos.at(1).filePath, QStringLiteral("project.lmxml"));
    QCOMPARE(zip.fileData(QStringLiteral("project.lmxml")), QStringLiteral("<doc>ü</doc>").toUtf8());
    QSet<QString> seen;
    for (qsizetype i = 2; i < infos.size(); ++i) {
        const QString name = infos.at(i).filePath.mid(10);
        seen.insert(name);
        const auto file = std::find_if(files.cbegin(), files.cend(), [&](const auto& f) { return f.first == name; });
        QVERIFY2(file != files.cend(), qPrintable(infos.at(i).filePath));
        QCOMPARE(zip.fileData(infos.at(i).filePath), file->second);
        QCOMPARE(infos.at(i).crc, crcOf(file->second));
    }
    QCOMPARE(seen, (QSet<QString>{"000000", "000001", "000002"}));
}

void TestFileBundle::unfinishedSaveLeavesNoTrace()
{
    writeSmallBundle(path("kept.lmp"));
    const QByteArray before = readAll(path("kept.lmp"));
    const auto filesBeside = [&] {
        return QDir(mDir.path()).entryList({"kept*", "other*"}, QDir::Files | QDir::Hidden);
    };
    {
        // A save given up after its first payloads were written.
        FileBundleWriter bundle(kXml, kBundle);
        bundle.open(path("kept.lmp"));
        bundle.addDataFile("000000", randomBytes(2 * 1024 * 1024));
        bundle.addDataFile("000001", randomBytes(100));
    }
    QCOMPARE(readAll(path("kept.lmp")), before);
    QCOMPARE(filesBeside(), QStringList{"kept.lmp"});

    // A writer sent elsewhere before closing writes everything there.
    FileBundleWriter bundle(kXml, kBundle);
    bundle.open(path("kept.lmp"));
    bundle.addDataFile("000000", qCompress(QByteArray("a")));
    bundle.open(path("other.lmp"));
    bundle.addDataFile("000001", qCompress(QByteArray("b")));
    bundle.setProjectFileContent(QStringLiteral("<doc/>"));
    bundle.close();
    QCOMPARE(readAll(path("kept.lmp")), before);
    QCOMPARE(filesBeside(), (QStringList{"kept.lmp", "other.lmp"}));
    FileBundleReader reader(kXml, kBundle);
    reader.open(path("other.lmp"));
    QCOMPARE(reader.dataFile("000000"), qCompress(QByteArray("a")));
    QCOMPARE(reader.dataFile("000001"), qCompress(QByteArray("b")));
}

void TestFileBundle::emptyProjectHasTwoEntries()
{
    FileBundleWriter bundle(kXml, kBundle);
    bundle.open(path("empty.lmp"));
    bundle.setProjectFileContent("<doc/>");
    bundle.close();
    const QList<ZipEntry> entries = zipEntries(readAll(path("empty.lmp")));
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).name, QStringLiteral("datafiles/"));
}

void TestFileBundle::documentRoundTrip()
{
    Document doc;
    doc.fill(mDir.path());
    const QByteArray big = randomBytes(200000);
    doc.get<PropertyByteArray>("more_bytes")->setValueWithoutUndoAndAnnounceChange(big);
    saveDocument(doc, path("doc.lmp"));

    FileBundleReader reader(kXml, kBundle);
    reader.open(path("doc.lmp"));
    const QList<QString> names = reader.dataFileNames();
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()), (QSet<QString>{"000000", "000001"}));

    std::unique_ptr<Document> back = loadDocument(path("doc.lmp"));
    QCOMPARE(back->get<PropertyByteArray>("bytes")->value(), doc.get<PropertyByteArray>("bytes")->value());
    QCOMPARE(back->get<PropertyByteArray>("more_bytes")->value(), big);
    QCOMPARE(back->get<PropertyByteArray>("more_bytes")->uniqueId(), QStringLiteral("000001"));
    QCOMPARE(QString(back->get<PropertyFilename>("f")->value()), mDir.path() + "/sprites/hero.png");
    QCOMPARE(back->items()->at(1)->name()->value(), QStringLiteral("bravo"));
    QCOMPARE(back->get<PropertyReference>("ref_shared")->value(), back->lights()->preset("Warm"));

    // Saved again, the read document gives the same archive content.
    saveDocument(*back, path("again.lmp"));
    FileBundleReader first(kXml, kBundle);
    FileBundleReader second(kXml, kBundle);
    first.open(path("doc.lmp"));
    second.open(path("again.lmp"));
    QCOMPARE(second.projectFileContent(), first.projectFileContent());
    QCOMPARE(second.dataFile("000001"), first.dataFile("000001"));
}

void TestFileBundle::largePayloadsReadWithPlainZlib()
{
    // Large payloads take the fast compressors; any zip tool and any zlib
    // reader must still take the archive and its payloads as they are.
    Document doc;
    doc.fill(mDir.path());
    QByteArray map(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < map.size(); ++i)
        map[i] = char((i / 4096 + (i % 7) * (i / 1000)) & 0xff);
    doc.get<PropertyByteArray>("bytes")->setValueWithoutUndoAndAnnounceChange(map);
    doc.get<PropertyByteArray>("more_bytes")->setValueWithoutUndoAndAnnounceChange(randomBytes(2 * 1024 * 1024));
    saveDocument(doc, path("large.lmp"));

    const QByteArray zip = readAll(path("large.lmp"));
    const QList<ZipEntry> entries = zipEntries(zip);
    QCOMPARE(entries.size(), 4);
    QHash<QString, QByteArray> payloads;
    for (const ZipEntry& e : entries) {
        QCOMPARE(e.method, 0);
        const QByteArray data = zip.mid(e.dataOffset, e.size);
        QCOMPARE(data.size(), qsizetype(e.size));
        // The local header repeats the directory's checksum and sizes.
        const qsizetype local = e.dataOffset - 30 - e.name.toUtf8().size();
        const auto* header = reinterpret_cast<const uchar*>(zip.constData() + local);
        QCOMPARE(qFromLittleEndian<quint32>(header), 0x04034b50u);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        QCOMPARE(qFromLittleEndian<quint32>(header + 14), crc);
        QCOMPARE(qFromLittleEndian<quint32>(header + 18), e.size);
        QCOMPARE(qFromLittleEndian<quint32>(header + 22), e.size);
        if (e.name.startsWith(QStringLiteral("datafiles/")) && e.size > 0)
            payloads.insert(e.name.mid(10), data);
    }
    QCOMPARE(payloads.size(), 2);
    const auto inflated = [](const QByteArray& payload) {
        uLongf size = qFromBigEndian<quint32>(payload.constData());
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                      reinterpret_cast<const Bytef*>(payload.constData() + 4), uLong(payload.size() - 4));
        return status == Z_OK && size == uLongf(out.size()) ? out : QByteArray();
    };
    QCOMPARE(inflated(payloads.value("000000")), map);
    QCOMPARE(inflated(payloads.value("000001")), doc.get<PropertyByteArray>("more_bytes")->value());
    QCOMPARE(loadDocument(path("large.lmp"))->get<PropertyByteArray>("bytes")->value(), map);
}

void TestFileBundle::readsTheProjectFolderLayout()
{
    const QString xml = QStringLiteral("<doc><i>12</i><bytes datafile=\"000000\"/></doc>");
    writeZip(path("old.lmp"), {{"Name.lmproject/", {}},
                               {"Name.lmproject/Name.lmxml", xml.toUtf8()},
                               {"Name.lmproject/datafiles/000000", qCompress(QByteArray("old bytes"))},
                               {"project.lmxml", "<not-this/>"}});
    FileBundleReader reader(kXml, kBundle);
    reader.open(path("old.lmp"));
    QCOMPARE(reader.projectFileContent(), xml);
    QCOMPARE(reader.dataFileNames(), QList<QString>{"000000"});

    std::unique_ptr<Document> doc = loadDocument(path("old.lmp"));
    QCOMPARE(doc->get<PropertyInt>("i")->value(), 12);
    QCOMPARE(doc->get<PropertyByteArray>("bytes")->value(), QByteArray("old bytes"));

    // Made by another zip tool, with deflated entries.
    FileBundleReader foreign(kXml, kBundle);
    foreign.open(testsupport::fixturePath("bundle/folder-layout.lmp"));
    QCOMPARE(foreign.projectFileContent(),
             QStringLiteral("<doc><i>7</i><s>folder layout</s><bytes datafile=\"000000\"/></doc>"));
    QFile::copy(testsupport::fixturePath("bundle/folder-layout.lmp"), path("foreign.lmp"));
    std::unique_ptr<Document> sample = loadDocument(path("foreign.lmp"));
    QCOMPARE(sample->get<PropertyString>("s")->value(), QStringLiteral("folder layout"));
    QCOMPARE(sample->get<PropertyByteArray>("bytes")->value(), QByteArray("legacy payload ").repeated(20));
    QCOMPARE(sample->get<PropertyByteArray>("bytes")->uniqueId(), QStringLiteral("000000"));

    // A first folder of another name is an ordinary bundle.
    writeZip(path("plain.lmp"), {{"other/", {}}, {"project.lmxml", "<doc/>"}});
    reader.open(path("plain.lmp"));
    QCOMPARE(reader.projectFileContent(), QStringLiteral("<doc/>"));
}

void TestFileBundle::writerTarget_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix gets one") << "a" << "a.lmp";
    QTest::newRow("bundle suffix kept") << "b.lmp" << "b.lmp";
    QTest::newRow("upper-case suffix kept as spelled") << "X.LMP" << "X.LMP";
    QTest::newRow("mixed case") << "m.Lmp" << "m.Lmp";
    QTest::newRow("old suffix gets the bundle one") << "c.lmw" << "c.lmw.lmp";
}

void TestFileBundle::writerTarget()
{
    QFETCH(QString, given);
    QFETCH(QString, written);
    QTemporaryDir dir;
    FileBundleWriter bundle(kXml, kBundle);
    bundle.open(dir.filePath(given));
    bundle.setProjectFileContent("<doc/>");
    bundle.close();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});

    // A bare XML file is not a bundle, in any case; a refused target writes nothing.
    for (const QString& xml : {QStringLiteral("p.lmxml"), QStringLiteral("P.LMXML")}) {
        FileBundleWriter refused(kXml, kBundle);
        QCOMPARE(errorOf([&] { refused.open(path(xml)); }), path(xml) + ": Unsupported file type");
        refused.close();
        QVERIFY(!QFileInfo::exists(path(xml)));
        QVERIFY(!QFileInfo::exists(path(xml) + ".lmp"));
    }
}

void TestFileBundle::readerSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::newRow("lower case") << "s.lmp" << true;
    QTest::newRow("upper case") << "S.LMP" << true;
    QTest::newRow("old format") << "s.lmw" << false;
    QTest::newRow("old format upper case") << "S.LMW" << false;
    QTest::newRow("no suffix") << "s" << false;
}

void TestFileBundle::readerSuffix()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    writeZip(path(name), {{"datafiles/", {}}, {"project.lmxml", "<doc/>"}});
    FileBundleReader reader(kXml, kBundle);
    if (opens) {
        reader.open(path(name));
        QCOMPARE(reader.projectFileContent(), QStringLiteral("<doc/>"));
    } else {
        QCOMPARE(errorOf([&] { reader.open(path(name)); }),
                 QStringLiteral("File type of '%1' not supported").arg(path(name)));
    }
}

void TestFileBundle::readerErrors()
{
    FileBundleReader reader(kXml, kBundle);
    QCOMPARE(errorOf([&] { reader.open(path("missing.lmp")); }),
             QStringLiteral("Failed to load '%1'").arg(path("missing.lmp")));
    try {
        reader.open(path("missing.lmp"));
    } catch (const ErrorDoesNotExist&) {
    }

    writeAll(path("text.lmp"), "this is not a zip archive at all");
    QCOMPARE(errorOf([&] { reader.open(path("text.lmp")); }),
             QStringLiteral("Failed to load '%1'").arg(path("text.lmp")));

    // An empty archive is readable; it has no project in it.
    writeZip(path("nothing.lmp"), {});
    QCOMPARE(errorOf([&] { reader.open(path("nothing.lmp")); }),
             QStringLiteral("Project file 'project.lmxml' not found in '%1'").arg(path("nothing.lmp")));
    writeAll(path("zero.lmp"), QByteArray());
    QCOMPARE(errorOf([&] { reader.open(path("zero.lmp")); }),
             QStringLiteral("Failed to load '%1'").arg(path("zero.lmp")));

    writeZip(path("noxml.lmp"), {{"datafiles/", {}}, {"datafiles/000000", "x"}});
    QCOMPARE(errorOf([&] { reader.open(path("noxml.lmp")); }),
             QStringLiteral("Project file 'project.lmxml' not found in '%1'").arg(path("noxml.lmp")));

    writeZip(path("emptyxml.lmp"), {{"datafiles/", {}}, {"project.lmxml", {}}});
    QCOMPARE(errorOf([&] { reader.open(path("emptyxml.lmp")); }),
             QStringLiteral("Project file 'project.lmxml' not found in '%1'").arg(path("emptyxml.lmp")));

    writeZip(path("folder.lmp"), {{"Name.lmproject/", {}}, {"project.lmxml", "<doc/>"}});
    QCOMPARE(errorOf([&] { reader.open(path("folder.lmp")); }),
             QStringLiteral("Project file 'Name.lmproject/Name.lmxml' not found in '%1'").arg(path("folder.lmp")));

    writeSmallBundle(path("ok.lmp"));
    reader.open(path("ok.lmp"));
    QCOMPARE(errorOf([&] { reader.dataFile("000009"); }), QStringLiteral("Data file '000009' not found in bundle'"));
}

void TestFileBundle::truncatedArchive()
{
    writeSmallBundle(path("whole.lmp"), randomBytes(4000));
    const QByteArray whole = readAll(path("whole.lmp"));
    FileBundleReader reader(kXml, kBundle);
    // Cut anywhere: in the data, in the central directory, just before the end.
    for (const qsizetype size : {whole.size() / 2, whole.size() - 30, whole.size() - 1}) {
        writeAll(path("cut.lmp"), whole.left(size));
        const QString error = errorOf([&] { reader.open(path("cut.lmp")); });
        QVERIFY2(error == QStringLiteral("Failed to load '%1'").arg(path("cut.lmp")), qPrintable(error));
        QVERIFY(reader.projectFileContent().isEmpty());
    }
}

void TestFileBundle::oversizedEntryIsRefusedBeforeReading()
{
    writeSmallBundle(path("big.lmp"));
    QByteArray zip = readAll(path("big.lmp"));
    const QList<ZipEntry> entries = zipEntries(zip);
    QCOMPARE(entries.at(2).name, QStringLiteral("datafiles/000000"));
    // The directory claims 3 GiB for a 300-byte entry.
    qToLittleEndian<quint32>(0xC0000000u, zip.data() + entries.at(2).sizeFieldOffset);
    writeAll(path("big.lmp"), zip);

    FileBundleReader reader(kXml, kBundle);
    QCOMPARE(errorOf([&] { reader.open(path("big.lmp")); }),
             QStringLiteral("Entry 'datafiles/000000' in '%1' is too large").arg(path("big.lmp")));

    // A size within the cap but far beyond what the archive could unpack to.
    qToLittleEndian<quint32>(200u * 1024 * 1024, zip.data() + entries.at(2).sizeFieldOffset);
    writeAll(path("big.lmp"), zip);
    QCOMPARE(errorOf([&] { reader.open(path("big.lmp")); }),
             QStringLiteral("Entry 'datafiles/000000' in '%1' is too large").arg(path("big.lmp")));
}

void TestFileBundle::damagedEntryIsRefused()
{
    writeSmallBundle(path("bad.lmp"), randomBytes(500));
    QByteArray zip = readAll(path("bad.lmp"));
    const ZipEntry data = zipEntries(zip).at(2);
    zip[data.dataOffset + 100] = char(zip[data.dataOffset + 100] ^ 0x01);
    writeAll(path("bad.lmp"), zip);
    FileBundleReader reader(kXml, kBundle);
    QCOMPARE(errorOf([&] { reader.open(path("bad.lmp")); }),
             QStringLiteral("Entry 'datafiles/000000' in '%1' is damaged").arg(path("bad.lmp")));
}

void TestFileBundle::corruptPayloadNamesTheDataFile()
{
    // The archive is sound, the payload inside is not.
    writeSmallBundle(path("payload.lmp"), QByteArray("\0\0\x10\0not a zlib stream", 21));
    QCOMPARE(errorOf([&] { loadDocument(path("payload.lmp")); }),
             QStringLiteral("Data file '000000' is damaged and cannot be read"));
}

void TestFileBundle::failedOpenKeepsOrDropsContent()
{
    writeSmallBundle(path("good.lmp"));
    FileBundleReader reader(kXml, kBundle);
    reader.open(path("good.lmp"));
    // A refused suffix leaves the earlier bundle in place...
    QVERIFY_THROWS_EXCEPTION(Error, reader.open(path("x.txt")));
    QVERIFY(!reader.projectFileContent().isEmpty());
    QCOMPARE(reader.dataFileNames().size(), 1);
    // ...a later failure leaves nothing.
    QVERIFY_THROWS_EXCEPTION(ErrorDoesNotExist, reader.open(path("absent.lmp")));
    QVERIFY(reader.projectFileContent().isEmpty());
    QVERIFY(reader.dataFileNames().isEmpty());
}

void TestFileBundle::dataFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("digits") << "000012" << true;
    QTest::newRow("uuid") << "0b5e3c1a-1f2b-4c3d-8e9f-0123456789ab" << true;
    QTest::newRow("dots inside a name") << "a.b" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("climbs out") << "../../etc/passwd" << false;
    QTest::newRow("subfolder") << "a/b" << false;
    QTest::newRow("absolute") << "/abs" << false;
    QTest::newRow("backslash") << "a\\..\\b" << false;
    QTest::newRow("control character") << QString("a\nb") << false;
}

void TestFileBundle::dataFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(FileBundleWriter::isValidDataFileName(name), valid);
    FileBundleWriter bundle(kXml, kBundle);
    bundle.open(path("names"));
    if (valid) {
        bundle.addDataFile(name, "x");
    } else {
        QCOMPARE(errorOf([&] { bundle.addDataFile(name, "x"); }),
                 QStringLiteral("Invalid data file name '%1'").arg(name));
    }
}

void TestFileBundle::readerLeavesOutUnsafeNames()
{
    writeZip(path("evil.lmp"), {{"datafiles/", {}},
                                {"project.lmxml", "<doc><bytes datafile=\"../evil\"/></doc>"},
                                {"datafiles/../evil", qCompress(QByteArray("x"))},
                                {"datafiles/sub/file", qCompress(QByteArray("y"))},
                                {"datafiles/fine", qCompress(QByteArray("z"))}});
    FileBundleReader reader(kXml, kBundle);
    reader.open(path("evil.lmp"));
    QCOMPARE(reader.dataFileNames(), QList<QString>{"fine"});
    QCOMPARE(errorOf([&] { loadDocument(path("evil.lmp")); }), QStringLiteral("Data file '../evil' not found in bundle'"));
}

void TestFileBundle::duplicateDataFile()
{
    FileBundleWriter bundle(kXml, kBundle);
    bundle.open(path("dup.lmp"));
    bundle.addDataFile("000000", "a");
    QCOMPARE(errorOf([&] { bundle.addDataFile("000000", "b"); }),
             QStringLiteral("Data file '000000' already exists in bundle '%1'").arg(path("dup")));
    QVERIFY_THROWS_EXCEPTION(ErrorAlreadyExists, bundle.addDataFile("000000", "b"));
}

void TestFileBundle::unwritableLocation()
{
    // Tests run as root, so a folder that is a plain file stands for one we may not write.
    writeAll(path("plainfile"), "not a folder");
    FileBundleWriter bundle(kXml, kBundle);
    bundle.open(path("plainfile/p.lmp"));
    bundle.addDataFile("000000", qCompress(QByteArray("x")));
    bundle.setProjectFileContent("<doc/>");
    QCOMPARE(errorOf([&] { bundle.close(); }),
             QStringLiteral("File location '%1' not writable").arg(path("plainfile/p.lmp")));
    QCOMPARE(readAll(path("plainfile")), QByteArray("not a folder"));
}

void TestFileBundle::saveFailingHalfWayKeepsOldFile_data()
{
    // The payload is written as it is added, so the disk may fill up there
    // (on the writer's own thread) or only at close().
    QTest::addColumn<bool>("fullBeforePayload");
    QTest::newRow("full while the payload is written") << true;
    QTest::newRow("full at close") << false;
}

void TestFileBundle::saveFailingHalfWayKeepsOldFile()
{
    QFETCH(bool, fullBeforePayload);
    writeSmallBundle(path("keep.lmp"));
    const QByteArray before = readAll(path("keep.lmp"));
    QVERIFY(before.size() < 16 * 1024);

    // The disk "fills up" after 64 KiB: writes past it fail instead of killing the process.
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    const auto fillUp = [&] { QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0); };

    FileBundleWriter bundle(kXml, kBundle);
    bundle.open(path("keep.lmp"));
    bundle.setProjectFileContent("<doc/>");
    if (fullBeforePayload)
        fillUp();
    bundle.addDataFile("000000", randomBytes(256 * 1024));
    if (!fullBeforePayload)
        fillUp();
    QString error;
    try {
        bundle.close();
    } catch (const Error& e) {
        error = e.toString();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY2(error.startsWith(QStringLiteral("Failed to write '%1'").arg(path("keep.lmp"))),
             qPrintable(error + QString::number(QFileInfo(path("keep.lmp")).size())));
    QCOMPARE(readAll(path("keep.lmp")), before);
    // No temporary file is left beside it.
    QCOMPARE(QDir(mDir.path()).entryList(QDir::Files).filter("keep"), QStringList{"keep.lmp"});

    // Once there is room again the same writer saves.
    bundle.close();
    FileBundleReader reader(kXml, kBundle);
    reader.open(path("keep.lmp"));
    QCOMPARE(reader.dataFile("000000").size(), 256 * 1024);
}

void TestFileBundle::serializerFailingKeepsOldFile()
{
    Document doc;
    doc.fill(mDir.path());
    saveDocument(doc, path("doc.lmp"));
    const QByteArray before = readAll(path("doc.lmp"));

    // Two byte arrays under one id: the second payload is refused half-way.
    doc.get<PropertyByteArray>("more_bytes")->setUniqueId("000000");
    doc.get<PropertyInt>("i")->setValueWithoutUndoAndAnnounceChange(99);
    QCOMPARE(errorOf([&] { saveDocument(doc, path("doc.lmp")); }),
             QStringLiteral("Data file '000000' already exists in bundle '%1'").arg(path("doc")));
    QCOMPARE(readAll(path("doc.lmp")), before);
    QCOMPARE(loadDocument(path("doc.lmp"))->get<PropertyInt>("i")->value(), -42);
}


void TestFileBundle::archiveOverZipLimitIsRefused()
{
    const auto fill = [](FileBundleWriter& bundle) {
        bundle.setProjectFileContent("<doc/>");
        bundle.addDataFile("000000", randomBytes(4096));
        bundle.addDataFile("000001", randomBytes(100));
    };
    {
        FileBundleWriter bundle(kXml, kBundle);
        bundle.open(path("limit.lmp"));
        fill(bundle);
        bundle.close();
    }
    const QByteArray before = readAll(path("limit.lmp"));

    // Exactly the size of the archive fits; one byte less is refused and
    // leaves the old file as it was.
    FileBundleWriter fits(kXml, kBundle);
    fits.open(path("limit.lmp"));
    fill(fits);
    fits.setMaxArchiveSize(before.size());
    fits.close();

    FileBundleWriter tooLarge(kXml, kBundle);
    tooLarge.open(path("limit.lmp"));
    fill(tooLarge);
    tooLarge.addDataFile("000002", QByteArray(1, 'x'));
    tooLarge.setMaxArchiveSize(before.size());
    QString error;
    try {
        tooLarge.close();
    } catch (const Error& e) {
        error = e.toString();
    }
    QCOMPARE(error, QStringLiteral("Failed to write '%1': the project is too large for a project file").arg(path("limit.lmp")));
    QCOMPARE(readAll(path("limit.lmp")).size(), before.size());

    // The same when the limit is known before the payloads that pass it are
    // added (and their writing stops there).
    const QByteArray current = readAll(path("limit.lmp"));
    FileBundleWriter limitedFirst(kXml, kBundle);
    limitedFirst.setMaxArchiveSize(before.size());
    limitedFirst.open(path("limit.lmp"));
    fill(limitedFirst);
    limitedFirst.addDataFile("000002", QByteArray(1, 'x'));
    limitedFirst.addDataFile("000003", randomBytes(64 * 1024));
    QCOMPARE(errorOf([&] { limitedFirst.close(); }),
             QStringLiteral("Failed to write '%1': the project is too large for a project file").arg(path("limit.lmp")));
    QCOMPARE(readAll(path("limit.lmp")), current);
    QCOMPARE(FileBundleWriter::kMaxArchiveSize, qint64(0xFFFFFFFF));
}

LUMARETTO_TEST_CORE_MAIN(TestFileBundle)
#include "tst_filebundle.moc"

void TestFileBundle::hostileSizes_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<qint64>("packedSize");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("error");
    const QString damaged = QStringLiteral("Entry 'datafiles/000000' in '%1' is damaged");
    const QString tooLarge = QStringLiteral("Entry 'datafiles/000000' in '%1' is too large");
    QTest::newRow("stored, packed 2 GiB") << 0 << qint64(0x80000000) << qint64(100) << damaged;
    QTest::newRow("deflated, packed 2 GiB") << 8 << qint64(0x80000000) << qint64(100) << damaged;
    QTest::newRow("deflated, packed negative") << 8 << qint64(0xFFFFFFFF) << qint64(100) << damaged;
    QTest::newRow("deflated, packed just past the data") << 8 << qint64(5000) << qint64(100) << damaged;
    QTest::newRow("stored, sizes disagree") << 0 << qint64(100) << qint64(99) << damaged;
    QTest::newRow("unpacked negative") << 8 << qint64(-1) << qint64(0xFFFFFFFF) << tooLarge;
    QTest::newRow("unpacked 2 GiB") << 0 << qint64(-1) << qint64(0x80000000) << tooLarge;
}

void TestFileBundle::hostileSizes()
{
    QFETCH(int, method);
    QFETCH(qint64, packedSize);
    QFETCH(qint64, size);
    QFETCH(QString, error);
    // A few hundred bytes whose one data entry claims sizes it does not hold.
    const QByteArray payload(100, 'p');
    RawEntry data = method == 8 ? deflated("datafiles/000000", payload) : stored("datafiles/000000", payload);
    data.packedSize = packedSize;
    data.size = size;
    const QByteArray zip = rawZip({stored(kXmlEntry, kSmallXml), data});
    QVERIFY(zip.size() < 400);
    writeAll(path("hostile.lmp"), zip);
    FileBundleReader reader(kXml, kBundle);
    QCOMPARE(errorOf([&] { reader.open(path("hostile.lmp")); }), error.arg(path("hostile.lmp")));
    QVERIFY(reader.projectFileContent().isEmpty());
}

void TestFileBundle::totalUnpackedSizeIsCapped()
{
    FileBundleReader reader(kXml, kBundle);
    const QString capped = QStringLiteral("'%1' unpacks to more than 1536 MiB, more than a project can hold");

    // 2048 directory records all pointing at the one 1 MiB entry: each
    // would be a copy of its own.
    QList<RawEntry> shared{stored(kXmlEntry, kSmallXml), stored("datafiles/000000", QByteArray(1 << 20, 's'))};
    for (int i = 1; i < 2048; ++i) {
        RawEntry e = shared.at(1);
        e.name = QByteArray("datafiles/") + QByteArray::number(i);
        e.sharesDataOf = 1;
        shared.append(e);
    }
    writeAll(path("shared.lmp"), rawZip(shared));
    QCOMPARE(errorOf([&] { reader.open(path("shared.lmp")); }), capped.arg(path("shared.lmp")));

    // Each entry under the cap of one entry, together over the total; the
    // sizes are refused before any byte is unpacked.
    QList<RawEntry> large{stored(kXmlEntry, kSmallXml)};
    for (int i = 0; i < 3; ++i) {
        RawEntry e = deflated(QByteArray("datafiles/") + QByteArray::number(i), QByteArray(1000, 'x'));
        e.data += QByteArray(400 * 1024, '\0');
        e.size = qint64(600) << 20;
        large.append(e);
    }
    writeAll(path("large.lmp"), rawZip(large));
    QCOMPARE(errorOf([&] { reader.open(path("large.lmp")); }), capped.arg(path("large.lmp")));

    // The same archive claiming honest sizes opens.
    for (int i = 1; i < large.size(); ++i)
        large[i].size = 1000;
    large[1].data = rawDeflate(QByteArray(1000, 'x'));
    large[2].data = large[1].data;
    large[3].data = large[1].data;
    writeAll(path("large.lmp"), rawZip(large));
    reader.open(path("large.lmp"));
    QCOMPARE(reader.dataFile("2"), QByteArray(1000, 'x'));
}

void TestFileBundle::streamLongerThanDeclaredIsRefused()
{
    // 4 MiB of zeros deflate to a few KiB; the records declare 1 KiB.
    RawEntry bomb = deflated("datafiles/000000", QByteArray(4 << 20, '\0'));
    bomb.size = 1024;
    bomb.crc = crcOf(QByteArray(1024, '\0'));
    writeAll(path("bomb.lmp"), rawZip({stored(kXmlEntry, kSmallXml), bomb}));
    FileBundleReader reader(kXml, kBundle);
    QCOMPARE(errorOf([&] { reader.open(path("bomb.lmp")); }),
             QStringLiteral("Entry 'datafiles/000000' in '%1' is damaged").arg(path("bomb.lmp")));

    // Declared exactly, the same stream is read.
    bomb.size = 4 << 20;
    bomb.crc = crcOf(QByteArray(4 << 20, '\0'));
    writeAll(path("bomb.lmp"), rawZip({stored(kXmlEntry, kSmallXml), bomb}));
    reader.open(path("bomb.lmp"));
    QCOMPARE(reader.dataFile("000000"), QByteArray(4 << 20, '\0'));
}

void TestFileBundle::payloadLongerThanDeclaredIsRefused()
{
    const QByteArray honest = qCompress(QByteArray(4 << 20, '\0'));
    QByteArray bytes;
    QVERIFY(PropertyFileReadVisitor::uncompressPayload(honest, &bytes));
    QCOMPARE(bytes.size(), 4 << 20);

    QByteArray lying = honest;
    qToBigEndian<quint32>(1024, lying.data());
    QVERIFY(!PropertyFileReadVisitor::uncompressPayload(lying, &bytes));
    // One byte short is as wrong as a megabyte short.
    qToBigEndian<quint32>((4 << 20) - 1, lying.data());
    QVERIFY(!PropertyFileReadVisitor::uncompressPayload(lying, &bytes));
    qToBigEndian<quint32>((4 << 20) + 1, lying.data());
    QVERIFY(!PropertyFileReadVisitor::uncompressPayload(lying, &bytes));
}

void TestFileBundle::manyEntriesOpen()
{
    // As many entries as the format allows beside the project file and its
    // folder; a reader that looks each entry up by scanning every header
    // takes minutes here.
    QList<RawEntry> entries{stored("datafiles/", {}), stored(kXmlEntry, kSmallXml)};
    for (int i = 0; i < 65533; ++i)
        entries.append(stored(QByteArray::number(i).rightJustified(6, '0').prepend("datafiles/"), QByteArray::number(i)));
    writeAll(path("many.lmp"), rawZip(entries));
    FileBundleReader reader(kXml, kBundle);
    reader.open(path("many.lmp"));
    QCOMPARE(reader.dataFileNames().size(), 65533);
    QCOMPARE(reader.dataFile("065532"), QByteArray("65532"));
}

void TestFileBundle::directoryShorterThanEndRecord()
{
    writeAll(path("short.lmp"), rawZip({stored(kXmlEntry, kSmallXml), stored("datafiles/000000", "d")}, 1));
    FileBundleReader reader(kXml, kBundle);
    QCOMPARE(errorOf([&] { reader.open(path("short.lmp")); }),
             QStringLiteral("Archive '%1' is damaged").arg(path("short.lmp")));
}

void TestFileBundle::invalidUtf8InProjectFile()
{
    writeAll(path("latin1.lmp"), rawZip({stored(kXmlEntry, "<doc>caf\xe9</doc>")}));
    FileBundleReader reader(kXml, kBundle);
    QCOMPARE(errorOf([&] { reader.open(path("latin1.lmp")); }),
             QStringLiteral("Project file 'project.lmxml' in '%1' is damaged: it is not valid UTF-8")
                 .arg(path("latin1.lmp")));
    writeAll(path("utf8.lmp"), rawZip({stored(kXmlEntry, "<doc>caf\xc3\xa9</doc>")}));
    reader.open(path("utf8.lmp"));
    QCOMPARE(reader.projectFileContent(), QStringLiteral("<doc>caf\u00e9</doc>"));
}

void TestFileBundle::staleTemporariesAreRemoved()
{
    writeSmallBundle(path("source.lmp"), randomBytes(4000));
    const QByteArray whole = readAll(path("source.lmp"));
    const QByteArray partial = whole.left(whole.size() / 2);
    // What a save killed midway leaves where the file system has no unnamed
    // temporary files, beside files that only look alike.
    const QList<QPair<QString, QByteArray>> files{
        {"p.lmp.aB3x9Z", partial},       // left by a killed save
        {"p.lmp.Qq0000", partial.left(60)},
        {"p.lmp.fresh1", partial},       // changed a moment ago: a save may still run
        {"p.lmp.backup", whole},         // a complete archive may be the user's copy
        {"p.lmp.notes1", "some notes"},  // not ours
        {"p.lmp.abcdefg", partial},      // not the temporary name pattern
        {"other.lmp.aB3x9Z", partial},   // another project's
    };
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (const auto& [name, bytes] : files) {
        writeAll(path(name), bytes);
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (name != QLatin1String("p.lmp.fresh1"))
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    writeSmallBundle(path("p.lmp"));
    QStringList left;
    for (const auto& file : files) {
        if (QFile::exists(path(file.first)))
            left.append(file.first);
    }
    QCOMPARE(left, (QStringList{"p.lmp.fresh1", "p.lmp.backup", "p.lmp.notes1", "p.lmp.abcdefg", "other.lmp.aB3x9Z"}));
}
