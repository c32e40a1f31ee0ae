#include "widgets/gsvgiconengine.h"

#include "widgets/brqtoolsresources.h"
#include "widgets/colorschemewatcher.h"
#include "widgets/iconcolortable.h"
#include "widgets/widgethelper.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QByteArray GSvgIconEngine::mAppColor = QByteArray(IconColorTable::AccentColor);
QList<GSvgIconEngine*> GSvgIconEngine::mAllEngines;

GSvgIconEngine::GSvgIconEngine(const QString& path)
    : mData(loadSvgData(path))
{
    QString darkPath = path;
    darkPath.replace(QLatin1String(".svg"), QLatin1String("-dark.svg"));
    if (path.contains(QLatin1String("-colored"))) {
        mMode = Unchanged;
    } else if (QFileInfo::exists(darkPath)) {
        mDarkData = loadSvgData(darkPath);
        mMode = SwitchFile;
    }
    updateStyle();
    attach();
}

GSvgIconEngine::GSvgIconEngine(const GSvgIconEngine& other)
    : QIconEngine(other)
    , QObject()
    , mMode(other.mMode)
    , mData(other.mData)
    , mDarkData(other.mDarkData)
{
    updateStyle();
    attach();
}

GSvgIconEngine::~GSvgIconEngine()
{
    mAllEngines.removeOne(this);
}

void GSvgIconEngine::attach()
{
    mAllEngines.append(this);
    if (ColorSchemeWatcher* watcher = ColorSchemeWatcher::instance())
        QObject::connect(watcher, &ColorSchemeWatcher::colorSchemeChanged, this, [this] { updateStyle(); });
}

void GSvgIconEngine::init(const char* color)
{
    mAppColor = QByteArray(color);
    for (GSvgIconEngine* engine : std::as_const(mAllEngines))
        engine->updateStyle();
}

void GSvgIconEngine::updateStyle()
{
    switch (mMode) {
    case Unchanged:
        if (!mRenderer)
            loadRenderer(mData);
        break;
    case SwitchFile:
        switchIcon();
        break;
    default:
        recolorIcon();
        break;
    }
}

void GSvgIconEngine::switchIcon()
{
    loadRenderer(WidgetHelper::isDarkMode() ? mDarkData : mData);
}

void GSvgIconEngine::recolorIcon()
{
    const bool dark = WidgetHelper::isDarkMode();
    const QList<const char*>& colors = dark ? IconColorTable::DarkModeColors : IconColorTable::LightModeColors;
    auto isHexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };

    // Whole colour tokens only: "#fff" must not match the start of "#ffffff".
    const QByteArray& data = mData;
    QByteArray svg;
    svg.reserve(data.size() + data.size() / 8);
    qsizetype copied = 0;
    for (qsizetype hash = data.indexOf('#'); hash >= 0; hash = data.indexOf('#', hash + 1)) {
        qsizetype end = hash + 1;
        while (end < data.size() && isHexDigit(data.at(end)))
            ++end;
        const QByteArrayView token(data.constData() + hash, end - hash);
        qsizetype index = -1;
        for (qsizetype i = 0; i < IconColorTable::SvgFileColors.size() && index < 0; ++i)
            if (token == QByteArrayView(IconColorTable::SvgFileColors[i]))
                index = i;
        if (index < 0)
            continue;
        svg.append(data.constData() + copied, hash - copied);
        if (!dark && token == QByteArrayView(IconColorTable::AccentColor))
            svg.append(mAppColor);
        else
            svg.append(colors[index]);
        copied = end;
        hash = end - 1;
    }
    svg.append(data.constData() + copied, data.size() - copied);
    loadRenderer(svg);
}

QByteArray GSvgIconEngine::loadSvgData(const QString& path)
{
    // The icon bundle lives in a static library and is only registered when
    // asked; a widget built before that would show a blank icon (an image
    // button then vanishes altogether), so register it on first need.
    if (path.startsWith(QLatin1String(":brq_icons/")) && !QFile::exists(path))
        initBrqToolsResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void GSvgIconEngine::loadRenderer(const QByteArray& svg)
{
    // An empty file leaves a renderer without a document, which paints nothing.
    mRenderer = std::make_unique<QSvgRenderer>();
    if (!svg.isEmpty())
        mRenderer->load(svg);
    mRenderer->setAspectRatioMode(Qt::KeepAspectRatio);
}

void GSvgIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State)
{
    if (mRenderer->isValid())
        mRenderer->render(painter, QRectF(rect));
}

QPixmap GSvgIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    if (size.isEmpty())
        return QPixmap();
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    }
    if (mode != QIcon::Disabled)
        return pixmap;

    QPixmap disabled(size);
    disabled.fill(Qt::transparent);
    QPainter painter(&disabled);
    painter.setOpacity(0.5);
    painter.drawPixmap(0, 0, pixmap);
    return disabled;
}

QIconEngine* GSvgIconEngine::clone() const
{
    return new GSvgIconEngine(*this);
}

QList<QSize> GSvgIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    return {mRenderer->defaultSize()};
}
