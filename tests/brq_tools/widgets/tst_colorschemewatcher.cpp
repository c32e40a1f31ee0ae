#include "testmain.h"

#include "widgets/colorschemewatcher.h"
#include "widgets/gwidgetstyles.h"

#include <QSignalSpy>
#include <QStyle>

class TestColorSchemeWatcher : public QObject
{
    Q_OBJECT
private slots:
    void oneWatcherPerApplication();
    void signalsPaletteChangesAndFlips();
};

void TestColorSchemeWatcher::oneWatcherPerApplication()
{
    ColorSchemeWatcher* watcher = ColorSchemeWatcher::instance();
    QVERIFY(watcher);
    QCOMPARE(watcher->parent(), qApp);
    QCOMPARE(ColorSchemeWatcher::instance(), watcher);
}

void TestColorSchemeWatcher::signalsPaletteChangesAndFlips()
{
    const QPalette light = QApplication::style()->standardPalette();
    QApplication::setPalette(light);
    ColorSchemeWatcher* watcher = ColorSchemeWatcher::instance();
    QVERIFY(!watcher->isDark());
    QSignalSpy palette(watcher, &ColorSchemeWatcher::paletteChanged);
    QSignalSpy scheme(watcher, &ColorSchemeWatcher::colorSchemeChanged);

    QPalette otherLight = light;
    otherLight.setColor(QPalette::Window, QColor(250, 240, 230));
    QApplication::setPalette(otherLight);
    QCOMPARE(palette.count(), 1);
    QCOMPARE(scheme.count(), 0);

    QApplication::setPalette(GWidgetStyles::customDarkPalette());
    QCOMPARE(palette.count(), 2);
    QCOMPARE(scheme.count(), 1);
    QVERIFY(watcher->isDark());

    // Palette changes sent to widgets do not count twice.
    QWidget widget;
    widget.show();
    QApplication::setPalette(light);
    QCOMPARE(palette.count(), 3);
    QCOMPARE(scheme.count(), 2);
    QVERIFY(!watcher->isDark());
}

LUMARETTO_TEST_MAIN(TestColorSchemeWatcher)
#include "tst_colorschemewatcher.moc"
