#pragma once

#include "base/keyvaluelist.h"
#include "properties/values/gfilename.h"
#include "widgets/gimagebutton.h"
#include "widgets/gpluggablevalidator.h"
#include "widgets/gpropertywidget.h"

#include <QWidget>

class GLineEdit;
class QLineEdit;

// A text field for a path with a button that opens a file or folder dialog.
class GAbstractFilePathEdit : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setDialogTitle(const QString& title) = 0;
    virtual GFileName value() const = 0;
    GImageButton* dialogButton() const { return mButton; }

signals:
    void valueChanged(const GFileName& filename);

public slots:
    virtual void setValue(const GFileName& filename) = 0;

protected:
    // Lays out field and button; the field becomes the focus proxy.
    void buildLayout(QWidget* field);

    GImageButton* mButton = nullptr;
};

// The earlier name, kept for callers that still use it.
using GFilePathEdit = GAbstractFilePathEdit;

// A folder path; remembers the last chosen folder under "last_<property>".
class GDirectoryEdit : public GAbstractFilePathEdit, public GPropertyWidget
{
    Q_OBJECT
public:
    explicit GDirectoryEdit(QWidget* parent = nullptr);
    GFileName value() const override;
    void setPlaceholderText(const QString& text);
    QString placeholderText() const;
    void connectToProperty(QObject* object, const char* property, Direction direction) override;
    GLineEdit* lineEdit() const { return mEdit; }

public slots:
    void setValue(const GFileName& filename) override;
    void setError(const QString& error);
    void triggerDialog();
    void setDialogTitle(const QString& dialogTitle) override;
    void setDialogFileTypes(const QString& fileTypes);
    void stringChanged(const QString& text);

private:
    GLineEdit* mEdit;
    QString mDialogTitle;
    QString mFileTypes;
};

// A file path for opening or saving, checked by its owner's validators.
class GFileNameEdit : public GAbstractFilePathEdit, public GPluggableValidator<QString>, public GPropertyWidget
{
    Q_OBJECT
public:
    enum Mode { OpenFile = 0, SaveFile = 1 };

    explicit GFileNameEdit(QWidget* parent = nullptr);
    void setMode(Mode mode) { mMode = mode; }
    void setPlaceholderText(const QString& text);
    GFileName value() const override;
    QString connectedProperty() const;
    QString lastUsedDirectory() const;
    bool useDoubleExtensionWorkaround() const;
    bool hasValidExtension(const QString& name) const;
    GValidationStateList validateLineEdit(QWidget* widget, QString text);
    void connectToProperty(QObject* object, const char* property, Direction direction) override;
    GLineEdit* lineEdit() const { return mEdit; }

signals:
    void fileSelected(const GFileName& filename);

public slots:
    void setValue(const GFileName& filename) override;
    void setValue(const QString& filename) { setValue(GFileName(filename)); }
    void triggerDialog();
    void cleanPressed();
    void setDialogTitle(const QString& dialogTitle) override;
    void setFileFilter(const QString& filter, const QString& description, bool addMatchAllFilter = true);
    void setFileExtensions(const QList<QString>& extension, const QString& description,
                           bool addMatchAllFilter = true);
    void setDefaultDirectory(const QString& directory);
    void setSuggestedSaveName(const QString& suggestedPath);
    void stringChanged(const QString& value);
    void revalidate();

private:
    GLineEdit* mEdit;
    QString mDialogTitle;
    KeyValueList<QString> mFilters;
    bool mAddMatchAll = true;
    QString mDefaultDirectory;
    QString mSuggestedSaveName;
    Mode mMode = SaveFile;
};

// A path field without binding or validation; every keystroke announces.
class GSimpleFilePathEdit : public GAbstractFilePathEdit
{
    Q_OBJECT
public:
    enum Mode { OpenFile = 0, SaveFile = 1, Directory = 2 };

    explicit GSimpleFilePathEdit(QWidget* parent = nullptr);
    void setMode(Mode mode) { mMode = mode; }
    void setSettingsKey(const QString& key) { mSettingsKey = key; }
    void setPlaceholderText(const QString& text);
    void setDialogTitle(const QString& title) override { mDialogTitle = title; }
    void setDefaultDirectory(const QString& directory) { mDefaultDirectory = directory; }
    void setFileExtensions(const QList<QString>& extensions, const QString& description, bool addMatchAllFilter);
    void disableNativeFileDialog() { mNativeDisabled = true; }
    GFileName value() const override;
    void setValue(const GFileName& filename) override;
    void triggerDialog();
    void showDirectorySelector();
    void showFileSelector();
    QString getDefaultPath(const QString& text) const;
    void setValueFromFileDialog(const QString& path);
    QLineEdit* lineEdit() const { return mEdit; }

private:
    QLineEdit* mEdit;
    QString mDialogTitle;
    KeyValueList<QString> mFilters;
    bool mAddMatchAll = true;
    QString mDefaultDirectory;
    QString mSettingsKey;
    Mode mMode = OpenFile;
    bool mNativeDisabled = false;
};
