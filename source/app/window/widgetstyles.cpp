/*
 * Assembles style sheets from text snippets in the program's resources and fills in the window
 * colours. The public functions share snippet, which loads a text on first use and caches it by
 * name. They take no parameters, so callers can pass them on as style callbacks.
 */
#include "window/widgetstyles.h"

#include "shell/gapplication.h"
#include "widgets/gwidgetstyles.h"

#include <QFile>
#include <QHash>

// Outside any namespace: Q_INIT_RESOURCE declares a global function.
static void initStyleResources()
{
    Q_INIT_RESOURCE(lumaretto_styles);
}

namespace {

QString snippet(const QString& name)
{
    // The snippets never change while the program runs.
    static QHash<QString, QString> cache;
    auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    // The comma expression registers the resources once, before the first file is opened.
    static const bool registered = (initStyleResources(), true);
    Q_UNUSED(registered);
    QFile file(QStringLiteral(":/lumaretto_styles/%1.qss").arg(name));
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    // A failed open is cached too, as an empty text, so that name is not tried again.
    cache.insert(name, text);
    return text;
}

} // namespace

namespace WidgetStyles {

void init(GApplication* app)
{
    GWidgetStyles::init(app, &GWidgetStyles::GlobalStyle);
}

QString ToolButton()
{
    return snippet(QStringLiteral("toolbutton"))
        .arg(GWidgetStyles::Window_MediumContrastColor, GWidgetStyles::Window_LowContrastColor);
}

QString HelpLabel()
{
    return snippet(QStringLiteral("helplabel")).arg(GWidgetStyles::Window_HighContrastColor);
}

QString Title_BottomLine()
{
    return snippet(QStringLiteral("title_bottomline"))
        .arg(GWidgetStyles::Window_LowContrastColor, GWidgetStyles::Window_HighContrastColor);
}

QString Title_TopBottomLine()
{
    // Extends the bottom-line style, so a change there shows in both captions.
    return Title_BottomLine() + snippet(QStringLiteral("title_topline")).arg(GWidgetStyles::Window_HighContrastColor);
}

} // namespace WidgetStyles
