/*
 * Implements the export-settings dialog. The constructor fills an encoder combo with the encoders
 * the setting's muxer offers, and an options line edit with the setting's encoder options as text.
 * setting() merges the user's edits back into a copy of the setting that was passed in. The two
 * static converters translate encoder options between the map form and the space-separated
 * "name=value" text.
 */
#include "FWTExportComponentDialog.h"

#include "ExportComponents.h"

#include "LocalizedString.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {

QString text(const char* key) {
    const QString k = QString::fromUtf8(key);
    return platform::localizedString(QStringLiteral("FWTDocument"), k, k);
}

} // namespace

FWTExportComponentDialog::FWTExportComponentDialog(moviekit::ExportSetting setting, QWidget* parent)
    : QDialog(parent), m_setting(std::move(setting)) {
    setWindowTitle(text("Export Settings"));
    auto* form = new QFormLayout(this);
    m_encoder = new QComboBox(this);
    m_encoder->addItems(moviekit::videoEncodersForMuxer(m_setting.muxer));
    m_encoder->setCurrentText(m_setting.encoder);
    m_options = new QLineEdit(textFromOptions(m_setting.encoderOptions), this);
    m_options->setPlaceholderText(QStringLiteral("b=8M g=25"));
    form->addRow(text("Video encoder:"), m_encoder);
    form->addRow(text("Encoder options:"), m_options);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

moviekit::ExportSetting FWTExportComponentDialog::setting() const {
    moviekit::ExportSetting s = m_setting;
    // An empty combo text or an unchanged encoder keeps both the original encoder and its pixel
    // format.
    if (!m_encoder->currentText().isEmpty() && m_encoder->currentText() != s.encoder) {
        s.encoder = m_encoder->currentText();
        s.pixelFormat.clear(); // the new encoder's own first format
    }
    s.encoderOptions = optionsFromText(m_options->text());
    return s;
}

QVariantMap FWTExportComponentDialog::optionsFromText(const QString& text) {
    QVariantMap options;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        // The equals > 0 test skips words that lack "=" or start with it, so a name is never
        // empty. The value is everything after the first "=", so "x=a=b" gives x → "a=b", and a
        // repeated name keeps its last value.
        if (equals > 0)
            options.insert(word.left(equals), word.mid(equals + 1));
    }
    return options;
}

QString FWTExportComponentDialog::textFromOptions(const QVariantMap& options) {
    QStringList words;
    // QVariantMap iterates in key order, so {preset: fast, crf: 20} becomes "crf=20 preset=fast".
    for (auto it = options.begin(); it != options.end(); ++it)
        words << it.key() + QLatin1Char('=') + it.value().toString();
    return words.join(QLatin1Char(' '));
}
