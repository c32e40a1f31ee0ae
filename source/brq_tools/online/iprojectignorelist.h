#pragma once

#include <QString>

// A document's own list of help items and warnings it ignores.
class IProjectIgnoreList
{
public:
    virtual ~IProjectIgnoreList() = default;
    virtual bool isWarningIgnored(const QString& id) = 0;
    virtual void ignoreWarning(const QString& id) = 0;
};
