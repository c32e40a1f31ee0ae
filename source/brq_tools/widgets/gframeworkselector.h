#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QStyledItemDelegate>
#include <QUrl>

#include <functional>
#include <memory>

class QItemSelectionModel;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class Ui_GFrameworkSelector;

// The caller's description of one target framework (an export data format).
class GFrameworkDescription
{
public:
    virtual ~GFrameworkDescription() = default;
    virtual QString identifier() const = 0;
    virtual QString displayName() const = 0;
    virtual QIcon icon() const = 0;
};

// Picks the target framework of a project from a searchable list in three
// sections (popular, generic, all), or converts a project to another one.
class GFrameworkSelector : public QDialog
{
    Q_OBJECT
public:
    // Turns a page key into its web address; the application installs it.
    using UrlLookup = std::function<QUrl(const QString& key)>;

    GFrameworkSelector(QWidget* parent, const QList<const GFrameworkDescription*>& popular,
                       const QList<const GFrameworkDescription*>& generic,
                       const QList<const GFrameworkDescription*>& all, const QString& current);
    ~GFrameworkSelector() override;

    void setTitle(const QString& windowTitle, const QString& labelText);
    bool applyDefaultSettingsChecked() const;
    // The identifier of the accepted row; empty until one was chosen.
    QString selectedFramework() const { return mSelected; }

    static void setUrlLookup(const UrlLookup& lookup);

    QStandardItemModel* itemModel() const { return mModel; }
    QSortFilterProxyModel* proxyModel() const { return mProxy; }
    QItemSelectionModel* selectionModel() const { return mSelection; }
    QPushButton* okButton() const { return mOkButton; }

protected:
    void addSeparator(const QString& title);
    void addFrameworksToList(const QList<const GFrameworkDescription*>& list, bool featured);

public slots:
    void createButtonClicked();
    void createExporterClicked();
    void frameworkSelectionChanged();
    void frameworkDoubleClicked(const QModelIndex& index);
    void setFilter(const QString& text);
    void filterFinished();

private:
    void choose(const QModelIndex& proxyIndex);

    std::unique_ptr<Ui_GFrameworkSelector> mUi;
    QPushButton* mOkButton = nullptr;
    QString mSelected;
    QString mCurrent;
    QSortFilterProxyModel* mProxy;
    QStandardItemModel* mModel;
    QItemSelectionModel* mSelection;
};

// Draws the section rows ("---" and a title) as a centred title between two
// lines; framework rows are drawn as usual.
class GFrameworkListRenderDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static bool isSeparator(const QModelIndex& index);
};
