#include "testmain.h"

#include "base/gsettingsbase.h"
#include "widgets/brqtoolsresources.h"
#include "widgets/gimagebutton.h"
#include "widgets/gscalewidget.h"
#include "widgets/gwidgetstyles.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A scale property whose setter may clamp, as a document's would.
class Target : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)
public:
    double scale() const { return mScale; }
    void setScale(double s)
    {
        ++writes;
        if (clampAt > 0)
            s = qMin(s, clampAt);
        if (s == mScale)
            return;
        mScale = s;
        emit scaleChanged(s);
    }
    int writes = 0;
    double clampAt = 0;
signals:
    void scaleChanged(double);

private:
    double mScale = 1.5;
};

void loseFocus(QLineEdit* edit)
{
    QFocusEvent event(QEvent::FocusOut);
    QApplication::sendEvent(edit, &event);
}

bool hasErrorLook(const QLineEdit* edit)
{
    return edit->styleSheet() == GWidgetStyles::LineEdit_ErrorStyle();
}

} // namespace

class TestGScaleWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        GSettingsBase::setIniFile(mDir.filePath(QStringLiteral("settings.ini")));
        initBrqToolsResources();
    }
    void cleanupTestCase() { GSettingsBase::setIniFile(QString()); }

    void construction();
    void texts_data();
    void texts();
    void typingZeroThenLeaving();
    void outOfRangeIsWrittenThenRestored();
    void unboundKeepsTextOnFocusOut();
    void presets();
    void setValueKeepsEquivalentText();
    void bindingFollowsProperty();

private:
    QTemporaryDir mDir;
};

void TestGScaleWidget::construction()
{
    GScaleWidget w;
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("1"));
    QCOMPARE(w.getDouble(), 1.0);
    QCOMPARE(w.focusProxy(), w.lineEdit());
    QCOMPARE(w.lineEdit()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(w.lineEdit()->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(w.validator()->notation(), QDoubleValidator::StandardNotation);
    QCOMPARE(w.validator()->decimals(), 6);
    QCOMPARE(w.validator()->locale(), QLocale::c());
    QVERIFY(!w.presetButton()->icon().isNull());
    QCOMPARE(w.presetButton()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(w.presetMenu()->parent(), w.presetButton());
    QVERIFY(!hasErrorLook(w.lineEdit()));
}

void TestGScaleWidget::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("errorLook");
    // The range is 0.1 to 10 in every row.
    QTest::newRow("in range") << "2.5" << true << 2.5 << false;
    QTest::newRow("bottom") << "0.1" << true << 0.1 << false;
    QTest::newRow("top") << "10" << true << 10.0 << false;
    QTest::newRow("above range") << "20" << true << 20.0 << true;
    QTest::newRow("below range") << "0.05" << true << 0.05 << true;
    QTest::newRow("negative") << "-3" << true << -3.0 << true;
    QTest::newRow("zero") << "0" << false << 0.0 << true;
    QTest::newRow("not a number") << "abc" << false << 0.0 << true;
    QTest::newRow("empty") << "" << false << 0.0 << true;
    QTest::newRow("comma") << "2,5" << false << 0.0 << true;
    QTest::newRow("infinite") << "inf" << false << 0.0 << true;
    QTest::newRow("nan") << "nan" << false << 0.0 << true;
}

void TestGScaleWidget::texts()
{
    QFETCH(QString, text);
    QFETCH(bool, announced);
    QFETCH(double, value);
    QFETCH(bool, errorLook);

    Target target;
    GScaleWidget w;
    w.setRange(0.1, 10);
    w.connectToProperty(&target, "scale", GPropertyWidget::Bidirectional);
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("1.5"));
    target.writes = 0;
    QSignalSpy spy(&w, &GScaleWidget::valueChanged);

    w.lineEdit()->setText(text);
    if (announced) {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toDouble(), value);
        QCOMPARE(target.scale(), value);
        QCOMPARE(w.getDouble(), value);
    } else {
        QCOMPARE(spy.count(), 0);
        QCOMPARE(target.writes, 0);
        QCOMPARE(target.scale(), 1.5);
    }
    QCOMPARE(hasErrorLook(w.lineEdit()), errorLook);
}

void TestGScaleWidget::typingZeroThenLeaving()
{
    Target target;
    GScaleWidget w;
    w.connectToProperty(&target, "scale", GPropertyWidget::Bidirectional);
    QSignalSpy spy(&w, &GScaleWidget::valueChanged);
    w.lineEdit()->selectAll();
    QTest::keyClicks(w.lineEdit(), QStringLiteral("0"));
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("0"));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(target.scale(), 1.5);

    loseFocus(w.lineEdit());
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("1.5"));
    QVERIFY(!hasErrorLook(w.lineEdit()));
    // The restored text announces the property's own value.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toDouble(), 1.5);
}

void TestGScaleWidget::outOfRangeIsWrittenThenRestored()
{
    Target target;
    GScaleWidget w;
    w.setRange(0.1, 10);
    w.connectToProperty(&target, "scale", GPropertyWidget::Bidirectional);
    QSignalSpy spy(&w, &GScaleWidget::valueChanged);
    w.lineEdit()->selectAll();
    QTest::keyClicks(w.lineEdit(), QStringLiteral("20"));
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("20"));
    QVERIFY(hasErrorLook(w.lineEdit()));
    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.last().first().toDouble(), 20.0);
    QCOMPARE(target.scale(), 20.0);
    // The property holds 20 too, so leaving keeps the text and its warning.
    loseFocus(w.lineEdit());
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("20"));
    QVERIFY(hasErrorLook(w.lineEdit()));

    // A property that refuses the entry puts its own value back at once.
    Target clamping;
    clamping.clampAt = 10;
    GScaleWidget other;
    other.setRange(0.1, 10);
    other.connectToProperty(&clamping, "scale", GPropertyWidget::Bidirectional);
    other.lineEdit()->selectAll();
    QTest::keyClicks(other.lineEdit(), QStringLiteral("20"));
    QCOMPARE(clamping.scale(), 10.0);
    QCOMPARE(other.lineEdit()->text(), QStringLiteral("10"));
    QVERIFY(!hasErrorLook(other.lineEdit()));
}

void TestGScaleWidget::unboundKeepsTextOnFocusOut()
{
    GScaleWidget w;
    w.setRange(0.1, 10);
    w.lineEdit()->setText(QStringLiteral("0"));
    loseFocus(w.lineEdit());
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("0"));
    QVERIFY(hasErrorLook(w.lineEdit()));
}

void TestGScaleWidget::presets()
{
    Target target;
    GScaleWidget w;
    w.connectToProperty(&target, "scale", GPropertyWidget::Bidirectional);
    w.addPreset(QStringLiteral("50%"), 0.5);
    w.addPreset(QStringLiteral("200%"), 2.0);
    const QList<QAction*> actions = w.presetMenu()->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("50%"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("200%"));

    QSignalSpy spy(&w, &GScaleWidget::valueChanged);
    actions.at(1)->trigger();
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("2"));
    QCOMPARE(target.scale(), 2.0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toDouble(), 2.0);

    // The preset already shown: nothing to do.
    actions.at(1)->trigger();
    QCOMPARE(spy.count(), 1);
}

void TestGScaleWidget::setValueKeepsEquivalentText()
{
    GScaleWidget w;
    w.lineEdit()->setText(QStringLiteral("2.50"));
    QSignalSpy spy(&w, &GScaleWidget::valueChanged);
    w.setValue(2.5);
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("2.50"));
    QCOMPARE(spy.count(), 0);

    w.setDouble(2.5);
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("2.5"));

    // Six significant digits, C locale whatever the default is.
    QLocale::setDefault(QLocale(QLocale::German));
    w.setValue(1.0 / 3.0);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("0.333333"));
    w.setValue(1234567.0);
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("1.23457e+06"));
}

void TestGScaleWidget::bindingFollowsProperty()
{
    Target target;
    GScaleWidget w;
    w.connectToProperty(&target, "scale", GPropertyWidget::Bidirectional);
    QSignalSpy spy(&w, &GScaleWidget::valueChanged);
    target.setScale(4);
    QCOMPARE(w.lineEdit()->text(), QStringLiteral("4"));
    // Set from the property, the text still announces the value once.
    QCOMPARE(spy.count(), 1);

    GScaleWidget oneWay;
    Target other;
    oneWay.connectToProperty(&other, "scale", GPropertyWidget::WidgetToObject);
    QCOMPARE(oneWay.lineEdit()->text(), QStringLiteral("1"));
    oneWay.lineEdit()->setText(QStringLiteral("3"));
    QCOMPARE(other.scale(), 3.0);
}

LUMARETTO_TEST_MAIN(TestGScaleWidget)
#include "tst_gscalewidget.moc"
