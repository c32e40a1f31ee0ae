#include "widgets/gbiteditor.h"

#include "widgets/gwidgetstyles.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalMapper>
#include <QToolButton>

namespace {

int hexDigits(int bits)
{
    return qMax(1, (bits + 3) / 4);
}

} // namespace

GBitEditor::GBitEditor(QWidget* parent, int columns, int bits)
    : QWidget(parent)
    , mLayout(new QGridLayout)
    , mColumns(qMax(0, columns))
    , mBits(qBound(1, bits, 32))
    , mAllMapper(new QSignalMapper(this))
    , mNoneMapper(new QSignalMapper(this))
    , mInverseMapper(new QSignalMapper(this))
    , mBitMapper(new QSignalMapper(this))
    , mHexMapper(new QSignalMapper(this))
{
    mLayout->setSpacing(1);
    mLayout->setColumnStretch(0, 10);
    setLayout(mLayout);
    connect(mAllMapper, &QSignalMapper::mappedInt, this, &GBitEditor::allButtonPressed);
    connect(mNoneMapper, &QSignalMapper::mappedInt, this, &GBitEditor::noneButtonPressed);
    connect(mInverseMapper, &QSignalMapper::mappedInt, this, &GBitEditor::inverseButtonPressed);
    connect(mBitMapper, &QSignalMapper::mappedInt, this, &GBitEditor::bitChanged);
    connect(mHexMapper, &QSignalMapper::mappedInt, this, &GBitEditor::lineEditChanged);
    updateLayout();
}

GBitEditor::~GBitEditor() = default;

unsigned int GBitEditor::mask(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
}

QString GBitEditor::hexText(unsigned int value, int bits)
{
    // Narrow columns pad only to what their field can hold.
    const int width = bits == 32 ? 8 : bits >= 16 ? 4 : hexDigits(bits);
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

void GBitEditor::updateLayout()
{
    auto* nameHeader = new QLabel(tr("Bit's name"), this);
    mLayout->addWidget(nameHeader, 0, 0);
    mHeaders.append(nameHeader);
    for (int bit = 0; bit < mBits; ++bit) {
        auto* edit = new QLineEdit(this);
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        mLayout->addWidget(edit, bit + 1, 0);
        connect(edit, &QLineEdit::textEdited, this, &GBitEditor::labelEdited);
        mNameEdits.append(edit);
    }
    for (int column = 0; column < mColumns; ++column)
        initColumn(column);
    setLabels({});
}

void GBitEditor::initColumn(int column)
{
    const int bits = mBits;
    const int gridColumn = column + 1;

    auto* header = new QLabel(this);
    header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    header->setAlignment(Qt::AlignCenter);
    mLayout->addWidget(header, 0, gridColumn, Qt::AlignCenter);
    mHeaders.append(header);

    QList<QCheckBox*> boxes;
    for (int bit = 0; bit < bits; ++bit) {
        auto* box = new QCheckBox(this);
        mLayout->addWidget(box, bit + 1, gridColumn, Qt::AlignCenter);
        mBitMapper->setMapping(box, column);
        connect(box, &QCheckBox::clicked, mBitMapper, qOverload<>(&QSignalMapper::map));
        boxes.append(box);
    }
    mCheckBoxes.append(boxes);

    if (!mLayout->itemAtPosition(bits + 2, 0))
        mLayout->addWidget(new QLabel(QStringLiteral("value (hex)"), this), bits + 2, 0);
    auto* hex = new QLineEdit(this);
    hex->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setHexEditWidth(hex, bits);
    hex->setText(hexText(0, bits));
    mLayout->addWidget(hex, bits + 2, gridColumn);
    mHexMapper->setMapping(hex, column);
    connect(hex, &QLineEdit::textEdited, mHexMapper, qOverload<>(&QSignalMapper::map));
    mHexEdits.append(hex);

    const struct {
        QString text;
        QSignalMapper* mapper;
    } buttons[] = {{tr("All"), mAllMapper}, {tr("None"), mNoneMapper}, {tr("Inv."), mInverseMapper}};
    int row = bits + 4;
    for (const auto& entry : buttons) {
        auto* button = new QToolButton(this);
        button->setText(entry.text);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        mLayout->addWidget(button, row++, gridColumn);
        entry.mapper->setMapping(button, column);
        connect(button, &QToolButton::clicked, entry.mapper, qOverload<>(&QSignalMapper::map));
    }
    mLayout->setColumnStretch(gridColumn, 5);
    mColumnBits.append(bits);
}

void GBitEditor::setHexEditWidth(QLineEdit* edit, int bits)
{
    const QFontMetrics metrics(edit->font());
    edit->setMaxLength(hexDigits(bits));
    edit->setMinimumWidth(bits * metrics.horizontalAdvance(QStringLiteral("ffff")) / 16 + 6);
    edit->setMaximumWidth(bits * metrics.horizontalAdvance(QStringLiteral("DDDD")) / 16 + 6);
}

void GBitEditor::addColumn()
{
    initColumn(mColumns);
    ++mColumns;
}

void GBitEditor::setLabels(const QList<QString>& names)
{
    for (int bit = 0; bit < mNameEdits.size(); ++bit)
        mNameEdits[bit]->setText(bit < names.size() ? names.at(bit) : QStringLiteral("bit_%1").arg(bit));
}

QList<QString> GBitEditor::labels() const
{
    QList<QString> names;
    for (const QLineEdit* edit : mNameEdits)
        names.append(edit->text());
    return names;
}

void GBitEditor::setColumnLabel(int column, const QString& text)
{
    if (QLabel* header = mHeaders.value(column + 1))
        header->setText(text);
}

void GBitEditor::setValueInBoxes(int column, unsigned int value)
{
    if (!hasColumn(column))
        return;
    for (QCheckBox* box : std::as_const(mCheckBoxes[column])) {
        box->setChecked(value & 1u);
        value >>= 1;
    }
}

unsigned int GBitEditor::getValueFromBoxes(int column)
{
    if (!hasColumn(column))
        return 0;
    unsigned int value = 0;
    const QList<QCheckBox*>& boxes = mCheckBoxes.at(column);
    for (int bit = 0; bit < boxes.size(); ++bit) {
        if (boxes.at(bit)->checkState() == Qt::Checked)
            value |= 1u << bit;
    }
    return value;
}

void GBitEditor::setValue(int column, unsigned int value)
{
    if (!hasColumn(column))
        return;
    // A column shows and reports only the bits it has, so text, boxes and the
    // announced value never disagree.
    const int bits = mColumnBits.at(column);
    value &= mask(bits);
    if (getValueFromBoxes(column) == value)
        return;
    setValueInBoxes(column, value);
    writeHex(column, value);
    emit valueChanged(column, value);
}

void GBitEditor::writeHex(int column, unsigned int value)
{
    QLineEdit* edit = mHexEdits.at(column);
    edit->setText(hexText(value, mColumnBits.at(column)));
    GWidgetStyles::clear(edit);
}

void GBitEditor::bitChanged(int column)
{
    if (!hasColumn(column))
        return;
    const unsigned int value = getValueFromBoxes(column);
    writeHex(column, value);
    emit valueChanged(column, value);
}

void GBitEditor::lineEditChanged(int column)
{
    if (!hasColumn(column))
        return;
    QLineEdit* edit = mHexEdits.at(column);
    bool ok = false;
    unsigned int value = edit->text().toUInt(&ok, 16);
    if (!ok)
        value = 0;
    // The text stays as typed; the look says that it was not read.
    if (ok || edit->text().isEmpty())
        GWidgetStyles::clear(edit);
    else
        GWidgetStyles::set(edit, &GWidgetStyles::LineEdit_ErrorStyle);
    value &= mask(mColumnBits.at(column));
    setValueInBoxes(column, value);
    emit valueChanged(column, value);
}

void GBitEditor::allButtonPressed(int column)
{
    setValue(column, mColumnBits.value(column) == 32 ? 0xFFFFFFFFu : 0xFFFFu);
}

void GBitEditor::noneButtonPressed(int column)
{
    setValue(column, 0);
}

void GBitEditor::inverseButtonPressed(int column)
{
    unsigned int value = ~getValueFromBoxes(column);
    if (mColumnBits.value(column) != 32)
        value &= 0xFFFFu;
    setValue(column, value);
}

void GBitEditor::labelEdited()
{
    emit labelsChanged(labels());
}
