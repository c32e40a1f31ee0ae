#include "properties/propertyfilesinkxmldom.h"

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
    mOpenElements.last().setAttribute(name, value);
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
    element.appendChild(mDocument.createTextNode(text));
    mOpenElements.last().appendChild(element);
}

void PropertyFileSinkXmlDom::characters(const QString& text)
{
    mOpenElements.last().appendChild(mDocument.createTextNode(text));
}

void PropertyFileSinkXmlDom::endElement()
{
    mOpenElements.removeLast();
}

QDomElement PropertyFileSinkXmlDom::currentElement() const
{
    return mOpenElements.isEmpty() ? QDomElement() : mOpenElements.last();
}
