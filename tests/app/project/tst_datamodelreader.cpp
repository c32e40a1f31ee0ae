#include "testhelpers.h"
#include "testmain.h"

#include "project/animationexport.h"
#include "project/body.h"
#include "project/datamodelreader.h"
#include "project/datamodelwriter.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertybool.h"
#include "properties/values/propertycolor.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertyint.h"
#include "properties/values/propertylist.h"
#include "properties/values/propertystring.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGui/private/qzipwriter_p.h>

#include <memory>

namespace {

using Pixel = AngleImage::Pixel;

const AngleImage kMap(3, 2, QList<Pixel>{{1, -1}, {2, -2}, {3, -3}, {400, 5}, {-400, 6}, {0, 7}});

// A bundle as some other writer may have made it; a name ending in '/' is a folder.
void writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    QZipWriter zip(path);
    for (const auto& entry : entries) {
        if (entry.first.endsWith(QLatin1Char('/')))
            zip.addDirectory(entry.first);
        else
            zip.addFile(entry.first, entry.second);
    }
    zip.close();
}

QByteArray document(const QString& rootAttributes, const QString& content)
{
    return QStringLiteral("<lumaretto_project%1>%2</lumaretto_project>").arg(rootAttributes, content).toUtf8();
}

QByteArray bodyWithMap(const QString& sprite, const QString& id)
{
    return QStringLiteral("<body><name>n</name><sprite><filename>%1</filename><checksum/></sprite>"
                          "<painted_normal_map datafile=\"%2\"/></body>")
        .arg(sprite, id)
        .toUtf8();
}

} // namespace

class TestDataModelReader : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void oldFormatIsReadWithoutUpgrade();
    void folderLayoutIsRead();
    void documentWithoutVersionIsUpgraded_data();
    void documentWithoutVersionIsUpgraded();
    void fileNameIsTheCanonicalPath();
    void messages_data();
    void messages();
    void unusableIdsFromADocument();
    void animationValuesAreKeptRenderable();
    void listItems();

private:
    QString path(const QString& name) const { return mDir->filePath(name); }
    std::unique_ptr<QTemporaryDir> mDir;
};

void TestDataModelReader::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
}

void TestDataModelReader::oldFormatIsReadWithoutUpgrade()
{
    const QString file = path(QStringLiteral("old.lmw"));
    QVERIFY(QFile::copy(testsupport::fixturePath(QStringLiteral("project/old-format.lmw")), file));
    DataModelReader reader;
    std::unique_ptr<Project> project(reader.readFromFile(file));
    QCOMPARE(QString(project->filename()->value()), QFileInfo(file).canonicalFilePath());
    QCOMPARE(project->bodies()->count(), 1);
    Body* body = project->bodies()->at(0);
    QCOMPARE(body->name()->value(), QStringLiteral("hero"));
    QCOMPARE(QString(body->sprite()->filename()->value()), QDir(mDir->path()).filePath(QStringLiteral("sprites/hero.png")));
    QCOMPARE(body->sprite()->checksum()->value(), QStringLiteral("00112233445566778899aabbccddeeff"));
    QCOMPARE(body->paintedNormalMap()->image(), AngleImage());
    QCOMPARE(project->publishNormalmapPostfix()->value(), QStringLiteral("_n"));
    QCOMPARE(project->lightHeight()->value(), 64);
    QCOMPARE(project->lightColor()->value(), QColor(0xff, 0x80, 0x00));
    // Missing elements keep a new project's values; the old format has no upgrade step.
    QCOMPARE(project->lightBrightness()->value(), 100);
    QCOMPARE(project->ambientLightColor()->value(), QColor(0x80, 0x80, 0x80));
    QCOMPARE(project->zAxis8Bit()->value(), false);
    QCOMPARE(project->animationExport()->numColors()->value(), 256);
    QCOMPARE(project->undoStack()->count(), 0);
}

void TestDataModelReader::folderLayoutIsRead()
{
    const QString file = path(QStringLiteral("packed.lmp"));
    writeZip(file, {{QStringLiteral("Hero.lmproject/"), {}},
                    {QStringLiteral("Hero.lmproject/Hero.lmxml"),
                     document(QStringLiteral(" version=\"1.1\""),
                              QStringLiteral("<bodies>%1</bodies><light_height>12</light_height>")
                                  .arg(QString::fromUtf8(bodyWithMap(QStringLiteral("hero.png"), QStringLiteral("000003")))))},
                    {QStringLiteral("Hero.lmproject/datafiles/"), {}},
                    {QStringLiteral("Hero.lmproject/datafiles/000003"), qCompress(kMap.toByteArray())},
                    // Entries of the other layout are not this bundle's.
                    {QStringLiteral("project.lmxml"), document(QString(), QStringLiteral("<light_height>99</light_height>"))}});
    DataModelReader reader;
    std::unique_ptr<Project> project(reader.readFromFile(file));
    QCOMPARE(project->lightHeight()->value(), 12);
    QCOMPARE(project->bodies()->count(), 1);
    QCOMPARE(project->bodies()->at(0)->paintedNormalMap()->image(), kMap);
    QCOMPARE(project->bodies()->at(0)->paintedNormalMap()->uniqueId(), QStringLiteral("000003"));
}

void TestDataModelReader::documentWithoutVersionIsUpgraded_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("zAxis8Bit");
    QTest::newRow("no version") << QString() << QString() << true;
    QTest::newRow("empty version") << QStringLiteral(" version=\"\"") << QString() << true;
    QTest::newRow("version 1.1") << QStringLiteral(" version=\"1.1\"") << QString() << false;
    QTest::newRow("version 1.0") << QStringLiteral(" version=\"1.0\"") << QString() << false;
    QTest::newRow("no version, own element wins") << QString() << QStringLiteral("<z_axis_8bit>false</z_axis_8bit>")
                                                  << false;
}

void TestDataModelReader::documentWithoutVersionIsUpgraded()
{
    QFETCH(QString, attributes);
    QFETCH(QString, content);
    QFETCH(bool, zAxis8Bit);
    const QString file = path(QStringLiteral("v.lmp"));
    writeZip(file, {{QStringLiteral("datafiles/"), {}}, {QStringLiteral("project.lmxml"), document(attributes, content)}});
    DataModelReader reader;
    std::unique_ptr<Project> project(reader.readFromFile(file));
    QCOMPARE(project->zAxis8Bit()->value(), zAxis8Bit);

    QDomDocument dom;
    QVERIFY(dom.setContent(document(attributes, content)));
    reader.upgradeDom(dom);
    QCOMPARE(dom.documentElement().elementsByTagName(QStringLiteral("z_axis_8bit")).size(),
             (attributes.isEmpty() || attributes.contains(QLatin1String("\"\""))) + (content.isEmpty() ? 0 : 1));
}

void TestDataModelReader::fileNameIsTheCanonicalPath()
{
    Project project;
    const QString real = path(QStringLiteral("real.lmp"));
    project.filename()->setValueWithoutUndoAndAnnounceChange(GFileName(real));
    DataModelWriter(&project).writeToFile();
    const QString link = path(QStringLiteral("link.lmp"));
    QVERIFY(QFile::link(real, link));
    DataModelReader reader;
    std::unique_ptr<Project> loaded(reader.readFromFile(link));
    QCOMPARE(QString(loaded->filename()->value()), QFileInfo(real).canonicalFilePath());
}

void TestDataModelReader::messages_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("zipped");
    QTest::addColumn<QString>("message");
    const QByteArray valid = document(QString(), QString());
    QTest::newRow("old file missing") << QStringLiteral("none.lmw") << QByteArray() << false
                                      << QStringLiteral("Failed to open file '%1'");
    QTest::newRow("old file not XML") << QStringLiteral("bad.lmw") << QByteArray("<lumaretto_project>\n<open>") << false
                                      << QStringLiteral("XML parser error: *(line 2)");
    QTest::newRow("bundle XML not well-formed") << QStringLiteral("bad.lmp") << QByteArray("<a><b></a>") << true
                                                << QStringLiteral("XML parser error: *(line 1)");
    QTest::newRow("old file not UTF-8") << QStringLiteral("latin1.lmw")
                                        << QByteArray("<lumaretto_project><bodies/>\xe9</lumaretto_project>") << false
                                        << QStringLiteral("'%1' is not a UTF-8 text file");
    QTest::newRow("nested too deeply") << QStringLiteral("deep.lmw")
                                       << QByteArray("<lumaretto_project>") + QByteArray("<a>").repeated(300)
                                              + QByteArray("</a>").repeated(300) + QByteArray("</lumaretto_project>")
                                       << false << QStringLiteral("The XML document is nested too deeply");
    QTest::newRow("other root in old file") << QStringLiteral("other.lmw") << QByteArray("<project/>") << false
                                            << QStringLiteral("'%1' is not a Lumaretto project file");
    QTest::newRow("other root in bundle") << QStringLiteral("other.lmp") << QByteArray("<tiled_map/>") << true
                                          << QStringLiteral("'%1' is not a Lumaretto project file");
    QTest::newRow("upper-case old suffix") << QStringLiteral("OLD.LMW") << valid << false
                                           << QStringLiteral("File type of '%1' not supported");
    QTest::newRow("other suffix") << QStringLiteral("x.zip") << valid << true
                                  << QStringLiteral("File type of '%1' not supported");
    QTest::newRow("archive missing") << QStringLiteral("none.lmp") << QByteArray() << false
                                     << QStringLiteral("Failed to load '%1'");
    QTest::newRow("not an archive") << QStringLiteral("plain.lmp") << valid << false
                                    << QStringLiteral("Failed to load '%1'");
    QTest::newRow("XML entry missing") << QStringLiteral("empty.lmp") << QByteArray() << true
                                       << QStringLiteral("Project file 'project.lmxml' not found in '%1'");
    QTest::newRow("unknown list item")
        << QStringLiteral("item.lmp") << document(QString(), QStringLiteral("<bodies><thing/></bodies>")) << true
        << QStringLiteral("Failed to read list 'body' from XML!\n(Unknown list element 'thing')");
    QTest::newRow("preset collection")
        << QStringLiteral("presets.lmp")
        << document(QString(), QStringLiteral("<preset_collections><effect_list/></preset_collections>")) << true
        << QStringLiteral("*Preset collections not supported (effect_list)*");
    QTest::newRow("data file missing")
        << QStringLiteral("nodata.lmp")
        << document(QString(), QStringLiteral("<bodies>%1</bodies>")
                                   .arg(QString::fromUtf8(bodyWithMap(QStringLiteral("a.png"), QStringLiteral("000007")))))
        << true << QStringLiteral("Failed to read list 'body' from XML!\n(Data file '000007' not found in bundle*");
    QTest::newRow("data file missing in old file")
        << QStringLiteral("nodata.lmw")
        << document(QString(), QStringLiteral("<bodies>%1</bodies>")
                                   .arg(QString::fromUtf8(bodyWithMap(QStringLiteral("a.png"), QStringLiteral("000007")))))
        << false << QStringLiteral("Failed to read list 'body' from XML!\n(Data file '000007' not found in bundle*");
}

void TestDataModelReader::messages()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, xml);
    QFETCH(bool, zipped);
    QFETCH(QString, message);
    const QString file = path(fileName);
    if (zipped)
        writeZip(file, xml.isEmpty() ? QList<QPair<QString, QByteArray>>{{QStringLiteral("datafiles/"), {}}}
                                     : QList<QPair<QString, QByteArray>>{{QStringLiteral("project.lmxml"), xml}});
    else if (!xml.isEmpty())
        testsupport::writeFile(file, xml);
    DataModelReader reader;
    Project* project = nullptr;
    const QString text = testsupport::errorText([&] { project = reader.readFromFile(file); });
    QVERIFY(!project);
    const QString expected = message.contains(QLatin1String("%1")) ? message.arg(file) : message;
    if (expected.contains(QLatin1Char('*'))) {
        QStringList parts = expected.split(QLatin1Char('*'));
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))),
                                         QRegularExpression::DotMatchesEverythingOption);
        QVERIFY2(pattern.match(text).hasMatch(), qPrintable(text));
    } else {
        QCOMPARE(text, expected);
    }
}

void TestDataModelReader::unusableIdsFromADocument()
{
    const QString file = path(QStringLiteral("ids.lmp"));
    const QByteArray blob = qCompress(kMap.toByteArray());
    const QString bodies = QString::fromUtf8(bodyWithMap(QStringLiteral("a.png"), QStringLiteral("x y"))
                                             + bodyWithMap(QStringLiteral("b.png"), QStringLiteral("000002"))
                                             + bodyWithMap(QStringLiteral("c.png"), QStringLiteral("000002")));
    writeZip(file, {{QStringLiteral("datafiles/"), {}},
                    {QStringLiteral("project.lmxml"),
                     document(QStringLiteral(" version=\"1.1\""), QStringLiteral("<bodies>%1</bodies>").arg(bodies))},
                    {QStringLiteral("datafiles/x y"), blob},
                    {QStringLiteral("datafiles/000002"), blob}});
    DataModelReader reader;
    std::unique_ptr<Project> project(reader.readFromFile(file));
    QCOMPARE(project->bodies()->count(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(project->bodies()->at(i)->paintedNormalMap()->image(), kMap);
    // Not an id this program writes: dropped at once, numbered at the save.
    QVERIFY(project->bodies()->at(0)->paintedNormalMap()->uniqueId().isEmpty());

    DataModelWriter(project.get()).writeToFile();
    QCOMPARE(project->bodies()->at(0)->paintedNormalMap()->uniqueId(), QStringLiteral("000003"));
    QCOMPARE(project->bodies()->at(1)->paintedNormalMap()->uniqueId(), QStringLiteral("000002"));
    QCOMPARE(project->bodies()->at(2)->paintedNormalMap()->uniqueId(), QStringLiteral("000004"));
    DataModelReader again;
    std::unique_ptr<Project> reloaded(again.readFromFile(file));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(reloaded->bodies()->at(i)->paintedNormalMap()->image(), kMap);
}

void TestDataModelReader::animationValuesAreKeptRenderable()
{
    const QString file = path(QStringLiteral("anim.lmp"));
    writeZip(file, {{QStringLiteral("project.lmxml"),
                     document(QStringLiteral(" version=\"1.1\""),
                              QStringLiteral("<animation_export><speed>0</speed><num_frames>-3</num_frames>"
                                             "<num_colors>70000</num_colors></animation_export>"))}});
    DataModelReader reader;
    std::unique_ptr<Project> project(reader.readFromFile(file));
    QCOMPARE(project->animationExport()->speed()->value(), 1);
    QCOMPARE(project->animationExport()->numFrames()->value(), 4);
    QCOMPARE(project->animationExport()->numColors()->value(), 256);
    QCOMPARE(project->undoStack()->count(), 0);
}

void TestDataModelReader::listItems()
{
    Project project;
    DataModelReader reader;
    // Outside a read there is no project to build into; only the errors are checked here.
    QCOMPARE(testsupport::errorText([&] { delete reader.createProperty(QStringLiteral("layer"), project.bodies()); }),
             QStringLiteral("Unknown list element 'layer'"));
    QCOMPARE(testsupport::errorText([&] { delete reader.createProperty(QStringLiteral("x_list"), project.bodies()); }),
             QStringLiteral("Unknown list element 'x_list'"));
    QCOMPARE(testsupport::errorText([&] { delete reader.createProperty(QStringLiteral("preset"), project.bodies()); }),
             QStringLiteral("Unknown list element 'preset'"));
}

LUMARETTO_TEST_CORE_MAIN(TestDataModelReader)
#include "tst_datamodelreader.moc"
