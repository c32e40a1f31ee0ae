/*
 * Checks the path field that edits a filename property, together with the folder it remembers in
 * the settings under "last_" plus the property name. The settings are redirected into a temporary
 * folder before the tests run, and the same folder serves as the path to choose. A choice goes
 * through the path field into the bound properties and the settings.
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "base/gsettingsbase.h"
#include "widgets/propertyfilenameedit.h"

#include <QTemporaryDir>

using namespace editfix;

class TestPropertyFilenameEdit : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

private slots:
    void initTestCase()
    {
        // Without a usable folder the settings file would have no place, so a failure here stops
        // the run before a test writes settings.
        QVERIFY(mDir.isValid());
        GSettingsBase::setIniFile(mDir.filePath(QStringLiteral("settings.ini")));
    }
    // mDir deletes its folder when the test object is destroyed, so the settings are detached from
    // that folder first.
    void cleanupTestCase() { GSettingsBase::setIniFile(QString()); }

    void modeAndRememberedFolderFollowTheDescription_data()
    {
        QTest::addColumn<bool>("directory");
        QTest::newRow("folder") << true;
        QTest::newRow("file") << false;
    }
    void modeAndRememberedFolderFollowTheDescription()
    {
        QFETCH(bool, directory);
        PropertyDescriptionFilename description(QStringLiteral("out"), QStringLiteral("Output"), QString(), directory);
        Document doc(0);
        QWidget parent;
        PropertyFilenameEdit edit(&parent, &description, &doc);
        QCOMPARE(edit.pathEdit()->objectName(), QStringLiteral("PropertyFilenameEdit(out)"));
        // The folder is stored after the editor was built, so this passes only if the lookup
        // happens on demand and not in the constructor.
        GSettingsBase().setValue(QStringLiteral("last_out"), mDir.path());
        // No path shown: the dialog starts at the remembered folder.
        QCOMPARE(edit.pathEdit()->getDefaultPath(QString()), mDir.path());
        GSettingsBase().remove(QStringLiteral("last_out"));
    }

    void dialogChoiceAndTypingWriteAllBound()
    {
        Document doc(2);
        QWidget parent;
        PropertyFilenameEdit edit(&parent, &Descriptions::instance().folder, &doc);
        QVERIFY(!edit.pathEdit()->isEnabled());
        edit.setProperties(doc.bound<PropertyFilename>(QStringLiteral("f")));
        QVERIFY(edit.pathEdit()->isEnabled());
        edit.pathEdit()->setValueFromFileDialog(mDir.path());
        for (int i = 0; i < 2; ++i)
            QCOMPARE(QString(doc.at<PropertyFilename>(i, QStringLiteral("f"))->value()), mDir.path());
        QCOMPARE(GSettingsBase().value(QStringLiteral("last_f")).toString(), mDir.path());
        QCOMPARE(doc.undoStack()->text(0), QStringLiteral("'Folder' change (2x)"));

        // Changing object 1 alone makes the two paths differ, which the field shows as empty.
        // Binding with a count of 1 then leaves just object 0, whose path is still the chosen
        // folder.
        doc.at<PropertyFilename>(1, QStringLiteral("f"))->setValue(QStringLiteral("/elsewhere"), QStringLiteral("x"));
        settle();
        QVERIFY(edit.pathEdit()->value().isEmpty());
        edit.setProperties(doc.bound<PropertyFilename>(QStringLiteral("f"), 1));
        QCOMPARE(QString(edit.pathEdit()->value()), mDir.path());
    }
};

LUMARETTO_TEST_MAIN(TestPropertyFilenameEdit)
#include "tst_propertyfilenameedit.moc"
