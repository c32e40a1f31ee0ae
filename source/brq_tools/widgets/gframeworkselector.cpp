#include "widgets/gframeworkselector.h"

#include "widgets/glinkdispatcher.h"
#include "widgets/gtextbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

const int FilterRole = Qt::UserRole + 1;
const QString SeparatorMark = QStringLiteral("---");

GFrameworkSelector::UrlLookup& urlLookup()
{
    static GFrameworkSelector::UrlLookup lookup;
    return lookup;
}

} // namespace

// The dialog's form, built by hand in the shape of a generated one.
class Ui_GFrameworkSelector
{
public:
    QHBoxLayout* mainLayout;
    QVBoxLayout* rightLayout;
    QLabel* selectFrameworkLabel;
    QListView* frameworkList;
    QLineEdit* filterLineEdit;
    QSpacerItem* verticalSpacer;
    QCheckBox* applyDefaultsCheckbox;
    QHBoxLayout* rightHorizontalLayout;
    GTextButton* createExporterLabel;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("GFrameworkSelector"));
        dialog->resize(502, 635);
        mainLayout = new QHBoxLayout(dialog);
        mainLayout->setObjectName(QStringLiteral("mainLayout"));
        mainLayout->setSpacing(20);
        mainLayout->setContentsMargins(20, 20, 20, 20);
        rightLayout = new QVBoxLayout();
        rightLayout->setObjectName(QStringLiteral("rightLayout"));
        rightLayout->setSpacing(12);

        selectFrameworkLabel = new QLabel(dialog);
        selectFrameworkLabel->setObjectName(QStringLiteral("selectFrameworkLabel"));
        selectFrameworkLabel->setContextMenuPolicy(Qt::NoContextMenu);
        rightLayout->addWidget(selectFrameworkLabel);

        frameworkList = new QListView(dialog);
        frameworkList->setObjectName(QStringLiteral("frameworkList"));
        frameworkList->setViewMode(QListView::ListMode);
        rightLayout->addWidget(frameworkList);

        filterLineEdit = new QLineEdit(dialog);
        filterLineEdit->setObjectName(QStringLiteral("filterLineEdit"));
        rightLayout->addWidget(filterLineEdit);
        verticalSpacer = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed);
        rightLayout->addItem(verticalSpacer);

        applyDefaultsCheckbox = new QCheckBox(dialog);
        applyDefaultsCheckbox->setObjectName(QStringLiteral("applyDefaultsCheckbox"));
        applyDefaultsCheckbox->setChecked(true);
        rightLayout->addWidget(applyDefaultsCheckbox);

        rightHorizontalLayout = new QHBoxLayout();
        rightHorizontalLayout->setObjectName(QStringLiteral("rightHorizontalLayout"));
        createExporterLabel = new GTextButton(dialog);
        createExporterLabel->setObjectName(QStringLiteral("createExporterLabel"));
        createExporterLabel->setLinkMode();
        rightHorizontalLayout->addWidget(createExporterLabel);
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        rightHorizontalLayout->addWidget(buttonBox);
        rightLayout->addLayout(rightHorizontalLayout);

        mainLayout->addLayout(rightLayout, 2);

        QWidget::setTabOrder(frameworkList, filterLineEdit);
        QWidget::setTabOrder(filterLineEdit, applyDefaultsCheckbox);
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("GFrameworkSelector", "Convert to framework"));
        selectFrameworkLabel->setText(QCoreApplication::translate("GFrameworkSelector", "<b>Convert to framework:</b>"));
        filterLineEdit->setPlaceholderText(QCoreApplication::translate("GFrameworkSelector", "Search"));
        applyDefaultsCheckbox->setText(
            QCoreApplication::translate("GFrameworkSelector", "Update project settings to recommended values"));
    }
};

GFrameworkSelector::GFrameworkSelector(QWidget* parent, const QList<const GFrameworkDescription*>& popular,
                                       const QList<const GFrameworkDescription*>& generic,
                                       const QList<const GFrameworkDescription*>& all, const QString& current)
    : QDialog(parent, Qt::Sheet)
    , mUi(std::make_unique<Ui_GFrameworkSelector>())
    , mCurrent(current)
{
    mUi->setupUi(this);
    mOkButton = mUi->buttonBox->button(QDialogButtonBox::Ok);
    setWindowModality(Qt::WindowModal);

    mUi->applyDefaultsCheckbox->setVisible(!current.isEmpty());
    if (!current.isEmpty())
        mOkButton->setText(tr("Convert"));

    mUi->filterLineEdit->setFocus();
    mUi->createExporterLabel->setText(tr("Create your own data format..."));
    mUi->createExporterLabel->setLinkMode();

    connect(mUi->createExporterLabel, &QAbstractButton::clicked, this, &GFrameworkSelector::createExporterClicked);
    connect(mOkButton, &QAbstractButton::clicked, this, &GFrameworkSelector::createButtonClicked);
    connect(mUi->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    mModel = new QStandardItemModel(this);
    mProxy = new QSortFilterProxyModel(this);
    mProxy->setSourceModel(mModel);
    mProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    mProxy->setFilterRole(FilterRole);
    mSelection = new QItemSelectionModel(mProxy, this);
    mUi->frameworkList->setModel(mProxy);
    mUi->frameworkList->setSelectionModel(mSelection);

    connect(mSelection, &QItemSelectionModel::selectionChanged, this, &GFrameworkSelector::frameworkSelectionChanged);
    connect(mUi->frameworkList, &QAbstractItemView::doubleClicked, this, &GFrameworkSelector::frameworkDoubleClicked);
    connect(mUi->filterLineEdit, &QLineEdit::textEdited, this, &GFrameworkSelector::setFilter);
    connect(mUi->filterLineEdit, &QLineEdit::editingFinished, this, &GFrameworkSelector::filterFinished);
    auto* down = new QShortcut(QKeySequence::MoveToNextLine, mUi->filterLineEdit);
    down->setContext(Qt::WidgetShortcut);
    connect(down, &QShortcut::activated, this, &GFrameworkSelector::filterFinished);

    addSeparator(tr("popular"));
    addFrameworksToList(popular, true);
    addSeparator(tr("generic"));
    addFrameworksToList(generic, true);
    addSeparator(tr("all"));
    addFrameworksToList(all, false);

    mUi->frameworkList->setItemDelegate(new GFrameworkListRenderDelegate(this));
    frameworkSelectionChanged();
}

GFrameworkSelector::~GFrameworkSelector() = default;

void GFrameworkSelector::setUrlLookup(const UrlLookup& lookup)
{
    urlLookup() = lookup;
}

void GFrameworkSelector::setTitle(const QString& windowTitle, const QString& labelText)
{
    setWindowTitle(windowTitle);
    mUi->selectFrameworkLabel->setText(labelText);
}

bool GFrameworkSelector::applyDefaultSettingsChecked() const
{
    return mUi->applyDefaultsCheckbox->isChecked();
}

void GFrameworkSelector::addSeparator(const QString& title)
{
    auto* item = new QStandardItem(SeparatorMark + title);
    item->setFlags(Qt::NoItemFlags);
    mModel->appendRow(item);
}

void GFrameworkSelector::addFrameworksToList(const QList<const GFrameworkDescription*>& list, bool featured)
{
    if (list.isEmpty())
        return;
    for (const GFrameworkDescription* description : list) {
        if (!description)
            continue;
        const QString name = description->displayName();
        const QString id = description->identifier();
        auto* item = new QStandardItem(description->icon(), name);
        item->setEditable(false);
        item->setData(QSize(-1, 40), Qt::SizeHintRole);
        item->setData(id, Qt::UserRole);
        // Only the full list is searched, and never for retired frameworks.
        if (!featured && !name.contains(QLatin1String("deprecated"), Qt::CaseInsensitive))
            item->setData(name, FilterRole);
        mModel->appendRow(item);
        if (!mCurrent.isEmpty() && id == mCurrent && mSelection->selectedIndexes().isEmpty())
            mSelection->select(mProxy->mapFromSource(item->index()), QItemSelectionModel::ClearAndSelect);
    }
    mUi->frameworkList->setIconSize(QSize(32, 32));
}

void GFrameworkSelector::frameworkSelectionChanged()
{
    const bool one = mSelection->selectedIndexes().size() == 1;
    mOkButton->setEnabled(one);
    mOkButton->setDefault(one);
}

void GFrameworkSelector::choose(const QModelIndex& proxyIndex)
{
    if (!proxyIndex.isValid())
        return;
    const QString id = mProxy->mapToSource(proxyIndex).data(Qt::UserRole).toString();
    if (id.isEmpty())
        return;
    mSelected = id;
    done(QDialog::Accepted);
}

void GFrameworkSelector::createButtonClicked()
{
    const QModelIndexList selected = mSelection->selectedIndexes();
    if (!selected.isEmpty())
        choose(selected.first());
}

void GFrameworkSelector::frameworkDoubleClicked(const QModelIndex& index)
{
    choose(index);
}

void GFrameworkSelector::setFilter(const QString& text)
{
    mProxy->setFilterFixedString(text);
    mSelection->clearSelection();
}

void GFrameworkSelector::filterFinished()
{
    mUi->frameworkList->setFocus();
    const QModelIndex first = mProxy->index(0, 0);
    if (first.isValid())
        mSelection->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
}

void GFrameworkSelector::createExporterClicked()
{
    const UrlLookup& lookup = urlLookup();
    if (!lookup)
        return;
    const QUrl url = lookup(QStringLiteral("custom-exporter"));
    // Only web addresses: the address comes from settings the user can edit.
    if (url.isValid() && GLinkDispatcher::isAllowedUrl(url.toString()))
        QDesktopServices::openUrl(url);
}

// ---------------------------------------------------------------------------

bool GFrameworkListRenderDelegate::isSeparator(const QModelIndex& index)
{
    return index.data(Qt::DisplayRole).toString().startsWith(SeparatorMark);
}

void GFrameworkListRenderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (!isSeparator(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString title = index.data(Qt::DisplayRole).toString().remove(SeparatorMark);
    const QRect rect = option.rect;
    const int titleWidth = QFontMetrics(option.font).size(Qt::TextSingleLine, title).width();
    const int x = rect.left() + int(rect.width() * 0.5 - titleWidth * 0.5);

    painter->save();
    QPen pen(QApplication::palette().brush(QPalette::Dark), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter->setPen(pen);
    // Drawn with the font it was measured with, so the lines clear the title.
    painter->setFont(option.font);
    painter->drawText(QRectF(x, rect.top(), rect.width(), rect.height()), title, QTextOption());
    const int y = (rect.top() + rect.bottom()) / 2;
    painter->drawLine(rect.left(), y, x - 10, y);
    painter->drawLine(x + titleWidth + 10, y, rect.right(), y);
    painter->restore();
}

QSize GFrameworkListRenderDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!isSeparator(index))
        return QStyledItemDelegate::sizeHint(option, index);
    return QSize(4, QFontMetrics(option.font).height());
}
