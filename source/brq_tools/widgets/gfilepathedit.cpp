#include "widgets/gfilepathedit.h"

#include "widgets/gfiledialog.h"
#include "base/gsettingsbase.h"
#include "widgets/gimagebutton.h"
#include "widgets/glineedit.h"
#include "widgets/gsvgicon.h"
#include "widgets/icons.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

QString lastKey(const char* property)
{
    return QStringLiteral("last_%1").arg(QString::fromUtf8(property));
}

} // namespace

void GAbstractFilePathEdit::buildLayout(QWidget* field)
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(0, 0, 0, 0);
    mButton = new GImageButton(GSvgIcon(Icons::SmallFolder), this);
    mButton->setToolTip(tr("Open file selector"));
    layout->addWidget(field);
    layout->addWidget(mButton);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(field);
}

// ---------------------------------------------------------------------------

GDirectoryEdit::GDirectoryEdit(QWidget* parent)
    : GAbstractFilePathEdit(parent)
    , mEdit(new GLineEdit(this))
{
    mEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    buildLayout(mEdit);
    connect(mEdit, &GLineEdit::stringValueChanged, this, &GDirectoryEdit::stringChanged);
    connect(mButton, &QToolButton::pressed, this, &GDirectoryEdit::triggerDialog);
}

GFileName GDirectoryEdit::value() const
{
    return GFileName(mEdit->text());
}

void GDirectoryEdit::setPlaceholderText(const QString& text)
{
    mEdit->setPlaceholderText(text);
}

QString GDirectoryEdit::placeholderText() const
{
    return mEdit->placeholderText();
}

void GDirectoryEdit::connectToProperty(QObject* object, const char* property, Direction direction)
{
    GPropertyWidget::connectToProperty<GFileName>(object, property, this, "setValue(GFileName)", direction);
}

void GDirectoryEdit::setValue(const GFileName& filename)
{
    if (mEdit->text() != filename) {
        mEdit->setText(filename);
        emit valueChanged(filename);
    }
    writeProperty(QVariant::fromValue(filename));
}

void GDirectoryEdit::setError(const QString&)
{
}

void GDirectoryEdit::triggerDialog()
{
    QString start;
    if (!mEdit->text().isEmpty()) {
        start = QFileInfo(mEdit->text()).absoluteFilePath();
    } else if (boundProperty()) {
        start = GSettingsBase().value(lastKey(boundProperty())).toString();
    }
    if (start.isEmpty() && !mEdit->placeholderText().isEmpty()) {
        QDir dir(mEdit->placeholderText());
        if (dir.exists() || dir.cdUp())
            start = dir.absolutePath();
    }
    const QString chosen =
        GFileDialog::getExistingDirectory(this, mDialogTitle, start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return;
    if (boundProperty())
        GSettingsBase().setValue(lastKey(boundProperty()), QDir(chosen).absolutePath());
    setValue(GFileName(chosen));
}

void GDirectoryEdit::setDialogTitle(const QString& dialogTitle)
{
    mDialogTitle = dialogTitle;
}

void GDirectoryEdit::setDialogFileTypes(const QString& fileTypes)
{
    mFileTypes = fileTypes;
}

void GDirectoryEdit::stringChanged(const QString& text)
{
    setValue(GFileName(text));
    emit valueChanged(GFileName(text));
}

// ---------------------------------------------------------------------------

GFileNameEdit::GFileNameEdit(QWidget* parent)
    : GAbstractFilePathEdit(parent)
    , mEdit(new GLineEdit(this))
{
    mEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mEdit->addValidator(this, &GFileNameEdit::validateLineEdit);
    buildLayout(mEdit);
    connect(mEdit, &GLineEdit::stringValueChanged, this, &GFileNameEdit::stringChanged);
    connect(mButton, &QToolButton::clicked, this, &GFileNameEdit::triggerDialog);
}

void GFileNameEdit::setPlaceholderText(const QString& text)
{
    mEdit->setPlaceholderText(text);
}

GFileName GFileNameEdit::value() const
{
    return GFileName(mEdit->text());
}

QString GFileNameEdit::connectedProperty() const
{
    return boundProperty() ? QString::fromUtf8(boundProperty()) : QString();
}

QString GFileNameEdit::lastUsedDirectory() const
{
    if (!boundProperty())
        return QString();
    return GSettingsBase().value(lastKey(boundProperty())).toString();
}

bool GFileNameEdit::useDoubleExtensionWorkaround() const
{
    for (const QString& key : mFilters.keys()) {
        if (key.lastIndexOf(QLatin1Char('.')) != 0)
            return true;
    }
    return false;
}

bool GFileNameEdit::hasValidExtension(const QString& name) const
{
    for (const QString& key : mFilters.keys()) {
        if (name.endsWith(key))
            return true;
    }
    return false;
}

GValidationStateList GFileNameEdit::validateLineEdit(QWidget*, QString text)
{
    return runValidation(this, text);
}

void GFileNameEdit::connectToProperty(QObject* object, const char* property, Direction direction)
{
    GPropertyWidget::connectToProperty<GFileName>(object, property, this, "setValue(GFileName)", direction);
}

void GFileNameEdit::setValue(const GFileName& filename)
{
    if (mEdit->text() != filename)
        mEdit->setText(filename);
    if (QObject* object = boundObject()) {
        if (object->property(boundProperty()).value<GFileName>() != filename)
            writeProperty(QVariant::fromValue(filename));
    }
}

void GFileNameEdit::triggerDialog()
{
    QString start;
    bool checkExists = true;
    const QString text = mEdit->text();
    if (!text.isEmpty()) {
        // An application bundle is a folder: start beside it, not inside.
        start = text.endsWith(QLatin1String(".app")) ? QFileInfo(text).absolutePath() : QFileInfo(text).absoluteFilePath();
    } else if (mMode == SaveFile && !mSuggestedSaveName.isEmpty()) {
        start = mSuggestedSaveName;
    } else {
        start = lastUsedDirectory();
        if (start.isEmpty()) {
            start = mDefaultDirectory;
            checkExists = false;
        }
    }
    if (checkExists) {
        const QFileInfo info(start);
        if (!info.exists() && !info.dir().exists())
            start = mDefaultDirectory;
    }
    const bool workaround = useDoubleExtensionWorkaround();
    const KeyValueList<QString> filters = workaround ? KeyValueList<QString>() : mFilters;
    QString chosen = mMode == SaveFile ?
        GFileDialog::getSaveFileName(this, mDialogTitle, start, filters, mAddMatchAll, true) :
        GFileDialog::getOpenFileName(this, mDialogTitle, start, filters, mAddMatchAll, true);
    if (chosen.isEmpty())
        return;
    if (workaround && !hasValidExtension(chosen) && !mFilters.isEmpty())
        chosen += mFilters.keys().first();
    if (boundProperty())
        GSettingsBase().setValue(lastKey(boundProperty()), QFileInfo(chosen).absolutePath());
    setValue(GFileName(chosen));
    emit fileSelected(GFileName(chosen));
}

void GFileNameEdit::cleanPressed()
{
    setValue(GFileName());
}

void GFileNameEdit::setDialogTitle(const QString& dialogTitle)
{
    mDialogTitle = dialogTitle;
}

void GFileNameEdit::setFileFilter(const QString& filter, const QString& description, bool addMatchAllFilter)
{
    mFilters.clear();
    mAddMatchAll = addMatchAllFilter;
    mFilters.append(filter.startsWith(QLatin1Char('*')) ? filter.mid(1) : filter, description);
}

void GFileNameEdit::setFileExtensions(const QList<QString>& extension, const QString& description,
                                      bool addMatchAllFilter)
{
    mFilters.clear();
    mAddMatchAll = addMatchAllFilter;
    for (const QString& e : extension)
        mFilters.append(QLatin1Char('.') + e, description);
}

void GFileNameEdit::setDefaultDirectory(const QString& directory)
{
    mDefaultDirectory = directory;
}

void GFileNameEdit::setSuggestedSaveName(const QString& suggestedPath)
{
    mSuggestedSaveName = suggestedPath;
}

void GFileNameEdit::stringChanged(const QString& value)
{
    setValue(GFileName(value));
    emit valueChanged(GFileName(value));
}

void GFileNameEdit::revalidate()
{
    mEdit->revalidate();
}

// ---------------------------------------------------------------------------

GSimpleFilePathEdit::GSimpleFilePathEdit(QWidget* parent)
    : GAbstractFilePathEdit(parent)
    , mEdit(new QLineEdit(this))
{
    mEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buildLayout(mEdit);
    connect(mEdit, &QLineEdit::textEdited, this, [this](const QString& text) { emit valueChanged(GFileName(text)); });
    connect(mButton, &QToolButton::clicked, this, &GSimpleFilePathEdit::triggerDialog);
}

void GSimpleFilePathEdit::setPlaceholderText(const QString& text)
{
    mEdit->setPlaceholderText(text);
}

void GSimpleFilePathEdit::setFileExtensions(const QList<QString>& extensions, const QString& description,
                                            bool addMatchAllFilter)
{
    mFilters.clear();
    mAddMatchAll = addMatchAllFilter;
    for (const QString& e : extensions)
        mFilters.append(QLatin1Char('.') + e, description);
}

GFileName GSimpleFilePathEdit::value() const
{
    return GFileName(mEdit->text());
}

void GSimpleFilePathEdit::setValue(const GFileName& filename)
{
    if (mEdit->text() != filename)
        mEdit->setText(filename);
}

void GSimpleFilePathEdit::triggerDialog()
{
    if (mMode == Directory)
        showDirectorySelector();
    else
        showFileSelector();
}

void GSimpleFilePathEdit::showDirectorySelector()
{
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (mNativeDisabled)
        options |= QFileDialog::DontUseNativeDialog;
    setValueFromFileDialog(GFileDialog::getExistingDirectory(this, mDialogTitle, getDefaultPath(mEdit->text()), options));
}

void GSimpleFilePathEdit::showFileSelector()
{
    QFileDialog::Options options;
    if (mNativeDisabled)
        options |= QFileDialog::DontUseNativeDialog;
    const QString start = getDefaultPath(mEdit->text());
    setValueFromFileDialog(mMode == SaveFile ?
        GFileDialog::getSaveFileName(this, mDialogTitle, start, mFilters, mAddMatchAll, true, options) :
        GFileDialog::getOpenFileName(this, mDialogTitle, start, mFilters, mAddMatchAll, true, options));
}

QString GSimpleFilePathEdit::getDefaultPath(const QString& text) const
{
    if (!text.isEmpty())
        return text;
    if (!mSettingsKey.isEmpty()) {
        const QString stored = GSettingsBase().value(mSettingsKey).toString();
        if (!stored.isEmpty() && QFileInfo::exists(stored))
            return stored;
    }
    return mDefaultDirectory;
}

void GSimpleFilePathEdit::setValueFromFileDialog(const QString& path)
{
    // A cancelled dialog must leave the remembered folder alone.
    if (path.isEmpty())
        return;
    if (!mSettingsKey.isEmpty()) {
        const QFileInfo info(path);
        GSettingsBase().setValue(mSettingsKey, info.isDir() ? path : info.absolutePath());
    }
    if (mEdit->text() != path) {
        mEdit->setText(path);
        emit valueChanged(GFileName(path));
    }
}
