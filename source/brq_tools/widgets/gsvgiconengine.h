#pragma once

#include <QByteArray>
#include <QIconEngine>
#include <QList>
#include <QObject>

#include <memory>

class QSvgRenderer;

// Draws one SVG file at any size and follows the light/dark scheme: unchanged
// ("-colored" files), switched to a "-dark.svg" twin, or recoloured through
// IconColorTable with the application's accent colour.
class GSvgIconEngine : public QIconEngine, public QObject
{
public:
    enum Mode { Unchanged = 0, SwitchFile = 1, Recolor = 2 };

    explicit GSvgIconEngine(const QString& path);
    GSvgIconEngine(const GSvgIconEngine& other);
    ~GSvgIconEngine() override;

    GSvgIconEngine& operator=(const GSvgIconEngine&) = delete;

    // The accent colour of light-scheme icons; re-renders every live icon.
    static void init(const char* color);

    void updateStyle();
    void switchIcon();
    void recolorIcon();
    static QByteArray loadSvgData(const QString& path);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QList<QSize> availableSizes(QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::Off) override;

    int mode() const { return mMode; }
    static int liveEngineCount() { return int(mAllEngines.size()); }

private:
    void attach();
    void loadRenderer(const QByteArray& svg);

    int mMode = Recolor;
    QByteArray mData;
    QByteArray mDarkData;
    std::unique_ptr<QSvgRenderer> mRenderer;

    static QByteArray mAppColor;
    static QList<GSvgIconEngine*> mAllEngines;
};
