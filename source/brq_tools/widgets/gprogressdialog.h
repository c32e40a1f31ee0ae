#pragma once

#include <QDialog>
#include <QString>

class QKeyEvent;
class QProgressBar;
class QPushButton;
class QResizeEvent;

// A text, a progress bar without percentage and a Cancel button. Cancel and
// Escape do not close it: the owner hears cancelClicked and decides.
class GProgressDialog : public QDialog
{
    Q_OBJECT
public:
    GProgressDialog(const QString& text, int minimum, int maximum, QWidget* parent = nullptr,
                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~GProgressDialog() override;

    int minimum() const;
    int maximum() const;
    int value() const;

    void setCancelButtonText(const QString& text);
    void setCancelButtonEnabled(bool enabled);

    QProgressBar* progressBar() const { return mProgressBar; }
    QPushButton* cancelButton() const { return mCancelButton; }

signals:
    void cancelClicked();

public slots:
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setValue(int value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QProgressBar* mProgressBar = nullptr;
    QPushButton* mCancelButton = nullptr;
};
