#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

// A small progress window with a title and a bar, shown as a sheet on the main window (or
// centred when there is none) from show() until it is destroyed.
class DXProgressSheet : public QDialog {
    Q_OBJECT
public:
    explicit DXProgressSheet(const QString& title, QWidget* parent = nullptr);
    ~DXProgressSheet() override;

    QString title() const;
    void setIndeterminate(bool indeterminate);
    bool isIndeterminate() const { return m_indeterminate; }
    // 0..1 while determinate.
    void setProgress(double fraction);

    void show();

private:
    QLabel* m_title;
    QProgressBar* m_bar;
    bool m_indeterminate = false;
};
