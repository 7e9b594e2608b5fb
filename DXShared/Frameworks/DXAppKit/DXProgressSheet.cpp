/*
 * A QDialog holding a title label and a progress bar that runs from 0 to 1000. setProgress maps a
 * 0..1 fraction onto that range, and setIndeterminate switches the bar to busy mode. show()
 * attaches the dialog as a sheet on the main window when it was built without a parent.
 */
#include "DXProgressSheet.h"

#include "Application.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
constexpr int BarMaximum = 1000;
}

DXProgressSheet::DXProgressSheet(const QString& title, QWidget* parent)
    : QDialog(parent), m_title(new QLabel(title)), m_bar(new QProgressBar) {
    setWindowTitle(title);
    m_bar->setRange(0, BarMaximum);
    m_bar->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_bar);
    setMinimumWidth(360);
}

// Hides the dialog as it is destroyed.
DXProgressSheet::~DXProgressSheet() { hide(); }

QString DXProgressSheet::title() const { return m_title->text(); }

void DXProgressSheet::setIndeterminate(bool indeterminate) {
    m_indeterminate = indeterminate;
    // A range of 0..0 is Qt's busy bar.
    m_bar->setRange(0, indeterminate ? 0 : BarMaximum);
}

void DXProgressSheet::setProgress(double fraction) {
    if (!m_indeterminate) {
        // The fraction is clamped, scaled by 1000 and truncated: 0.25 gives 250 and 1.7 gives
        // 1000. While indeterminate the call is ignored and the bar keeps its old value.
        m_bar->setValue(int(qBound(0.0, fraction, 1.0) * BarMaximum));
    }
}

void DXProgressSheet::show() {
    if (!parentWidget()) {
        if (QWidget* main = platform::Application::mainWindow()) {
            // Only a parentless sheet is reparented, and only when a main window exists. The Sheet
            // and Dialog flags are added to the existing flags.
            setParent(main, windowFlags() | Qt::Sheet | Qt::Dialog);
        }
    }
    // The dialog blocks only its parent window when it has one, and the whole application
    // otherwise.
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    QDialog::show();
}
