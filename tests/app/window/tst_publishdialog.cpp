#include "window/publishdialog.h"

#include "project/body.h"
#include "project/project.h"
#include "project/sprite.h"
#include "properties/undo/gundostack.h"
#include "properties/values/propertybool.h"
#include "properties/values/propertyfilename.h"
#include "properties/values/propertystring.h"
#include "widgets/gfilepathedit.h"
#include "widgets/gmodaldialogs.h"

#include "testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>

class TestPublishDialog : public QObject
{
    Q_OBJECT
private:
    // Each call of the dialog responder runs the next step on the shown form.
    QList<std::function<int(PublishDialog&)>> mSteps;
    QList<GModalDialogs::MessageBox> mBoxes;

    static void addBody(Project& project, const QString& spritePath)
    {
        auto* body = new Body(&project);
        body->sprite()->filename()->setValueWithoutUndoAndAnnounceChange(GFileName(spritePath));
        project.bodies()->addWithoutUndo(body);
    }

private slots:
    void init()
    {
        mSteps.clear();
        mBoxes.clear();
        GModalDialogs::setDialogResponder([this](QDialog& dialog) {
            auto* publish = qobject_cast<PublishDialog*>(&dialog);
            if (!publish || mSteps.isEmpty())
                return int(QDialog::Rejected);
            return mSteps.takeFirst()(*publish);
        });
        GModalDialogs::setMessageBoxResponder([this](const GModalDialogs::MessageBox& box) {
            mBoxes.append(box);
            return QMessageBox::Retry;
        });
    }
    void cleanup()
    {
        GModalDialogs::setDialogResponder({});
        GModalDialogs::setMessageBoxResponder({});
    }

    void form()
    {
        PublishDialog dialog(nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("PublishDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Publish..."));
        QCOMPARE(dialog.zAxisCombobox()->count(), 2);
        QCOMPARE(dialog.zAxisCombobox()->itemText(0), QStringLiteral("7 bit, best compatibility"));
        QCOMPARE(dialog.zAxisCombobox()->itemText(1), QStringLiteral("8 bit, shader support required"));
        QCOMPARE(dialog.outputDirectoryEdit()->placeholderText(), QStringLiteral("same directory as sprite image"));
        QVERIFY(dialog.findChild<QObject*>(QStringLiteral("mOutputDirectoryLabel")));
    }

    void proposesSuffixAndShowsProject()
    {
        Project project;
        PublishDialog dialog(nullptr);
        QString suffixShown;
        int zIndex = -1;
        QString folderShown = QStringLiteral("unset");
        mSteps.append([&](PublishDialog& d) {
            suffixShown = d.suffixEdit()->text();
            zIndex = d.zAxisCombobox()->currentIndex();
            folderShown = d.outputDirectoryEdit()->value();
            return int(QDialog::Rejected);
        });
        QCOMPARE(dialog.exec(&project), int(QDialog::Rejected));
        QCOMPARE(suffixShown, QStringLiteral("_n"));
        QCOMPARE(zIndex, 0);
        QCOMPARE(folderShown, QString());
        QCOMPARE(project.undoStack()->count(), 0);
        QVERIFY(project.publishNormalmapPostfix()->value().isEmpty());
    }

    void storesAsOneUndoStep()
    {
        Project project;
        PublishDialog dialog(nullptr);
        mSteps.append([](PublishDialog& d) {
            d.suffixEdit()->setText(QStringLiteral("_normal"));
            d.zAxisCombobox()->setCurrentIndex(1);
            return int(QDialog::Accepted);
        });
        QCOMPARE(dialog.exec(&project), int(QDialog::Accepted));
        QCOMPARE(project.publishNormalmapPostfix()->value(), QStringLiteral("_normal"));
        QVERIFY(project.zAxis8Bit()->value());
        QCOMPARE(project.undoStack()->count(), 1);
        QCOMPARE(project.undoStack()->undoText(), QStringLiteral("change publish settings"));
        project.undoStack()->undo();
        QVERIFY(project.publishNormalmapPostfix()->value().isEmpty());
        QVERIFY(!project.zAxis8Bit()->value());
    }

    void acceptingUnchangedAddsNothing()
    {
        Project project;
        project.publishNormalmapPostfix()->setValueWithoutUndoAndAnnounceChange(QStringLiteral("_n"));
        PublishDialog dialog(nullptr);
        mSteps.append([](PublishDialog&) { return int(QDialog::Accepted); });
        QCOMPARE(dialog.exec(&project), int(QDialog::Accepted));
        QCOMPARE(project.undoStack()->count(), 0);
    }

    void folderWithoutSuffixIsAccepted()
    {
        QTemporaryDir sprites;
        QTemporaryDir out;
        Project project;
        addBody(project, sprites.filePath(QStringLiteral("hero.png")));
        PublishDialog dialog(nullptr);
        mSteps.append([&out](PublishDialog& d) {
            d.outputDirectoryEdit()->setValue(GFileName(out.path()));
            d.suffixEdit()->clear();
            return int(QDialog::Accepted);
        });
        QCOMPARE(dialog.exec(&project), int(QDialog::Accepted));
        QVERIFY(mBoxes.isEmpty());
        QCOMPARE(QString(project.publishDirectory()->value()), out.path());
        QVERIFY(project.publishNormalmapPostfix()->value().isEmpty());
    }

    void refusesOverwritingSprites_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("neither folder nor suffix") << "" << "";
        QTest::newRow("sprite folder named, no suffix") << "SPRITES" << "";
        QTest::newRow("sprite folder through a dot segment") << "SPRITES/sub/.." << "";
    }
    void refusesOverwritingSprites()
    {
        QFETCH(QString, folder);
        QFETCH(QString, suffix);
        QTemporaryDir sprites;
        QDir(sprites.path()).mkpath(QStringLiteral("sub"));
        QFile(sprites.filePath(QStringLiteral("hero.png"))).open(QIODevice::WriteOnly);
        folder.replace(QStringLiteral("SPRITES"), sprites.path());
        Project project;
        project.publishNormalmapPostfix()->setValueWithoutUndoAndAnnounceChange(QStringLiteral("_old"));
        addBody(project, sprites.filePath(QStringLiteral("hero.png")));

        PublishDialog dialog(nullptr);
        QString shownOnRetry;
        bool transparentOnRetry = false;
        mSteps.append([&](PublishDialog& d) {
            d.outputDirectoryEdit()->setValue(GFileName(folder));
            d.suffixEdit()->setText(suffix);
            d.transparentBackgroundBox()->setChecked(true);
            return int(QDialog::Accepted);
        });
        mSteps.append([&](PublishDialog& d) {
            // Retry keeps what the user typed.
            shownOnRetry = d.outputDirectoryEdit()->value();
            transparentOnRetry = d.transparentBackgroundBox()->isChecked();
            d.suffixEdit()->setText(QStringLiteral("_n"));
            return int(QDialog::Accepted);
        });
        QCOMPARE(dialog.exec(&project), int(QDialog::Accepted));
        QCOMPARE(mBoxes.size(), 1);
        QCOMPARE(mBoxes.first().title, QStringLiteral("Invalid parameters"));
        QCOMPARE(mBoxes.first().text,
                 QStringLiteral("Exporting normal maps without suffix to sprite directory would overwrite sprite images!"));
        QCOMPARE(mBoxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Retry));
        QCOMPARE(mBoxes.first().parent, &dialog);
        QCOMPARE(shownOnRetry, folder);
        QVERIFY(transparentOnRetry);
        QCOMPARE(project.publishNormalmapPostfix()->value(), QStringLiteral("_n"));
        QVERIFY(project.publishTransparentBackground()->value());
    }

    void cancelAfterRefusalChangesNothing()
    {
        Project project;
        PublishDialog dialog(nullptr);
        mSteps.append([](PublishDialog& d) {
            d.suffixEdit()->clear();
            return int(QDialog::Accepted);
        });
        mSteps.append([](PublishDialog&) { return int(QDialog::Rejected); });
        QCOMPARE(dialog.exec(&project), int(QDialog::Rejected));
        QCOMPARE(mBoxes.size(), 1);
        QCOMPARE(project.undoStack()->count(), 0);
    }

    void otherSpriteFormatsAreNotOverwritten()
    {
        QTemporaryDir sprites;
        Project project;
        addBody(project, sprites.filePath(QStringLiteral("hero.jpg")));
        QVERIFY(!PublishDialog::wouldOverwriteSprite(&project, sprites.path(), QString()));
        // ...unless another sprite is that PNG.
        addBody(project, sprites.filePath(QStringLiteral("hero.png")));
        QVERIFY(PublishDialog::wouldOverwriteSprite(&project, sprites.path(), QString()));
        QVERIFY(!PublishDialog::wouldOverwriteSprite(&project, QString(), QStringLiteral("_n")));
    }
};

LUMARETTO_TEST_MAIN(TestPublishDialog)
#include "tst_publishdialog.moc"
