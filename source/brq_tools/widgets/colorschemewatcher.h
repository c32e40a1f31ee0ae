#pragma once

#include <QObject>

// The one place that notices light/dark switches. Qt before 6.5 has no
// colour-scheme signal, so this watches the application's palette and theme
// change events and tells the icons and styles from here.
class ColorSchemeWatcher : public QObject
{
    Q_OBJECT

public:
    // Created on first use as a child of the application; null without one.
    static ColorSchemeWatcher* instance();

    bool isDark() const { return mDark; }

signals:
    // Every application palette change, whatever the scheme.
    void paletteChanged();
    // Only when the scheme flips between light and dark.
    void colorSchemeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ColorSchemeWatcher(QObject* app);
    void recheck(bool paletteEvent);

    bool mDark = false;
};
