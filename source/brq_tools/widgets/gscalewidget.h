#pragma once

#include "widgets/gpropertywidget.h"

#include <QLocale>
#include <QWidget>

class GImageButton;
class QDoubleValidator;
class QLineEdit;
class QMenu;

// Edits a scale factor as text, with a menu of favourite values behind a
// small list button. Every text that reads as a usable number is written to
// the bound property at once; leaving the field puts the property's value back
// when the text was not usable.
class GScaleWidget : public QWidget, public GPropertyWidget
{
    Q_OBJECT
public:
    explicit GScaleWidget(QWidget* parent = nullptr);

    void setRange(double min, double max);
    void addPreset(const QString& text, double value);
    void setDouble(double value);
    // NaN when the text is not a number.
    double getDouble() const;
    void connectToProperty(QObject* object, const char* property, Direction direction) override;

    QLineEdit* lineEdit() const { return mEdit; }
    GImageButton* presetButton() const { return mPresetButton; }
    QMenu* presetMenu() const { return mPresetMenu; }
    const QDoubleValidator* validator() const { return mValidator; }

signals:
    void valueChanged(double value);

public slots:
    void setValue(double value);

protected:
    void textChanged();
    void updateBackgroundColor();
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QString format(double value) const;

    QLocale mLocale = QLocale::c();
    QLineEdit* mEdit;
    QDoubleValidator* mValidator;
    GImageButton* mPresetButton;
    QMenu* mPresetMenu;
};
