#pragma once

#include <QDialog>

// The floating settings window of a filter: on its first show it places itself
// under the mouse pointer; later shows leave it where the user put it.
class PositionedDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PositionedDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    bool isFirstShow() const { return mFirstShow; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool mFirstShow = true;
};
