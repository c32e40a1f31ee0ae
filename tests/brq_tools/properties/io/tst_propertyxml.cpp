/*
 * Checks how a tree of properties is stored as XML and read back, and what both directions do at
 * their limits. A document goes through PropertyXMLWriter to text, while its byte arrays go to a
 * serializer as separate compressed blobs keyed by id; a DOM source and a read visitor then turn
 * the text into values again, with a factory handing out those blobs. The blobs caught during
 * writing must therefore be passed on to the read that belongs to it. Tests look at the parsed
 * DOM, at the values of a second document or at the exact error text. Where a slot has a partner
 * ending in _data, that partner fills the rows and QtTest runs the slot once per row.
 */
#include "propertytestdocument.h"

#include "properties/io/propertyfilereadvisitor.h"
#include "properties/io/propertyfilesinkxmldom.h"
#include "properties/io/propertyfilesourcexmldom.h"
#include "properties/io/propertyxmlwriter.h"
#include "properties/io/stringpool.h"

#include "testmain.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QtEndian>

using namespace testdoc;

namespace {

// Writing and reading must use the same base, because file names are stored relative to it:
// /projects/demo/a/b.png becomes a/b.png and is made absolute again on reading.
const QString kBase = QStringLiteral("/projects/demo");

// The result is only half of the output: byte array payloads end up in the serializer, so a caller
// that reads the text back has to pass serializer->blobs to readXml.
QString writeXml(Property* root, Serializer* serializer, const QString& base = kBase)
{
    PropertyXMLWriter writer(base, serializer);
    // Indenting by four puts line breaks and blanks between the elements, so reading this text
    // also shows that such layout is not taken for content.
    return writer.writeToXML(root, QStringLiteral("doc")).toString(4);
}

// Gives a null element when nothing matches. Text and attributes of a null element are empty, so
// chained lookups end in a failed comparison and not in a crash.
QDomElement child(const QDomElement& parent, const QString& name)
{
    return parent.firstChildElement(name);
}

// Reads the XML text into the document with a factory serving the blobs.
void readXml(const QString& xml, Document* doc, const QHash<QString, QByteArray>& blobs = {},
             const QString& base = kBase)
{
    QDomDocument dom;
    // A failed check here returns from this helper only; by default the calling test goes on with
    // the document as it was.
    QVERIFY(dom.setContent(xml));
    Factory factory(doc);
    // Payloads are fetched by id through the factory during the read, so the blobs have to be in
    // place before readFrom runs.
    factory.blobs = blobs;
    PropertyFileSourceXmlDom source(dom.documentElement());
    PropertyFileReadVisitor reader(doc, &factory);
    reader.readFrom(source, doc, base);
}

// Reads into a throwaway document and returns the message of the Error. The fixed text for a read
// that succeeds makes a missing error show up in the comparison; exceptions of other types pass
// through.
QString readError(const QString& xml, const QHash<QString, QByteArray>& blobs = {})
{
    Document doc;
    try {
        readXml(xml, &doc, blobs);
    } catch (const Error& e) {
        return e.toString();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// All tests run under the German default locale set in initTestCase, which has a decimal comma:
// formatting through that locale would give 0,5 where doubleText expects 0.5. A new slot needs its
// declaration here to be found by QtTest, and a table slot must be named after its test plus
// _data.
class TestPropertyXml : public QObject
{
    Q_OBJECT

private slots:
    // Numbers must not follow the user's locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // The default locale belongs to the whole process, so it is set to the neutral C locale once
    // the last test has run.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void writesEachKindAsTheFormatSays();
    void doubleText_data();
    void doubleText();
    void fileNameText_data();
    void fileNameText();
    void emptyContainersGiveEmptyElements();
    void referencesWriteSharedByNameInlineByValue();
    void byteArrayIdsAndPayloads();
    void largePayloadsRoundTrip();
    void serializerErrorPropagates();
    void roundTripEveryKind();
    void textsXmlCannotCarryKeepTheFileReadable();
    void blankTextsSurviveReading_data();
    void blankTextsSurviveReading();
    void readerLeafRules_data();
    void readerLeafRules();
    void readerErrors_data();
    void readerErrors();
    void structureMatchesByFirstElementName();
    void rootElementIsTheCallersBusiness();
    void listSkipsRefusedTags();
    void byteArrayReading();
    void damagedPayloadNamesTheDataFile_data();
    void damagedPayloadNamesTheDataFile();
    void firstDamagedPayloadInOrderStopsTheLoad();
    void stringPoolSharesEqualStrings();
    void sourceWalksElementsOnly();
    void parseDocumentLimits_data();
    void parseDocumentLimits();
};

// Pins the stored format kind by kind, so a change in tag names, attributes or number texts shows
// up here even if the reader was changed to match.
void TestPropertyXml::writesEachKindAsTheFormatSays()
{
    Document doc;
    doc.fill(kBase);
    Serializer serializer;
    QDomDocument dom;
    // The checks run on reparsed text and not on the writer's own DOM, so the escaping of
    // characters such as < and & is covered too.
    QVERIFY(dom.setContent(writeXml(&doc, &serializer)));
    const QDomElement root = dom.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("doc"));

    // Children in the structure's order, the preset list first.
    QStringList names;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    QCOMPARE(names, (QStringList{"preset_collections", "b", "s", "i", "u", "ull", "d", "p", "size", "v", "c", "e",
                                 "f", "circle", "poly", "rect", "bytes", "more_bytes", "ref_inline", "ref_shared",
                                 "strings", "ints", "items", "group"}));

    QCOMPARE(child(root, "b").text(), QStringLiteral("true"));
    QCOMPARE(child(root, "s").text(), QStringLiteral("  spaced <&> \"text\" äß  "));
    QCOMPARE(child(root, "i").text(), QStringLiteral("-42"));
    // The largest 32-bit and 64-bit unsigned values. Passing through a signed type or a double on
    // the way would change them.
    QCOMPARE(child(root, "u").text(), QStringLiteral("4294967295"));
    QCOMPARE(child(root, "ull").text(), QStringLiteral("18446744073709551615"));
    QCOMPARE(child(root, "d").text(), QStringLiteral("0.333333"));
    QCOMPARE(child(root, "p").attribute("x"), QStringLiteral("1.5"));
    QCOMPARE(child(root, "p").attribute("y"), QStringLiteral("-2"));
    // Points, like sizes, circles and rectangles, keep their numbers in attributes, so the element
    // stays without content.
    QVERIFY(!child(root, "p").hasChildNodes());
    QCOMPARE(child(root, "size").attribute("w"), QStringLiteral("640"));
    QCOMPARE(child(root, "size").attribute("h"), QStringLiteral("0.25"));
    QCOMPARE(child(root, "v").attribute("x"), QStringLiteral("0.5"));
    QCOMPARE(child(root, "v").attribute("z"), QStringLiteral("3"));
    QCOMPARE(child(root, "c").text(), QStringLiteral("#12abef"));
    QCOMPARE(child(root, "e").text(), QStringLiteral("hard"));
    QCOMPARE(child(root, "f").text(), QStringLiteral("sprites/hero.png"));
    QCOMPARE(child(root, "circle").attribute("radius"), QStringLiteral("2.5"));
    QCOMPARE(child(root, "circle").attribute("x"), QStringLiteral("3"));
    QCOMPARE(child(root, "rect").attribute("width"), QStringLiteral("30"));
    QCOMPARE(child(root, "rect").attribute("height"), QStringLiteral("40"));

    const QDomElement poly = child(root, "poly");
    // A polygon has one child element per corner, in the order of the corners; the last one is
    // checked below.
    QCOMPARE(poly.elementsByTagName("point").count(), 3);
    QCOMPARE(poly.lastChildElement().attribute("y"), QStringLiteral("7.5"));

    QCOMPARE(child(root, "bytes").attribute("datafile"), QStringLiteral("000000"));
    QVERIFY(!child(root, "bytes").hasChildNodes());
    // The serializer notes ids in the order in which payloads arrive, which is the order of the
    // elements: bytes before more_bytes.
    QCOMPARE(serializer.order, (QList<QString>{"000000", "000001"}));
    QCOMPARE(qUncompress(serializer.blobs.value("000000")), doc.get<PropertyByteArray>("bytes")->value());
    // Blobs have the qCompress layout, a four-byte big-endian length followed by a zlib stream.
    // Three zero bytes as the value show that it is handled by length and not as a terminated
    // string.
    QCOMPARE(serializer.blobs.value("000001"), qCompress(QByteArray(3, '\0')));

    const QDomElement strings = child(root, "strings");
    QCOMPARE(strings.childNodes().count(), 3);
    // The blanks around the word belong to the value, so the writer may not trim list entries.
    QCOMPARE(strings.lastChildElement("string").text(), QStringLiteral(" two "));
    QCOMPARE(child(root, "ints").lastChildElement("int").text(), QStringLiteral("2147483647"));

    // A sorted list writes its items in sort order, each under the list's tag.
    const QDomElement items = child(root, "items");
    QStringList itemNames;
    for (QDomElement e = items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        QCOMPARE(e.tagName(), QStringLiteral("item"));
        itemNames << child(e, "name").text();
    }
    QCOMPARE(itemNames, (QStringList{"alpha", "bravo", "charlie", "delta"}));
    QCOMPARE(child(child(items.firstChildElement(), "tags"), "tag").text(), QStringLiteral("shared tag"));

    // The project's collections are named after their preset type.
    const QDomElement collection = child(root, "preset_collections").firstChildElement();
    // The tag is the preset type plus a suffix: type light gives light_list, and the presets
    // inside are preset elements.
    QCOMPARE(collection.tagName(), QStringLiteral("light_list"));
    QCOMPARE(child(child(collection, "preset"), "name").text(), QStringLiteral("Warm"));

    QCOMPARE(child(child(child(root, "group"), "inner"), "depth").text(), QStringLiteral("3"));
}

// The expected texts have at most six significant digits and switch to an exponent when the number
// is too large or too small for that: 1234567 becomes 1.23457e+06, and 0.1 + 0.2, which is not
// exactly 0.3 in binary, becomes 0.3.
void TestPropertyXml::doubleText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("hundred") << 100.0 << "100";
    QTest::newRow("third") << 1.0 / 3.0 << "0.333333";
    QTest::newRow("sum is shortened") << 0.1 + 0.2 << "0.3";
    QTest::newRow("large uses exponent") << 1234567.0 << "1.23457e+06";
    QTest::newRow("small uses exponent") << 0.00001 << "1e-05";
    QTest::newRow("negative") << -2.25 << "-2.25";
}

void TestPropertyXml::doubleText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    Document doc;
    doc.get<PropertyDouble>("d")->setValueWithoutUndoAndAnnounceChange(value);
    Serializer serializer;
    const QString xml = writeXml(&doc, &serializer);
    QDomDocument dom;
    QVERIFY(dom.setContent(xml));
    QCOMPARE(child(dom.documentElement(), "d").text(), text);

    // Reading gives back the shortened value, not the original.
    Document back;
    readXml(xml, &back, serializer.blobs);
    QCOMPARE(back.get<PropertyDouble>("d")->value(), text.toDouble());
}

// The text column is what the file holds, readBack is the absolute name that reading makes of it
// with the same base.
void TestPropertyXml::fileNameText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("inside") << kBase + "/a/b.png" << "a/b.png" << kBase + "/a/b.png";
    // The base directory gets a text of its own, which keeps it apart from an empty file name; as
    // an empty text, it would come back as no name at all.
    QTest::newRow("base itself") << kBase << "./" << kBase;
    QTest::newRow("empty") << QString() << QString() << QString();
    // A file outside the base is still stored relative: one step up from /projects/demo to
    // /projects, then down into other.
    QTest::newRow("outside") << "/projects/other/x.png" << "../other/x.png" << "/projects/other/x.png";
}

void TestPropertyXml::fileNameText()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(QString, readBack);
    Document doc;
    doc.get<PropertyFilename>("f")->setValueWithoutUndoAndAnnounceChange(GFileName(path));
    Serializer serializer;
    const QString xml = writeXml(&doc, &serializer);
    QDomDocument dom;
    QVERIFY(dom.setContent(xml));
    QCOMPARE(child(dom.documentElement(), "f").text(), text);

    Document back;
    // Starts from a different name so that the empty row proves something: an empty element has to
    // clear the old value, not leave it standing.
    back.get<PropertyFilename>("f")->setValueWithoutUndoAndAnnounceChange(GFileName("/not/this"));
    readXml(xml, &back, serializer.blobs);
    QCOMPARE(QString(back.get<PropertyFilename>("f")->value()), readBack);
}

// Uses a document that was never filled. Empty values still get their element, which matters
// because a child without an element keeps its old value on reading.
void TestPropertyXml::emptyContainersGiveEmptyElements()
{
    Document doc;
    Serializer serializer;
    QDomDocument dom;
    QVERIFY(dom.setContent(writeXml(&doc, &serializer)));
    const QDomElement root = dom.documentElement();
    for (const char* name : {"items", "strings", "ints", "poly", "s"}) {
        const QDomElement e = child(root, name);
        // A null element has no children either, so its presence has to be checked before its
        // emptiness.
        QVERIFY2(!e.isNull(), name);
        QVERIFY2(!e.hasChildNodes(), name);
    }
    QVERIFY(!child(child(root, "group"), "empty").hasChildNodes());
    // A colour with alpha is stored without it; the default colour writes as black.
    doc.get<PropertyColor>("c")->setValueWithoutUndoAndAnnounceChange(QColor(255, 0, 0, 128));
    QVERIFY(dom.setContent(writeXml(&doc, &serializer)));
    QCOMPARE(child(dom.documentElement(), "c").text(), QStringLiteral("#ff0000"));
    // The alpha of 128 is gone from the text #ff0000, so the colour returns fully opaque with
    // alpha 255.
    Document back;
    readXml(dom.toString(), &back, serializer.blobs);
    QCOMPARE(back.get<PropertyColor>("c")->value(), QColor(255, 0, 0));
    QCOMPARE(back.get<PropertyColor>("c")->value().alpha(), 255);
}

// The two forms of a reference: a shared preset is stored as type and name and looked up again on
// reading, an inline one carries its own values as child elements.
void TestPropertyXml::referencesWriteSharedByNameInlineByValue()
{
    Document doc;
    doc.fill(kBase);
    Serializer serializer;
    QDomDocument dom;
    QVERIFY(dom.setContent(writeXml(&doc, &serializer)));
    const QDomElement shared = child(dom.documentElement(), "ref_shared");
    QCOMPARE(shared.attribute("type"), QStringLiteral("light"));
    QCOMPARE(shared.attribute("name"), QStringLiteral("Warm"));
    // Exactly type and name: any further attribute or child would store values that belong to the
    // shared preset in a second place.
    QCOMPARE(shared.attributes().count(), 2);
    QVERIFY(!shared.hasChildNodes());

    const QDomElement inlined = child(dom.documentElement(), "ref_inline");
    QCOMPARE(inlined.attribute("type"), QStringLiteral("light"));
    QVERIFY(!inlined.hasAttribute("name"));
    QCOMPARE(child(inlined, "brightness").text(), QStringLiteral("80"));
    QCOMPARE(child(inlined, "tint").text(), QStringLiteral("#00ff00"));
    // The name is missing as an attribute and as a child, since an inline preset is not looked up
    // by name.
    QVERIFY(child(inlined, "name").isNull());
}

// One property has a value but no id, the other an id but no value, so the handling of ids is
// checked separately from that of payloads.
void TestPropertyXml::byteArrayIdsAndPayloads()
{
    Document doc;
    auto* bytes = doc.get<PropertyByteArray>("bytes");
    bytes->setValueWithoutUndoAndAnnounceChange(QByteArray("payload"));
    doc.get<PropertyByteArray>("more_bytes")->setUniqueId("kept");

    Serializer first;
    Serializer second;
    writeXml(&doc, &first);
    writeXml(&doc, &second);
    // Without an id every write makes up a new one and does not keep it.
    const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    QCOMPARE(first.order.size(), 2);
    QVERIFY(uuid.match(first.order.at(0)).hasMatch());
    QVERIFY(first.order.at(0) != second.order.at(0));
    // Writing must not change the document: the made-up id goes into the file and the serializer,
    // while the property stays without one.
    QVERIFY(bytes->uniqueId().isEmpty());
    QCOMPARE(first.order.at(1), QStringLiteral("kept"));
    QCOMPARE(second.order.at(1), QStringLiteral("kept"));
    QCOMPARE(qUncompress(first.blobs.value(first.order.at(0))), QByteArray("payload"));
    // An empty value is stored as the bare header of qCompress.
    QCOMPARE(first.blobs.value("kept"), qCompress(QByteArray()));
}

void TestPropertyXml::largePayloadsRoundTrip()
{
    // Maps larger than a deflate band are compressed in bands; every zlib
    // reader (qUncompress, the project reader) takes the one stream.
    Document doc;
    // The extra 17 bytes leave an uneven rest at the end, so a mistake in handling the last piece
    // would show. Uninitialized memory is fine because the loop below sets every byte.
    QByteArray map(5 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The first term changes only about every 585 bytes (4096 / 7), which compresses well; every
    // 13th byte is mixed with its position. The map is thus neither uniform nor random, and
    // misplaced pieces would not go unnoticed.
    for (qsizetype i = 0; i < map.size(); ++i)
        map[i] = char((i * 7 / 4096) ^ (i % 13 == 0 ? i >> 3 : 0));
    doc.get<PropertyByteArray>("bytes")->setValueWithoutUndoAndAnnounceChange(map);
    doc.get<PropertyByteArray>("more_bytes")->setValueWithoutUndoAndAnnounceChange(QByteArray(2 << 20, 'q'));
    Serializer serializer;
    const QString xml = writeXml(&doc, &serializer);
    QCOMPARE(serializer.order.size(), 2);
    QCOMPARE(qUncompress(serializer.blobs.value(serializer.order.at(0))), map);
    // 2 MiB of one letter has to shrink below 64 KiB, which shows that the payload really is
    // compressed and not just stored.
    QVERIFY(serializer.blobs.value(serializer.order.at(1)).size() < 64 * 1024);

    Document back;
    readXml(xml, &back, serializer.blobs);
    QCOMPARE(back.get<PropertyByteArray>("bytes")->value(), map);
    QCOMPARE(back.get<PropertyByteArray>("more_bytes")->value(), QByteArray(2 << 20, 'q'));
}

// Two properties with the same id make the serializer refuse the second payload. That error has to
// leave writeToXML, because carrying on would give a file in which two elements name one blob.
void TestPropertyXml::serializerErrorPropagates()
{
    Document doc;
    doc.get<PropertyByteArray>("bytes")->setUniqueId("same");
    doc.get<PropertyByteArray>("more_bytes")->setUniqueId("same");
    Serializer serializer;
    PropertyXMLWriter writer(kBase, &serializer);
    QVERIFY_THROWS_EXCEPTION(ErrorAlreadyExists, writer.writeToXML(&doc, "doc"));
    // The writer is usable again afterwards.
    doc.get<PropertyByteArray>("more_bytes")->setUniqueId("other");
    // The second attempt has its own writer and its own serializer, which knows no ids yet. It
    // succeeds with the same document, so the failed write left nothing in the tree that gets in
    // the way.
    Serializer again;
    PropertyXMLWriter second(kBase, &again);
    QVERIFY(!second.writeToXML(&doc, "doc").documentElement().isNull());
    QCOMPARE(again.order.size(), 2);
}

void TestPropertyXml::roundTripEveryKind()
{
    Document doc;
    doc.fill(kBase);
    Serializer serializer;
    const QString xml = writeXml(&doc, &serializer);

    Document back;
    readXml(xml, &back, serializer.blobs);

    // Written again, the read document gives the same text.
    Serializer again;
    // Equal text also needs the byte array ids to survive the read: a property without an id would
    // be written under a new uuid.
    QCOMPARE(writeXml(&back, &again), xml);
    QCOMPARE(again.blobs, serializer.blobs);

    // Comparing texts alone would miss a value that is written wrongly in the same way twice, so
    // the values are compared directly as well.
    QCOMPARE(back.get<PropertyString>("s")->value(), doc.get<PropertyString>("s")->value());
    QCOMPARE(back.get<PropertyUnsignedLongLong>("ull")->value(), std::numeric_limits<unsigned long long>::max());
    QCOMPARE(back.get<PropertyVector3D>("v")->value(), QVector3D(0.5f, -1, 3));
    QCOMPARE(back.get<PropertyEnum>("e")->value(), doc.get<PropertyEnum>("e")->value());
    QCOMPARE(back.get<PropertyCircle>("circle")->value(), GCircle(QPointF(3, 4), 2.5));
    QCOMPARE(back.get<PropertyPolygon>("poly")->value(), doc.get<PropertyPolygon>("poly")->value());
    QCOMPARE(back.get<PropertyStringList>("strings")->value(), doc.get<PropertyStringList>("strings")->value());
    QCOMPARE(back.get<PropertyIntList>("ints")->value(), doc.get<PropertyIntList>("ints")->value());
    QCOMPARE(back.get<PropertyByteArray>("bytes")->value(), doc.get<PropertyByteArray>("bytes")->value());
    QCOMPARE(back.get<PropertyByteArray>("bytes")->uniqueId(), QStringLiteral("000000"));
    QCOMPARE(back.get<PropertyByteArray>("more_bytes")->value(), QByteArray(3, '\0'));

    // The shared reference points into the read collection; the inline one has its own preset.
    const auto shared = back.get<PropertyReference>("ref_shared")->value();
    // Compares pointers, not contents: the reference must lead to the very preset in the
    // collection, or later edits of that preset would not reach it.
    QCOMPARE(shared, back.lights()->preset("Warm"));
    QCOMPARE(shared->data()->property<PropertyInt>("brightness")->value(), 60);
    const auto inlined = back.get<PropertyReference>("ref_inline")->value();
    QVERIFY(!inlined->isSharedGroup());
    QCOMPARE(inlined->data()->property<PropertyColor>("tint")->value(), QColor(Qt::green));

    QCOMPARE(back.items()->count(), 4);
    QCOMPARE(back.items()->at(0)->name()->value(), QStringLiteral("alpha"));
    QCOMPARE(back.items()->at(3)->weight()->value(), 5);
    // Items created during the read must have the list as their parent, not merely be held by it.
    QCOMPARE(back.items()->at(3)->parent(), back.items());
    // Reading pushes nothing onto the undo stack.
    QCOMPARE(back.undoStack()->count(), 0);
}

void TestPropertyXml::textsXmlCannotCarryKeepTheFileReadable()
{
    // Control characters and non-characters, as a pasted name or a file name
    // may hold them; carriage returns are kept.
    const QString bad = QStringLiteral("a\r\nb") + QChar(0x01) + QChar(0x1f) + QChar(0xfffe) + QChar(0xd800) + "c";
    // Each of the four unusable characters, two control characters, one non-character and one lone
    // surrogate, turns into a single U+FFFD, so the length stays the same. CR LF stays too, which
    // needs care in writing because XML parsers turn a plain CR LF into LF.
    const QString safe = QStringLiteral("a\r\nb") + QString(4, QChar(0xfffd)) + "c";
    Document doc;
    doc.fill(kBase);
    doc.get<PropertyString>("s")->setValueWithoutUndoAndAnnounceChange(bad);
    doc.get<PropertyStringList>("strings")->setValueWithoutUndoAndAnnounceChange({bad});
    // The preset's name is stored twice, in its collection and in the reference. Both places need
    // the same replacement, or the lookup by name would fail on reading.
    doc.lights()->preset("Warm")->name()->setValueWithoutUndoAndAnnounceChange(bad);
    Serializer serializer;
    const QString xml = writeXml(&doc, &serializer);

    QDomDocument dom;
    // Parses UTF-8 bytes here, while readXml below parses a QString, so both ways into the parser
    // are covered.
    QVERIFY(dom.setContent(xml.toUtf8()));
    QCOMPARE(child(dom.documentElement(), "ref_shared").attribute("name"), safe);
    Document back;
    readXml(xml, &back, serializer.blobs);
    QCOMPARE(back.get<PropertyString>("s")->value(), safe);
    QCOMPARE(back.get<PropertyStringList>("strings")->value(), QList<QString>{safe});
    // The shared reference still finds its preset under the written name.
    QCOMPARE(back.get<PropertyReference>("ref_shared")->value()->name()->value(), safe);
}

void TestPropertyXml::blankTextsSurviveReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("spaces") << "   ";
    QTest::newRow("one space") << " ";
    QTest::newRow("tab and line feed") << " \t\n ";
}

void TestPropertyXml::blankTextsSurviveReading()
{
    QFETCH(QString, text);
    Document doc;
    doc.get<PropertyString>("s")->setValueWithoutUndoAndAnnounceChange(text);
    // The blank entry stands next to a normal one, so a lost entry and an entry turned empty would
    // both show in the comparison.
    doc.get<PropertyStringList>("strings")->setValueWithoutUndoAndAnnounceChange({"x", text});
    Serializer serializer;
    const QString xml = writeXml(&doc, &serializer);

    // Parsed as the document readers parse it: blank-only texts are dropped
    // by the DOM unless written so that they are kept.
    Document back;
    readXml(xml, &back, serializer.blobs);
    QCOMPARE(back.get<PropertyString>("s")->value(), text);
    QCOMPARE(back.get<PropertyStringList>("strings")->value(), (QList<QString>{"x", text}));
}

// Each row gives a fragment that is put inside a doc element, the property to look at, and its
// expected value in the type that readerLeafRules puts into the QVariant.
void TestPropertyXml::readerLeafRules_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("bool trimmed true") << "<b> true\n</b>" << "b" << QVariant(true);
    // Only the exact word true, after trimming, counts as true. Anything else gives false without
    // an error, unlike numbers, where a bad text stops the load.
    QTest::newRow("bool True is false") << "<b>True</b>" << "b" << QVariant(false);
    QTest::newRow("bool 1 is false") << "<b>1</b>" << "b" << QVariant(false);
    QTest::newRow("int trimmed") << "<i> 42 </i>" << "i" << QVariant(42);
    // Written as a subtraction because 2147483648 does not fit an int, so the negated literal
    // would have a wider type.
    QTest::newRow("int minimum") << "<i>-2147483648</i>" << "i" << QVariant(-2147483647 - 1);
    QTest::newRow("string untrimmed") << "<s> a </s>" << "s" << QVariant(" a ");
    QTest::newRow("unsigned max") << "<u>4294967295</u>" << "u" << QVariant(4294967295u);
    QTest::newRow("double exponent") << "<d>2.5E3</d>" << "d" << QVariant(2500.0);
    // In attributes a missing or unreadable number counts as 0 and the rest is still used. Numbers
    // in element text are stricter, see the rows of readerErrors_data.
    QTest::newRow("point missing y") << "<p x='2'/>" << "p" << QVariant(QPointF(2, 0));
    QTest::newRow("point bad x") << "<p x='a,b' y='1'/>" << "p" << QVariant(QPointF(0, 1));
    QTest::newRow("size") << "<size w='3' h='4'/>" << "size" << QVariant(QSizeF(3, 4));
    QTest::newRow("rect missing height") << "<rect x='1' y='2' width='3'/>" << "rect" << QVariant(QRectF(1, 2, 3, 0));
    QTest::newRow("colour name") << "<c>red</c>" << "c" << QVariant(QColor(Qt::red));
    // The reader takes the form #AARRGGBB and keeps the alpha, here 0x80 or 128, although the
    // writer never produces it.
    QTest::newRow("colour with alpha") << "<c>#80ff0000</c>" << "c" << QVariant(QColor(255, 0, 0, 128));
    QTest::newRow("colour unknown") << "<c>nonsense</c>" << "c" << QVariant(QColor());
    // Elements with a foreign tag are passed over, but an empty string element is a real entry: a,
    // then an empty text.
    QTest::newRow("strings skip others") << "<strings><string>a</string><x>b</x><string/></strings>" << "strings"
                                         << QVariant(QStringList{"a", ""});
    QTest::newRow("ints skip others") << "<ints><int> 3 </int><i>9</i><int>4</int></ints>" << "ints"
                                      << QVariant::fromValue(QList<int>{3, 4});
    QTest::newRow("polygon skips others") << "<poly><point x='1' y='2'/><q x='9'/><point y='3'/></poly>" << "poly"
                                          << QVariant::fromValue(QList<QPointF>{{1, 2}, {0, 3}});
    // Resolved against /projects/demo and cleaned: the two dots lead to /projects, the single dot
    // drops out. An absolute name is taken as it is.
    QTest::newRow("relative file name") << "<f>../x/./y.png</f>" << "f" << QVariant(QString("/projects/x/y.png"));
    QTest::newRow("absolute file name") << "<f>/abs/z.png</f>" << "f" << QVariant(QString("/abs/z.png"));
}

void TestPropertyXml::readerLeafRules()
{
    QFETCH(QString, xml);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    Document doc;
    readXml("<doc>" + xml + "</doc>", &doc);
    Property* p = doc.property(name);
    QVariant actual;
    // Finds the kind by trying the casts in turn and stores the value in the type used by the
    // table. A kind without a branch leaves the variant invalid and the row fails, so a row for a
    // new kind needs a branch here.
    if (auto* b = dynamic_cast<PropertyBool*>(p))
        actual = b->value();
    else if (auto* i = dynamic_cast<PropertyInt*>(p))
        actual = i->value();
    else if (auto* s = dynamic_cast<PropertyString*>(p))
        actual = s->value();
    else if (auto* u = dynamic_cast<PropertyUnsignedInt*>(p))
        actual = u->value();
    else if (auto* d = dynamic_cast<PropertyDouble*>(p))
        actual = d->value();
    else if (auto* pt = dynamic_cast<PropertyPointF*>(p))
        actual = pt->value();
    else if (auto* sz = dynamic_cast<PropertySizeF*>(p))
        actual = sz->value();
    else if (auto* r = dynamic_cast<PropertyRect*>(p))
        actual = r->value();
    else if (auto* c = dynamic_cast<PropertyColor*>(p))
        actual = c->value();
    else if (auto* sl = dynamic_cast<PropertyStringList*>(p))
        actual = QStringList(sl->value());
    else if (auto* il = dynamic_cast<PropertyIntList*>(p))
        actual = QVariant::fromValue(il->value());
    else if (auto* poly = dynamic_cast<PropertyPolygon*>(p))
        actual = QVariant::fromValue(QList<QPointF>(poly->value()));
    else if (auto* f = dynamic_cast<PropertyFilename*>(p))
        actual = QString(f->value());
    QCOMPARE(actual, expected);
}

// The messages are compared whole, so wording, quoting and line breaks are part of what is fixed
// here.
void TestPropertyXml::readerErrors_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("message");
    QTest::newRow("int fraction") << "<i>4.5</i>" << "Invalid integer '4.5'";
    // One more than the largest int, 2147483647. It has to be refused and not wrap round to a
    // negative number; the two unsigned rows below do the same at 2^32 and 2^64.
    QTest::newRow("int too large") << "<i>2147483648</i>" << "Invalid integer '2147483648'";
    QTest::newRow("int empty") << "<i></i>" << "Invalid integer ''";
    QTest::newRow("unsigned negative") << "<u>-1</u>" << "Invalid unsigned integer '-1'";
    QTest::newRow("unsigned too large") << "<u>4294967296</u>" << "Invalid unsigned integer '4294967296'";
    QTest::newRow("64-bit too large") << "<ull>18446744073709551616</ull>"
                                      << "Invalid unsigned integer '18446744073709551616'";
    // A decimal comma is an error even though the default locale is German here, so files mean the
    // same for every user.
    QTest::newRow("double") << "<d>1,5</d>" << "Invalid number '1,5'";
    // Entries of an int list may not be negative, while the single int above does take negative
    // numbers. The message quotes the text untrimmed, with its leading blank.
    QTest::newRow("int list negative") << "<ints><int> -3</int></ints>" << "Invalid integer ' -3' in int list";
    QTest::newRow("enum unknown") << "<e>loud</e>" << "Enumeration type 'mode' does not have 'loud' element";
    QTest::newRow("item fails, wrapped") << "<items><item><weight>x</weight></item></items>"
                                         << "Failed to read list 'item' from XML!\n(Invalid integer 'x')";
    QTest::newRow("unknown list element, wrapped")
        << "<items><bogus/></items>" << "Failed to read list 'item' from XML!\n(Unknown list element 'bogus')";
    // Every list on the way out adds one layer round the error, so the message reads from the
    // outermost list to the cause: item, then tag, then the unknown element.
    QTest::newRow("list in list, two layers")
        << "<items><item><tags><tag/><nope/></tags></item></items>"
        << "Failed to read list 'item' from XML!\n(Failed to read list 'tag' from XML!\n"
           "(Unknown list element 'nope'))";
    // The collection is looked up by type before the preset is looked up by name, so a wrong type
    // is reported even when the name would be fine.
    QTest::newRow("shared preset of unknown type") << "<ref_shared type='dark' name='Warm'/>"
                                                   << "preset collection of type 'dark' does not exist";
    QTest::newRow("shared preset missing") << "<ref_shared type='light' name='Cold'/>"
                                           << "property preset 'Cold' not found in 'light'";
    QTest::newRow("inline preset of unknown type") << "<ref_inline type='dark'/>"
                                                   << "Cannot create a preset of type 'dark'";
    // readerErrors passes no blobs, so every id is unknown to the factory.
    QTest::newRow("missing data file") << "<bytes datafile='000009'/>" << "no blob 000009";
}

void TestPropertyXml::readerErrors()
{
    QFETCH(QString, xml);
    QFETCH(QString, message);
    QCOMPARE(readError("<doc>" + xml + "</doc>"), message);
}

void TestPropertyXml::structureMatchesByFirstElementName()
{
    Document doc;
    doc.get<PropertyInt>("i")->setValueWithoutUndoAndAnnounceChange(7);
    // Elements are found by name and not by position: b comes last here although it is first in
    // the structure. Of the two s elements the first one counts, and unknown and extra are passed
    // over.
    readXml("<doc><unknown><b>true</b></unknown><s>first</s><s>second</s>"
            "<group><inner><depth>5</depth></inner><extra/></group><b>true</b></doc>",
            &doc);
    QCOMPARE(doc.get<PropertyString>("s")->value(), QStringLiteral("first"));
    QCOMPARE(doc.get<PropertyBool>("b")->value(), true);
    QCOMPARE(doc.get<PropertyStruct>("group")->property<PropertyStruct>("inner")->property<PropertyInt>("depth")->value(),
             5);
    // Children without an element keep their values.
    QCOMPARE(doc.get<PropertyInt>("i")->value(), 7);
}

void TestPropertyXml::rootElementIsTheCallersBusiness()
{
    // The reader fills the tree whatever the root is called; the document's
    // reader checks the root before it reads.
    Document doc;
    readXml("<not_a_project version='9'><i>5</i></not_a_project>", &doc);
    QCOMPARE(doc.get<PropertyInt>("i")->value(), 5);
}

// Foreign tags in an item list have two outcomes: ignored is passed over together with its
// content, while bogus in readerErrors_data stops the load.
void TestPropertyXml::listSkipsRefusedTags()
{
    Document doc;
    readXml("<doc><items><ignored><name>x</name></ignored><item><name>b</name></item>"
            "<item><name>a</name></item></items></doc>",
            &doc);
    QCOMPARE(doc.items()->count(), 2);
    // The file has b before a; the list has sorted them on reading.
    QCOMPARE(doc.items()->at(0)->name()->value(), QStringLiteral("a"));
}

// The reads run one after another on the same document, and each check relies on the value and id
// left by the step before.
void TestPropertyXml::byteArrayReading()
{
    Document doc;
    auto* bytes = doc.get<PropertyByteArray>("bytes");
    bytes->setValueWithoutUndoAndAnnounceChange("before");
    bytes->setUniqueId("old");
    // An empty id assigns nothing.
    readXml("<doc><bytes datafile=''/></doc>", &doc);
    QCOMPARE(bytes->value(), QByteArray("before"));
    QCOMPARE(bytes->uniqueId(), QStringLiteral("old"));

    // The older inline form: Base64 of the compressed payload; the id stays.
    const QString inlined = QString::fromLatin1(qCompress(QByteArray("inline data")).toBase64());
    readXml("<doc><bytes>" + inlined + "</bytes></doc>", &doc);
    QCOMPARE(bytes->value(), QByteArray("inline data"));
    QCOMPARE(bytes->uniqueId(), QStringLiteral("old"));

    // With a data file both parts change: the value comes from the blob and the id from the
    // attribute, so the next write uses the same name again.
    readXml("<doc><bytes datafile='000004'/></doc>", &doc, {{"000004", qCompress(QByteArray(10000, 'z'))}});
    QCOMPARE(bytes->value(), QByteArray(10000, 'z'));
    QCOMPARE(bytes->uniqueId(), QStringLiteral("000004"));

    // An empty payload in its compressed form is a valid empty value.
    readXml("<doc><bytes datafile='e'/></doc>", &doc, {{"e", qCompress(QByteArray())}});
    // The value held 10000 letters before, so being empty now means that the empty payload was
    // really assigned.
    QVERIFY(bytes->value().isEmpty());
}

void TestPropertyXml::damagedPayloadNamesTheDataFile_data()
{
    QTest::addColumn<QByteArray>("payload");
    QByteArray good = qCompress(QByteArray(4096, 'q'));
    QByteArray flipped = good;
    // Changes a byte in the middle and leaves the length alone. A zlib stream ends with a checksum
    // of its data, so the damage is found even where the stream still decodes.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    QByteArray absurd = good;
    // Overwrites the four-byte length at the front with a claim of almost 4 GiB. This has to end
    // in the same error as other damage.
    qToBigEndian<quint32>(0xfffffff0u, absurd.data());
    QByteArray wrongSize = good;
    // The stream itself is intact and holds 4096 bytes, but the header says 4000. Only comparing
    // the two sizes reveals it.
    qToBigEndian<quint32>(4000u, wrongSize.data());
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("shorter than the header") << QByteArray("\0\0\1", 3);
    QTest::newRow("not zlib") << QByteArray("\0\0\0\x10garbage garbage garbage");
    QTest::newRow("cut stream") << good.left(good.size() / 2);
    QTest::newRow("flipped byte") << flipped;
    QTest::newRow("absurd declared size") << absurd;
    QTest::newRow("declared size disagrees") << wrongSize;
}

void TestPropertyXml::damagedPayloadNamesTheDataFile()
{
    QFETCH(QByteArray, payload);
    Document doc;
    auto* bytes = doc.get<PropertyByteArray>("bytes");
    bytes->setValueWithoutUndoAndAnnounceChange("user's map");
    try {
        readXml("<doc><bytes datafile='000003'/></doc>", &doc, {{"000003", payload}});
        QFAIL("a damaged payload was read");
    } catch (const Error& e) {
        QCOMPARE(e.toString(), QStringLiteral("Data file '000003' is damaged and cannot be read"));
    }
    // The failed load must leave the value the user had, not an empty or partly unpacked one.
    QCOMPARE(bytes->value(), QByteArray("user's map"));

    // The same damage in the inline form is refused as well.
    if (!payload.isEmpty()) {
        const QString xml = "<doc><bytes>" + QString::fromLatin1(payload.toBase64()) + "</bytes></doc>";
        // Inline data has no data file to name, so the message gives the name of the property.
        QCOMPARE(readError(xml), QStringLiteral("Embedded data of 'bytes' is damaged and cannot be read"));
    }
}

void TestPropertyXml::firstDamagedPayloadInOrderStopsTheLoad()
{
    // Payloads unpack side by side; the error still names the first damaged
    // one in the document, and no payload value is taken.
    Document doc;
    doc.get<PropertyByteArray>("bytes")->setValueWithoutUndoAndAnnounceChange("first");
    doc.get<PropertyByteArray>("more_bytes")->setValueWithoutUndoAndAnnounceChange("second");
    // The length is passed because the data starts with zero bytes: 4 for the header plus 17 for
    // the text. The header claims 0x1000, or 4096 bytes, so it looks plausible and the fault lies
    // in the stream.
    const QByteArray damaged("\0\0\x10\0not a zlib stream", 21);
    try {
        readXml("<doc><bytes datafile='000001'/><more_bytes datafile='000002'/></doc>", &doc,
                {{"000001", qCompress(QByteArray(2 << 20, 'a'))}, {"000002", damaged}});
        QFAIL("a damaged payload was read");
    } catch (const Error& e) {
        QCOMPARE(e.toString(), QStringLiteral("Data file '000002' is damaged and cannot be read"));
    }
    // The payload of this property was intact, yet its value is not assigned, because another
    // payload of the same load failed.
    QCOMPARE(doc.get<PropertyByteArray>("bytes")->value(), QByteArray("first"));
    QCOMPARE(doc.get<PropertyByteArray>("more_bytes")->value(), QByteArray("second"));

    const QByteArray big = qCompress(QByteArray(3 << 20, 'b'));
    // The same document loads normally after the failure. The two sizes differ, 2 MiB and 3 MiB,
    // so payloads given to the wrong property would be noticed.
    readXml("<doc><bytes datafile='000001'/><more_bytes datafile='000002'/></doc>", &doc,
            {{"000001", qCompress(QByteArray(2 << 20, 'a'))}, {"000002", big}});
    QCOMPARE(doc.get<PropertyByteArray>("bytes")->value(), QByteArray(2 << 20, 'a'));
    QCOMPARE(doc.get<PropertyByteArray>("more_bytes")->value(), QByteArray(3 << 20, 'b'));
    QCOMPARE(doc.get<PropertyByteArray>("more_bytes")->uniqueId(), QStringLiteral("000002"));
}

void TestPropertyXml::stringPoolSharesEqualStrings()
{
    StringPool pool;
    // Joined at run time, so this string has its own buffer, apart from the literal in the next
    // line. Equal pointers afterwards can only come from the pool.
    const QString a = pool.dedup(QString("shared") + QString(" tag"));
    const QString b = pool.dedup(QStringLiteral("shared tag"));
    QCOMPARE(a.constData(), b.constData());
    QCOMPARE(pool.size(), 1);

    Document doc;
    doc.fill(kBase);
    Serializer serializer;
    Document back;
    const QString xml = writeXml(&doc, &serializer);
    readXml(xml, &back, serializer.blobs);
    const QString first = back.items()->at(0)->tags()->at(0)->value();
    const QString last = back.items()->at(3)->tags()->at(0)->value();
    // Compares the addresses of the characters: both items must share one buffer after the read.
    // Copying a QString keeps the buffer, and constData does not detach it, so the comparison
    // itself changes nothing.
    QCOMPARE(first.constData(), last.constData());
}

// Walks a small tree by hand to fix the cursor's contract: enterNextChild goes to the next child
// element and returns true, or leaves the current element and returns false.
void TestPropertyXml::sourceWalksElementsOnly()
{
    QDomDocument dom;
    QVERIFY(dom.setContent(QStringLiteral("<r a='1' b='2'>text<x>one<y>two</y></x><!-- c --><z/>tail</r>")));
    PropertyFileSourceXmlDom source(dom.documentElement());
    QCOMPARE(source.name(), QStringLiteral("r"));
    QCOMPARE(source.attributes().size(), 2);
    QVERIFY(source.hasAttribute("b"));
    QVERIFY(source.attribute("missing").isEmpty());
    QVERIFY(source.enterNextChild());
    QCOMPARE(source.name(), QStringLiteral("x"));
    // Text of every descendant, and the element is left.
    QCOMPARE(source.readText(), QStringLiteral("onetwo"));
    // readText has already gone back to the parent, so the caller must not leave x a second time;
    // the next call goes on to its sibling.
    QCOMPARE(source.name(), QStringLiteral("r"));
    // The comment between x and z is passed over, as is the text at the start of r.
    QVERIFY(source.enterNextChild());
    QCOMPARE(source.name(), QStringLiteral("z"));
    QVERIFY(!source.enterNextChild()); // leaves z
    QVERIFY(!source.enterNextChild()); // leaves r
    // Leaving the root does not lose the position: the source still gives the root's name.
    QCOMPARE(source.name(), QStringLiteral("r"));
}

// The generated moc code has to be included after the class because Q_OBJECT is used in a source
// file. The two functions that follow can come later, as the class already declares them.
LUMARETTO_TEST_CORE_MAIN(TestPropertyXml)
#include "tst_propertyxml.moc"

void TestPropertyXml::parseDocumentLimits_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("error");
    // The limits come from the source class itself, so the rows stay on the edge when a limit is
    // changed.
    const int depth = PropertyFileSourceXmlDom::mMaxDepth;
    const qint64 elements = PropertyFileSourceXmlDom::mMaxElements;
    // Code that recurses once per level could run out of stack on such a text, so it has to end in
    // an ordinary error.
    QTest::newRow("100 000 nested elements") << QString("<a>").repeated(100000) + QString("</a>").repeated(100000)
                                             << "The XML document is nested too deeply";
    QTest::newRow("one level too deep") << QString("<a>").repeated(depth + 1) + QString("</a>").repeated(depth + 1)
                                        << "The XML document is nested too deeply";
    // The outermost element counts as the first level, so exactly this many nested elements are
    // still accepted.
    QTest::newRow("deepest allowed") << QString("<a>").repeated(depth) + QString("</a>").repeated(depth) << "";
    // Flat, so only the count stops it; unclosed, so the pass runs to the limit.
    QTest::newRow("one element too many") << "<doc>" + QString("<b/>").repeated(elements) << "The XML document has too many elements";
    // The doc element counts as well: with one b fewer than the limit, the total is exactly the
    // limit.
    QTest::newRow("most elements allowed") << "<doc>" + QString("<b/>").repeated(elements - 1) + "</doc>" << "";
    QString attributes;
    // The loop includes its upper bound and so makes one attribute more than allowed. The row
    // further down cuts at the last blank, which removes exactly one.
    for (int i = 0; i <= PropertyFileSourceXmlDom::mMaxAttributes; ++i)
        attributes += QStringLiteral(" a%1=''").arg(i);
    QTest::newRow("one attribute too many") << "<doc" + attributes + "/>"
                                            << "The XML document has an element with too many attributes";
    // This is one attribute whose value holds 5000 equals signs and 5000 closing brackets.
    // Counting without regard to the quotes would take them for attributes and tag ends.
    QTest::newRow("quoted '=' and '>' are not counted")
        << "<doc a='" + QString("=>").repeated(5000) + "'/>" << "";
    QTest::newRow("most attributes allowed") << "<doc" + attributes.left(attributes.lastIndexOf(' ')) + "/>" << "";
    // Column 14 is the end of the closing doc tag: 5 characters for doc, 3 for a and 6 for the
    // closing tag. The words after the position come from Qt's parser, so this row depends on its
    // wording.
    QTest::newRow("malformed") << "<doc><a></doc>" << "Invalid XML in line 1, column 14: Opening and ending tag mismatch.";
}

void TestPropertyXml::parseDocumentLimits()
{
    QFETCH(QString, xml);
    QFETCH(QString, error);
    QString caught;
    QDomDocument dom;
    try {
        dom = PropertyFileSourceXmlDom::parseDocument(xml);
    } catch (const Error& e) {
        caught = e.toString();
    }
    QCOMPARE(caught, error);
    // A refused text must leave no document behind, and an accepted one must give a root element;
    // neither may happen together with the opposite result.
    QCOMPARE(dom.documentElement().isNull(), !error.isEmpty());
}
