#include "testmain.h"

#include "widgets/gfilepathedit.h"
#include "widgets/gimagebutton.h"
#include "widgets/gscalewidget.h"
#include "widgets/gsvgicon.h"
#include "widgets/icons.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>

namespace {

// Pixels the button paints with some opacity: an empty button paints none.
int paintedPixels(QWidget* button)
{
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 0 && c != button->palette().color(QPalette::Window))
                ++count;
        }
    }
    return count;
}

} // namespace

// Nothing here registers the tool-kit's resources up front: the buttons must
// still show their icons.
class TestGImageButton : public QObject
{
    Q_OBJECT
private slots:
    void iconsWithoutRegistration();
    void look();
    void filePathButtons();
};

void TestGImageButton::iconsWithoutRegistration()
{
    GImageButton button(GSvgIcon(Icons::SmallFolder));
    button.resize(button.sizeHint());
    QVERIFY(QFile::exists(Icons::SmallFolder));
    QVERIFY(paintedPixels(&button) > 20);
}

void TestGImageButton::look()
{
    GImageButton button(GSvgIcon(Icons::SmallList));
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    QCOMPARE(button.styleSheet(), QStringLiteral("QToolButton { background-color: transparent; border: 0 }"
                                                 "QToolButton:hover { background-color: palette(light) }"));
    QVERIFY(!button.sizeHint().isEmpty());
}

void TestGImageButton::filePathButtons()
{
    GDirectoryEdit directory;
    GFileNameEdit fileName;
    GSimpleFilePathEdit simple;
    const QList<GAbstractFilePathEdit*> edits{&directory, &fileName, &simple};
    for (GAbstractFilePathEdit* edit : edits) {
        edit->resize(300, 30);
        edit->show();
        GImageButton* button = edit->dialogButton();
        QVERIFY(button);
        QCOMPARE(button->parent(), edit);
        QCOMPARE(button->toolTip(), QStringLiteral("Open file selector"));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(button->isVisible());
        QVERIFY(button->width() >= 16);
        QVERIFY(paintedPixels(button) > 20);
    }
    GScaleWidget scale;
    scale.resize(200, 30);
    scale.show();
    QVERIFY(scale.presetButton()->isVisible());
    QVERIFY(paintedPixels(scale.presetButton()) > 20);
}

LUMARETTO_TEST_MAIN(TestGImageButton)
#include "tst_gimagebutton.moc"
