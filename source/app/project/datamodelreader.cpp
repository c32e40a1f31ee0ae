#include "project/datamodelreader.h"

#include "base/error.h"
#include "project/animationexport.h"
#include "project/body.h"
#include "project/datamodelwriter.h"
#include "project/project.h"
#include "project/propertyangleimage.h"
#include "project/sprite.h"
#include "properties/io/propertyfilereadvisitor.h"
#include "properties/io/propertyfilesourcexmldom.h"
#include "properties/values/propertydescriptionenum.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertypreset.h"
#include "properties/values/propertypresetcollection.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringDecoder>
#include <QVersionNumber>
#include <QXmlStreamReader>

#include <memory>

DataModelReader::DataModelReader() : mBundle(QStringLiteral(".lmxml"), QStringLiteral(".lmp")) {}

DataModelReader::~DataModelReader() = default;

QDomDocument DataModelReader::parse(const QString& text, const QString& path) const
{
    // Malformed XML is found by a streaming pass, which builds no tree, and
    // keeps the message project files have always given.
    QXmlStreamReader probe(text);
    while (!probe.atEnd())
        probe.readNext();
    if (probe.hasError())
        throw Error(QObject::tr("XML parser error: %1 (line %2)").arg(probe.errorString()).arg(probe.lineNumber()));
    // A tree only within the depth, element and attribute limits of any property file.
    const QDomDocument document = PropertyFileSourceXmlDom::parseDocument(text);
    if (document.documentElement().tagName() != DataModelWriter::kRootElement)
        throw Error(QObject::tr("'%1' is not a Lumaretto project file").arg(path));
    return document;
}

Project* DataModelReader::readFromFile(const QString& path)
{
    if (path.endsWith(QLatin1String(".lmw"))) {
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            throw Error(QObject::tr("Failed to open file '%1'").arg(path));
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(file.readAll());
        // Decoding would silently turn broken bytes into replacement characters.
        if (decoder.hasError())
            throw Error(QObject::tr("'%1' is not a UTF-8 text file").arg(path));
        const QDomDocument document = parse(text, path);
        return readFromDom(document, path);
    }
    mBundle.open(path);
    QDomDocument document = parse(mBundle.projectFileContent(), path);
    upgradeDom(document);
    return readFromDom(document, path);
}

Project* DataModelReader::readFromDom(const QDomDocument& document, const QString& path)
{
    auto project = std::make_unique<Project>();
    mProject = project.get();
    try {
        PropertyFileReadVisitor visitor(project.get(), this);
        PropertyFileSourceXmlDom source(document.documentElement());
        visitor.readFrom(source, project.get(), QFileInfo(path).absolutePath());
        project->filename()->setValueWithoutUndoAndAnnounceChange(QFileInfo(path).canonicalFilePath());
        sanitize(project.get());
    } catch (...) {
        mProject = nullptr;
        throw;
    }
    mProject = nullptr;
    return project.release();
}

void DataModelReader::sanitize(Project* project) const
{
    // An id that could not name a data file is dropped here; the next save
    // numbers the map afresh (and also splits ids that two maps share).
    PropertyListT<Body>* bodies = project->bodies();
    for (int i = 0; i < bodies->count(); ++i) {
        PropertyAngleImage* map = bodies->at(i)->paintedNormalMap();
        if (!map->uniqueId().isEmpty() && !DataModelWriter::isValidDataFileId(map->uniqueId()))
            map->setUniqueId(QString());
    }
    // The exporter cannot render values outside these, whatever a file says.
    project->animationExport()->clampToRenderableRanges();
}

void DataModelReader::upgradeDom(QDomDocument document)
{
    QDomElement root = document.documentElement();
    const QString version = root.attribute(QStringLiteral("version"));
    if (!version.isEmpty())
        return;
    // Files from before the version attribute published the Z axis with
    // 8 bits; an element of their own comes first and wins.
    QDomElement zAxis = document.createElement(QStringLiteral("z_axis_8bit"));
    zAxis.appendChild(document.createTextNode(QStringLiteral("true")));
    root.appendChild(zAxis);
}

Property* DataModelReader::createProperty(const QString& tag, const Property* list) const
{
    if (tag == QLatin1String("body"))
        return new Body(mProject);
    if (tag == QLatin1String("sprite"))
        return new Sprite(mProject);
    if (tag == QLatin1String("preset")) {
        if (const auto* collection = dynamic_cast<const PropertyPresetCollection*>(list))
            return new PropertyPreset(mProject, collection->description());
    }
    if (tag.endsWith(QLatin1String("_list")) && mProject && list == mProject->presetCollections())
        throw Error(QObject::tr("Preset collections not supported (%1)").arg(tag));
    throw Error(QObject::tr("Unknown list element '%1'").arg(tag));
}

PropertyEnumElement DataModelReader::createEnumElem(const PropertyDescriptionEnum* description,
                                                    const QString& name) const
{
    return description->elementByName(name);
}

PropertyPreset* DataModelReader::createPreset(const QString& typeName) const
{
    return new PropertyPreset(mProject, mProject->presetCollectionByName(typeName)->description());
}

QByteArray DataModelReader::loadBinaryLargeObject(const QString& id) const
{
    return mBundle.dataFile(id);
}
