#include "properties/propertyfilesinkxmldom.h"

#include "properties/gxmlstreamwriter.h"

#include <QDomText>

PropertyFileSink::~PropertyFileSink() = default;

PropertyFileSinkXmlDom::PropertyFileSinkXmlDom(QDomDocument& document) : mDocument(document) {}

PropertyFileSinkXmlDom::~PropertyFileSinkXmlDom() = default;

void PropertyFileSinkXmlDom::startElement(const QString& name)
{
    QDomElement element = mDocument.createElement(name);
    if (mOpenElements.isEmpty())
        mDocument.appendChild(element);
    else
        mOpenElements.last().appendChild(element);
    mOpenElements.append(element);
}

void PropertyFileSinkXmlDom::attributeString(const QString& name, const QString& value)
{
    mOpenElements.last().setAttribute(name, GXmlStreamWriter::xmlSafe(value));
}

void PropertyFileSinkXmlDom::attributeDouble(const QString& name, double value)
{
    mOpenElements.last().setAttribute(name, value);
}

void PropertyFileSinkXmlDom::attributeFloat(const QString& name, float value)
{
    mOpenElements.last().setAttribute(name, value);
}

void PropertyFileSinkXmlDom::textElement(const QString& name, const QString& text)
{
    QDomElement element = mDocument.createElement(name);
    element.appendChild(mDocument.createTextNode(GXmlStreamWriter::xmlSafe(text)));
    mOpenElements.last().appendChild(element);
}

void PropertyFileSinkXmlDom::characters(const QString& text)
{
    // The DOM writes characters that XML cannot carry as they are, and the
    // file would then not open again; carriage returns it escapes itself.
    mOpenElements.last().appendChild(mDocument.createTextNode(GXmlStreamWriter::xmlSafe(text)));
}

void PropertyFileSinkXmlDom::endElement()
{
    mOpenElements.removeLast();
}

QDomElement PropertyFileSinkXmlDom::currentElement() const
{
    return mOpenElements.isEmpty() ? QDomElement() : mOpenElements.last();
}
