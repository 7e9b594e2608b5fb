/*
 * Builds the marker sheet's widgets and moves a marker's fields between them and a QVariantMap.
 * openSheet keeps the controller and the incoming map, fills the labels and fields, clears any red
 * marking and opens the dialog without blocking. content() returns the kept map with the five
 * edited keys overwritten, so keys the panel does not show pass through unchanged. The edit and
 * cancel buttons only call back into the controller, which decides whether to call closeSheet or
 * setRangeFieldsRefused.
 */
#include "FWTMarkerPanel.h"

#include "FWTMarkerController.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"

#include "LocalizedString.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The start and end are stored as the raw field text under these keys, not as numbers.
const QString kStartString = QStringLiteral("MarkerFrameStartString");
const QString kEndString = QStringLiteral("MarkerFrameEndString");

// Looks a key up in the FWTDocument table and falls back to the key itself as the text.
QString text(const char* key) {
    const QString k = QString::fromUtf8(key);
    return platform::localizedString(QStringLiteral("FWTDocument"), k, k);
}
} // namespace

FWTMarkerPanel::FWTMarkerPanel(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("FWTMarkerPanel"));
    m_heading = new QLabel(this);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);

    m_start = new QLineEdit(this);
    m_end = new QLineEdit(this);
    m_startTitle = new QLabel(this);
    m_endTitle = new QLabel(this);
    m_startUnit = new QLabel(this);
    m_endUnit = new QLabel(this);
    m_title = new QLineEdit(this);
    m_color = new QComboBox(this);
    // Seven colour entries: each item's data is its index from 0 to 6, which content() stores,
    // while the label it shows counts from 1.
    for (int i = 0; i < 7; ++i) {
        QPixmap swatch(16, 12);
        QColor c = FWTMovie::markerColorForIndex(i);
        // Full alpha makes each swatch show its colour opaquely even when the marker colour is
        // translucent.
        c.setAlphaF(1.0);
        swatch.fill(c);
        m_color->addItem(QIcon(swatch), QString::number(i + 1), i);
    }
    m_description = new QPlainTextEdit(this);
    m_description->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    m_editButton = new QPushButton(this);
    // Made the default button so that Enter confirms.
    m_editButton->setDefault(true);
    m_cancelButton = new QPushButton(text("Cancel"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(m_startTitle, 0, 0);
    grid->addWidget(m_start, 0, 1);
    grid->addWidget(m_startUnit, 0, 2);
    grid->addWidget(m_endTitle, 1, 0);
    grid->addWidget(m_end, 1, 1);
    grid->addWidget(m_endUnit, 1, 2);
    grid->addWidget(new QLabel(text("Title:"), this), 2, 0);
    grid->addWidget(m_title, 2, 1, 1, 2);
    grid->addWidget(new QLabel(text("Color:"), this), 3, 0);
    grid->addWidget(m_color, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_editButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addLayout(grid);
    layout->addWidget(m_description);
    layout->addLayout(buttons);

    connect(m_editButton, &QPushButton::clicked, this, &FWTMarkerPanel::confirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &FWTMarkerPanel::cancel);
    // Editing a refused field gives it back its normal colour.
    for (QLineEdit* field : {m_start, m_end})
        connect(field, &QLineEdit::textEdited, field, [field] { field->setStyleSheet(QString()); });
}

void FWTMarkerPanel::openSheet(FWTMarkerController* controller, const QVariantMap& content, const Texts& texts) {
    m_controller = controller;
    m_content = content;
    m_heading->setText(texts.title);
    setWindowTitle(texts.title);
    m_editButton->setText(texts.button);
    m_startTitle->setText(texts.startTitle);
    m_endTitle->setText(texts.endTitle);
    m_startUnit->setText(texts.unit);
    m_endUnit->setText(texts.unit);
    m_start->setText(content.value(kStartString).toString());
    m_end->setText(content.value(kEndString).toString());
    m_title->setText(content.value(FWTMarkerTextKey).toString());
    // Keeps the index within the seven entries: a missing key reads as 0 through toInt(), and a
    // stored 9 becomes 6.
    m_color->setCurrentIndex(std::clamp(content.value(FWTMarkerColorKey).toInt(), 0, 6));
    m_description->setPlainText(content.value(FWTMarkerDescriptionKey).toString());
    // Clears any red left over from an earlier refusal.
    setRangeFieldsRefused(false);
    // open() returns at once, so the outcome arrives later through confirm or cancel.
    open();
}

// Hides the dialog and records Accepted as its result.
void FWTMarkerPanel::closeSheet() {
    hide();
    setResult(QDialog::Accepted);
}

void FWTMarkerPanel::setRangeFieldsRefused(bool refused) {
    const QString style = refused ? QStringLiteral("color: red;") : QString();
    m_start->setStyleSheet(style);
    m_end->setStyleSheet(style);
}

// Starts from the map given to openSheet so that its other keys survive; the colour comes from the
// item data, not the label.
QVariantMap FWTMarkerPanel::content() const {
    QVariantMap c = m_content;
    c.insert(kStartString, m_start->text());
    c.insert(kEndString, m_end->text());
    c.insert(FWTMarkerTextKey, m_title->text());
    c.insert(FWTMarkerColorKey, m_color->currentData().toInt());
    c.insert(FWTMarkerDescriptionKey, m_description->toPlainText());
    return c;
}

// Without a controller the button does nothing and the sheet stays open.
void FWTMarkerPanel::confirm() {
    if (m_controller)
        m_controller->closeEditMarkerSheet(content());
}

// Without a controller, cancelling still hides the sheet itself.
void FWTMarkerPanel::cancel() {
    if (m_controller)
        m_controller->cancelEditMarkerSheet();
    else
        hide();
}
