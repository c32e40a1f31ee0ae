/*
 * Builds the preferences form, loads it from the global settings in the constructor and writes it
 * back only after the user accepts. In between, the values live in the three editing widgets
 * alone, so cancelling leaves the settings untouched. Loading happens once per instance, so a new
 * dialog is needed to pick up settings that were changed elsewhere.
 */
#include "window/preferencesdialog.h"

#include "widgets/gcolorbutton.h"
#include "widgets/gfilepathedit.h"
#include "widgets/gmodaldialogs.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

PreferencesDialog::PreferencesDialog(QWidget* parent)
    : QDialog(parent, Qt::Sheet)
{
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(tr("Preferences"));
    resize(439, 233);

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));

    auto* gridRow = new QHBoxLayout();
    gridRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* gridLabel = new QLabel(tr("Grid colors:"), this);
    gridLabel->setObjectName(QStringLiteral("label_3"));
    // This is a copy of the label's own font, so only the weight differs from the style's default.
    // The pattern heading below reuses it.
    QFont bold = gridLabel->font();
    bold.setWeight(QFont::Bold);
    gridLabel->setFont(bold);
    gridRow->addWidget(gridLabel);
    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    mGridColor1 = new GColorButton(this);
    mGridColor1->setObjectName(QStringLiteral("mGridColor1"));
    mGridColor1->setText(QStringLiteral("..."));
    mGridColor2 = new GColorButton(this);
    mGridColor2->setObjectName(QStringLiteral("mGridColor2"));
    mGridColor2->setText(QStringLiteral("..."));
    buttons->addWidget(mGridColor1);
    buttons->addWidget(mGridColor2);
    gridRow->addLayout(buttons);
    // The expanding spacer takes the spare width and keeps the colour buttons next to their label.
    gridRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(gridRow);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    auto* patterns = new QVBoxLayout();
    patterns->setObjectName(QStringLiteral("verticalLayout"));
    auto* patternLabel = new QLabel(tr("Custom pattern directory:"), this);
    patternLabel->setObjectName(QStringLiteral("label"));
    patternLabel->setFont(bold);
    patterns->addWidget(patternLabel);
    mPatternDirectory = new GDirectoryEdit(this);
    mPatternDirectory->setObjectName(QStringLiteral("mPatternDirectory"));
    patterns->addWidget(mPatternDirectory);
    auto* hint = new QLabel(tr("The \"Structure\" tool loads its pattern images from this directory. You have to "
                               "re-open your LM project after changing the directory or updating its content"),
                            this);
    hint->setObjectName(QStringLiteral("label_2"));
    // Without wrapping, this long text would ask for its full width on one line and stretch the
    // dialog.
    hint->setWordWrap(true);
    patterns->addWidget(hint);
    patterns->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    outer->addLayout(patterns);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    box->setObjectName(QStringLiteral("buttonBox"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(box);

    // Loading needs the widgets to exist, so it comes last. The "patterns" key must match the one
    // in execAndStore, or the edited folder would be saved under a different entry than the one
    // read here.
    mPatternDirectory->setValue(GFileName(mSettings.imagePath(QStringLiteral("patterns"))));
    mGridColor1->setColor(QColor::fromRgba(mSettings.gridColor1()));
    mGridColor2->setColor(QColor::fromRgba(mSettings.gridColor2()));
}

void PreferencesDialog::execAndStore()
{
    // Every result other than Accepted ends here, before the first setter runs.
    if (GModalDialogs::exec(*this) != QDialog::Accepted)
        return;
    mSettings.setImagePath(QStringLiteral("patterns"), mPatternDirectory->value());
    // QColor::rgb() reports an alpha of 255 whatever the colour's own alpha is, so grid colours
    // are stored opaque.
    mSettings.setGridColor1(mGridColor1->color().rgb());
    mSettings.setGridColor2(mGridColor2->color().rgb());
}
