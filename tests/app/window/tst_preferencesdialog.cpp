#include "window/preferencesdialog.h"

#include "project/globalsettings.h"
#include "widgets/gcolorbutton.h"
#include "widgets/gfilepathedit.h"
#include "widgets/gmodaldialogs.h"

#include "testmain.h"

#include <QLabel>
#include <QStandardPaths>

class TestPreferencesDialog : public QObject
{
    Q_OBJECT
private:
    static void run(int result, const std::function<void(PreferencesDialog&)>& edit)
    {
        GModalDialogs::setDialogResponder([&](QDialog& dialog) {
            edit(static_cast<PreferencesDialog&>(dialog));
            return result;
        });
        PreferencesDialog dialog(nullptr);
        dialog.execAndStore();
        GModalDialogs::setDialogResponder({});
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("lumaretto-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_preferencesdialog"));
    }
    void init()
    {
        GlobalSettings settings;
        settings.remove(QStringLiteral("gridColor1"));
        settings.remove(QStringLiteral("gridColor2"));
        settings.remove(QStringLiteral("imagePath/patterns"));
    }

    void defaultsAndForm()
    {
        PreferencesDialog dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences"));
        QCOMPARE(dialog.gridColor1Button()->color().rgba(), 0xff606060u);
        QCOMPARE(dialog.gridColor2Button()->color().rgba(), 0xff404040u);
        QVERIFY(QString(dialog.patternDirectoryEdit()->value()).isEmpty());
        auto* hint = dialog.findChild<QLabel*>(QStringLiteral("label_2"));
        QVERIFY(hint && hint->wordWrap());
        QVERIFY(hint->text().startsWith(QStringLiteral("The \"Structure\" tool")));
    }

    void cancelStoresNothing()
    {
        run(QDialog::Rejected, [](PreferencesDialog& d) {
            d.gridColor1Button()->setColor(Qt::red);
            d.patternDirectoryEdit()->setValue(GFileName(QStringLiteral("/tmp")));
        });
        GlobalSettings settings;
        QVERIFY(!settings.contains(QStringLiteral("gridColor1")));
        QVERIFY(!settings.contains(QStringLiteral("imagePath/patterns")));
        QCOMPARE(settings.gridColor1(), 0xff606060u);
    }

    void acceptStoresOpaqueColoursAndFolder()
    {
        run(QDialog::Accepted, [](PreferencesDialog& d) {
            d.gridColor1Button()->setColor(QColor(10, 20, 30, 40));
            d.patternDirectoryEdit()->setValue(GFileName(QStringLiteral("/tmp/patterns")));
        });
        GlobalSettings settings;
        QCOMPARE(settings.gridColor1(), 0xff0a141eu);
        QCOMPARE(settings.gridColor2(), 0xff404040u);
        QCOMPARE(settings.imagePath(QStringLiteral("patterns")), QStringLiteral("/tmp/patterns"));

        // Reopened, the dialog shows what was stored; an empty folder stays empty.
        run(QDialog::Accepted, [](PreferencesDialog& d) {
            QCOMPARE(d.gridColor1Button()->color().rgba(), 0xff0a141eu);
            d.patternDirectoryEdit()->setValue(GFileName());
        });
        QCOMPARE(GlobalSettings().imagePath(QStringLiteral("patterns")), QString());
    }

    void acceptingUnchangedMakesColoursOpaque()
    {
        GlobalSettings().setGridColor1(0x80112233u);
        run(QDialog::Accepted, [](PreferencesDialog&) {});
        QCOMPARE(GlobalSettings().gridColor1(), 0xff112233u);
    }
};

LUMARETTO_TEST_MAIN(TestPreferencesDialog)
#include "tst_preferencesdialog.moc"
