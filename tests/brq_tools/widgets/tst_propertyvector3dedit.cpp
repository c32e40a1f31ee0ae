/*
 * Covers the vector row, which displays a three-part vector as plain text in a label. It checks
 * the text for agreeing, differing and unbound properties.
 */
#include "testmain.h"

#include "propertyeditfixture.h"

#include "widgets/propertyvector3dedit.h"

using namespace editfix;

class TestPropertyVector3DEdit : public QObject
{
    Q_OBJECT

private slots:
    void showsTheVectorAsText()
    {
        Document doc(2);
        for (int i = 0; i < 2; ++i)
            doc.at<PropertyVector3D>(i, QStringLiteral("v"))->setValueWithoutUndoAndAnnounceChange(QVector3D(1, 0.5f, 2));
        QWidget parent;
        PropertyVector3DEdit edit(&parent, &Descriptions::instance().vector, &doc);
        QVERIFY(edit.label()->text().isEmpty());
        edit.setProperties(doc.bound<PropertyVector3D>(QStringLiteral("v")));
        QCOMPARE(edit.label()->text(), QStringLiteral("(1, 0.5, 2)"));
        // One differing component, z being 3 instead of 2, is enough to replace the numbers with
        // the multi-state text.
        doc.at<PropertyVector3D>(1, QStringLiteral("v"))->setValue(QVector3D(1, 0.5f, 3), QStringLiteral("x"));
        settle();
        QCOMPARE(edit.label()->text(), QStringLiteral("multiple values"));
        edit.setProperties({});
        QVERIFY(edit.label()->text().isEmpty());
        // Unlike the string editor, the label stays enabled when nothing is bound; just its text
        // is cleared.
        QVERIFY(edit.label()->isEnabled());
    }
};

LUMARETTO_TEST_MAIN(TestPropertyVector3DEdit)
#include "tst_propertyvector3dedit.moc"
