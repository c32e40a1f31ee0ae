/*
 * Edits a project's normal map export settings in a form and writes them back after a check. The
 * form is filled from the project, then shown again and again until the user cancels or picks a
 * folder and suffix whose output files miss all sprite images. That check predicts the output path
 * of each sprite and compares it with the paths of all sprites. The project stays unchanged until
 * the check has passed.
 */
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

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>

namespace {

// Brings two spellings of one path to the same text. canonicalFilePath resolves links and dots but
// returns an empty string for a file that does not exist, which is normal for an image not
// exported yet. The fallback then tidies the absolute path without following links: a missing
// /a/../b/x.png becomes /b/x.png.
QString comparablePath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

PublishDialog::PublishDialog(QWidget* parent)
    : QDialog(parent, Qt::Sheet)
{
    setObjectName(QStringLiteral("PublishDialog"));
    setWindowTitle(tr("Publish..."));
    resize(463, 239);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(12);
    auto* heading = new QLabel(tr("<b>Generate normal map images:</b>"), this);
    heading->setObjectName(QStringLiteral("label_4"));
    heading->setTextFormat(Qt::RichText);
    layout->addWidget(heading);

    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    // The check boxes carry no text of their own, so the label in column 0 is what names them.
    auto addRow = [this, grid](int row, const char* labelName, const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
    };
    mOutputDirectory = new GDirectoryEdit(this);
    mOutputDirectory->setObjectName(QStringLiteral("mOutputDirectory"));
    // The hint tells what an empty field means, and wouldOverwriteSprite treats an empty directory
    // in the same way. The text is looked up in the "QDialog" translation context, not in this
    // class's own.
    mOutputDirectory->setPlaceholderText(QCoreApplication::translate("QDialog", "same directory as sprite image"));
    addRow(0, "mOutputDirectoryLabel", tr("Output directory:"), mOutputDirectory);
    mSuffix = new QLineEdit(this);
    mSuffix->setObjectName(QStringLiteral("mSuffix"));
    addRow(1, "mSuffixLabel", tr("Normal map suffix:"), mSuffix);
    mTransparentBackground = new QCheckBox(this);
    mTransparentBackground->setObjectName(QStringLiteral("mTransparentBackground"));
    addRow(2, "mTransparentBackgroundLabel", tr("Transparent background"), mTransparentBackground);
    mInvertYAxis = new QCheckBox(this);
    mInvertYAxis->setObjectName(QStringLiteral("mInvertYAxis"));
    addRow(3, "mInvertYAxisLabel", tr("Invert y axis"), mInvertYAxis);
    mZAxisCombobox = new QComboBox(this);
    mZAxisCombobox->setObjectName(QStringLiteral("mZAxisCombobox"));
    // The order of the entries matters: fill and exec take index 0 for 7 bit and index 1 for 8
    // bit.
    mZAxisCombobox->addItem(tr("7 bit, best compatibility"));
    mZAxisCombobox->addItem(tr("8 bit, shader support required"));
    addRow(4, "mZAxis8BitLabel", tr("Z axis"), mZAxisCombobox);
    layout->addLayout(grid);
    layout->addItem(new QSpacerItem(20, 2, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    box->setObjectName(QStringLiteral("buttonBox"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    setTabOrder(mOutputDirectory, mSuffix);
    setTabOrder(mSuffix, mTransparentBackground);
    setTabOrder(mTransparentBackground, mInvertYAxis);
}

void PublishDialog::fill(const Project* project)
{
    const QString directory = project->publishDirectory()->value();
    QString suffix = project->publishNormalmapPostfix()->value();
    // Both fields empty is a pair the check refuses, so the form proposes a suffix. With a
    // directory set, an empty suffix stays empty. The proposal reaches the project only when the
    // user accepts.
    if (directory.isEmpty() && suffix.isEmpty())
        suffix = QStringLiteral("_n");
    mOutputDirectory->setValue(GFileName(directory));
    mSuffix->setText(suffix);
    mTransparentBackground->setChecked(project->publishTransparentBackground()->value());
    mInvertYAxis->setChecked(project->invertYAxis()->value());
    mZAxisCombobox->setCurrentIndex(project->zAxis8Bit()->value() ? 1 : 0);
}

bool PublishDialog::wouldOverwriteSprite(const Project* project, const QString& directory, const QString& suffix)
{
    // No folder and no suffix is refused at once, without a look at the sprites, so this holds for
    // a project without bodies too.
    if (directory.isEmpty() && suffix.isEmpty())
        return true;
    // All sprite paths are gathered first because one sprite's output may hit another sprite. With
    // hero.png and hero_n.png in one folder and the suffix "_n", the output for hero.png is
    // hero_n.png, which is in the set.
    QSet<QString> sprites;
    for (int i = 0; i < project->bodies()->count(); ++i)
        sprites.insert(comparablePath(project->bodies()->at(i)->sprite()->filename()->value()));
    for (int i = 0; i < project->bodies()->count(); ++i) {
        const QFileInfo sprite(project->bodies()->at(i)->sprite()->filename()->value());
        const QString folder = directory.isEmpty() ? sprite.absolutePath() : directory;
        // Only the last extension is dropped and the result always ends in .png: hero.v2.jpg with
        // "_n" gives hero.v2_n.png.
        const QString target = QDir(folder).filePath(sprite.completeBaseName() + suffix + QStringLiteral(".png"));
        if (sprites.contains(comparablePath(target)))
            return true;
    }
    return false;
}

// Cancelling returns from inside the loop; the break is the only way to the code that stores the
// values.
int PublishDialog::exec(Project* project)
{
    fill(project);
    for (;;) {
        if (GModalDialogs::exec(*this) != QDialog::Accepted)
            return QDialog::Rejected;
        const QString directory = mOutputDirectory->value();
        const QString suffix = mSuffix->text();
        if (!wouldOverwriteSprite(project, directory, suffix))
            break;
        GModalDialogs::MessageBox box;
        box.icon = QMessageBox::Critical;
        box.parent = this;
        box.title = QCoreApplication::translate("QDialog", "Invalid parameters");
        box.text = QCoreApplication::translate(
            "QDialog", "Exporting normal maps without suffix to sprite directory would overwrite sprite images!");
        // Retry is the only button, so the result of the message box is not needed and the loop
        // simply shows the form again.
        box.buttons = QMessageBox::Retry;
        GModalDialogs::show(box);
        // The form keeps what the user typed, so Retry lets them fix one field.
    }

    // The block lives until the function returns, so all the setValue calls below fall inside it
    // and undo together.
    GUndoStack::MacroBlock block = project->undoStack()->createMacroBlock(QStringLiteral("change publish settings"), true);
    block.setRollbackIfEmpty();
    project->publishDirectory()->setValue(GFileName(mOutputDirectory->value()), QStringLiteral("change output directory"));
    project->publishNormalmapPostfix()->setValue(mSuffix->text(), QStringLiteral("change normalmap postfix"));
    project->publishTransparentBackground()->setValue(mTransparentBackground->isChecked(),
                                                      QStringLiteral("change background color"));
    project->invertYAxis()->setValue(mInvertYAxis->isChecked(), QStringLiteral("change y axis settings"));
    // This is the reverse of the mapping in fill: index 1 stores true, the other entry false.
    project->zAxis8Bit()->setValue(mZAxisCombobox->currentIndex() == 1, QStringLiteral("change z axis settings"));
    return QDialog::Accepted;
}
