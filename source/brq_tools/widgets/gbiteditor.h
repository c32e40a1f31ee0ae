#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSignalMapper;

// Edits bit-field values side by side: one column of check boxes per value,
// lowest bit at the top, its hexadecimal form below and buttons that set,
// clear or invert every bit. The bit names are shared by all columns.
class GBitEditor : public QWidget
{
    Q_OBJECT
public:
    GBitEditor(QWidget* parent, int columns, int bits);
    ~GBitEditor() override;

    void setValue(int column, unsigned int value);
    void setLabels(const QList<QString>& names);
    void setColumnLabel(int column, const QString& text);
    void addColumn();
    // Columns built afterwards get this many bits; existing ones keep theirs.
    // The bit names stay those of the bits the editor was built with.
    void setNumBits(int bits) { mBits = qBound(1, bits, 32); }

    int columnCount() const { return mColumns; }
    int numBits() const { return mBits; }
    int columnBits(int column) const { return mColumnBits.value(column); }
    QList<QString> labels() const;
    QLineEdit* hexEdit(int column) const { return mHexEdits.value(column); }
    QCheckBox* checkBox(int column, int bit) const { return mCheckBoxes.value(column).value(bit); }
    QLineEdit* nameEdit(int bit) const { return mNameEdits.value(bit); }
    QLabel* headerLabel(int index) const { return mHeaders.value(index); }

    // Lowercase, zero-padded to the column's whole hexadecimal digits (4 for
    // 16 bits, 8 for 32).
    static QString hexText(unsigned int value, int bits);
    // The values a column of this many bits can hold.
    static unsigned int mask(int bits);

signals:
    void valueChanged(int column, unsigned int value);
    void labelsChanged(const QList<QString>& names);

public slots:
    void allButtonPressed(int column);
    void noneButtonPressed(int column);
    void inverseButtonPressed(int column);
    void bitChanged(int column);
    void labelEdited();
    void lineEditChanged(int column);
    void setValueInBoxes(int column, unsigned int value);
    unsigned int getValueFromBoxes(int column);

protected:
    void updateLayout();
    void initColumn(int column);
    static void setHexEditWidth(QLineEdit* edit, int bits);

private:
    void writeHex(int column, unsigned int value);
    bool hasColumn(int column) const { return column >= 0 && column < mHexEdits.size(); }

    QGridLayout* mLayout;
    int mColumns;
    int mBits;
    QList<QLabel*> mHeaders;
    QList<QLineEdit*> mNameEdits;
    QList<QList<QCheckBox*>> mCheckBoxes;
    QList<QLineEdit*> mHexEdits;
    QSignalMapper* mAllMapper;
    QSignalMapper* mNoneMapper;
    QSignalMapper* mInverseMapper;
    QSignalMapper* mBitMapper;
    QSignalMapper* mHexMapper;
    // Bit count of each built column; setNumBits() changes only later columns.
    QList<int> mColumnBits;
};
