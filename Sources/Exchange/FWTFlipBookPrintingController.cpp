#include "FWTFlipBookPrintingController.h"

#include "FWTMovie.h"
#include "FWTMovieDocument.h"

#include "LocalizedString.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>

#include <algorithm>

namespace {

QString text(const char* key) {
    const QString k = QString::fromUtf8(key);
    return platform::localizedString(QStringLiteral("FWTDocument"), k, k);
}

platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

// The first page's layout, small: crossed boxes where the pictures go.
class FlipBookPreview : public QWidget {
public:
    explicit FlipBookPreview(QWidget* parent) : QWidget(parent) { setFixedSize(100, 100); }
    void setMovie(FWTMovie* movie) { m_movie = movie; }

protected:
    void paintEvent(QPaintEvent*) override {
        const QPageLayout paper(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18));
        FWTFlipBookView view(false);
        if (m_movie)
            view.setStopMotionMovie(m_movie);
        view.initViewWithPrintInfo(paper, FWTFlipBookPrintingController::settings());
        const QSizeF full = paper.fullRect(QPageLayout::Point).size();
        QPainter painter(this);
        const double scale = std::min(width() / full.width(), height() / full.height());
        painter.translate((width() - full.width() * scale) / 2, (height() - full.height() * scale) / 2);
        painter.scale(scale, scale);
        painter.fillRect(QRectF(QPointF(0, 0), full), Qt::white);
        painter.translate(18, 18);
        view.drawPage(painter, 1);
    }

private:
    FWTMovie* m_movie = nullptr;
};

} // namespace

FWTFlipBookPrintingController::FWTFlipBookPrintingController(QObject* parent) : QObject(parent) {}

FWTFlipBookPrintingController::~FWTFlipBookPrintingController() {
    if (m_accessory && !m_accessory->parent())
        m_accessory->deleteLater();
}

double FWTFlipBookPrintingController::getFactorForUnitTag(int tag) {
    switch (tag) {
    case Inches:
        return 72.0;
    case Centimetres:
        return 28.346457;
    default:
        return 1.0;
    }
}

double FWTFlipBookPrintingController::frameWidth() {
    return convertToPoints(defaults().doubleForKey(FWTFlipBookWidthKey),
                           int(defaults().integerForKey(FWTFlipBookUnitsKey)));
}

double FWTFlipBookPrintingController::frameHeight() {
    return convertToPoints(defaults().doubleForKey(FWTFlipBookHeightKey),
                           int(defaults().integerForKey(FWTFlipBookUnitsKey)));
}

int FWTFlipBookPrintingController::printEveryXFrame() {
    if (defaults().boolForKey(FWTFlipBookPrintAllFramesKey))
        return 1;
    return std::max<int>(1, int(defaults().integerForKey(FWTFlipBookPrintEveryXFrameKey)));
}

bool FWTFlipBookPrintingController::printCropMarks() { return defaults().boolForKey(FWTFlipBookPrintCropMarksKey); }

FWTFlipBookView::Settings FWTFlipBookPrintingController::settings() {
    return {QSizeF(frameWidth(), frameHeight()), printEveryXFrame(), printCropMarks()};
}

void FWTFlipBookPrintingController::measureUnitsChanged(int newUnitTag) {
    const double width = frameWidth(), height = frameHeight();
    defaults().setInteger(newUnitTag, FWTFlipBookUnitsKey);
    defaults().setDouble(convertPointsToUnit(width, newUnitTag), FWTFlipBookWidthKey);
    defaults().setDouble(convertPointsToUnit(height, newUnitTag), FWTFlipBookHeightKey);
}

QWidget* FWTFlipBookPrintingController::accessoryView() {
    if (m_accessory)
        return m_accessory;
    auto* view = new QWidget;
    view->setWindowTitle(text("Flip Book"));
    auto* form = new QFormLayout(view);
    m_units = new QComboBox(view);
    m_units->addItem(text("Centimeters"), int(Centimetres));
    m_units->addItem(text("Inches"), int(Inches));
    m_units->addItem(text("Points"), int(Points));
    m_units->setCurrentIndex(std::max(0, m_units->findData(int(defaults().integerForKey(FWTFlipBookUnitsKey)))));
    m_width = new QDoubleSpinBox(view);
    m_height = new QDoubleSpinBox(view);
    for (QDoubleSpinBox* box : {m_width, m_height}) {
        box->setDecimals(2);
        box->setRange(0.1, 10000);
    }
    m_width->setValue(defaults().doubleForKey(FWTFlipBookWidthKey));
    m_height->setValue(defaults().doubleForKey(FWTFlipBookHeightKey));
    auto* all = new QCheckBox(text("Print all frames"), view);
    all->setChecked(defaults().boolForKey(FWTFlipBookPrintAllFramesKey));
    auto* every = new QSpinBox(view);
    every->setRange(1, 1000);
    every->setValue(std::max<int>(1, int(defaults().integerForKey(FWTFlipBookPrintEveryXFrameKey))));
    every->setEnabled(!all->isChecked());
    auto* marks = new QCheckBox(text("Print crop marks"), view);
    marks->setChecked(printCropMarks());
    auto* preview = new FlipBookPreview(view);
    preview->setMovie(m_movie);
    m_preview = preview;
    form->addRow(text("Units:"), m_units);
    form->addRow(text("Width:"), m_width);
    form->addRow(text("Height:"), m_height);
    form->addRow(all);
    form->addRow(text("Print only every n-th frame:"), every);
    form->addRow(marks);
    form->addRow(preview);

    connect(m_units, &QComboBox::activated, this, [this] {
        measureUnitsChanged(m_units->currentData().toInt());
        const QSignalBlocker a(m_width), b(m_height);
        m_width->setValue(defaults().doubleForKey(FWTFlipBookWidthKey));
        m_height->setValue(defaults().doubleForKey(FWTFlipBookHeightKey));
        redrawViews();
    });
    connect(m_width, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        defaults().setDouble(v, FWTFlipBookWidthKey);
        redrawViews();
    });
    connect(m_height, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        defaults().setDouble(v, FWTFlipBookHeightKey);
        redrawViews();
    });
    connect(all, &QCheckBox::toggled, this, [this, every](bool on) {
        defaults().setBool(on, FWTFlipBookPrintAllFramesKey);
        every->setEnabled(!on);
        redrawViews();
    });
    connect(every, &QSpinBox::valueChanged, this, [this](int v) {
        defaults().setInteger(v, FWTFlipBookPrintEveryXFrameKey);
        redrawViews();
    });
    connect(marks, &QCheckBox::toggled, this, [this](bool on) {
        defaults().setBool(on, FWTFlipBookPrintCropMarksKey);
        redrawViews();
    });
    m_accessory = view;
    return view;
}

void FWTFlipBookPrintingController::setStopMotionMovie(FWTMovie* movie) {
    m_movie = movie;
    if (auto* preview = static_cast<FlipBookPreview*>(m_preview.data()))
        preview->setMovie(movie);
    redrawViews();
}

void FWTFlipBookPrintingController::redrawViews() {
    if (m_preview)
        m_preview->update();
}

bool FWTFlipBookPrintingController::printMovie(FWTMovie* movie, QPrinter& printer,
                                               const FWTFlipBookView::FrameSource& frames) {
    FWTFlipBookView view(true);
    view.setStopMotionMovie(movie);
    if (frames)
        view.setFrameSource(frames);
    view.initViewWithPrintInfo(printer.pageLayout(), settings());
    if (view.pageCount() == 0)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // One unit is one point; the origin is the printable area's top-left.
    painter.scale(printer.resolution() / 72.0, printer.resolution() / 72.0);
    for (int page = 1; page <= view.pageCount(); ++page) {
        if (page > 1 && !printer.newPage())
            return false;
        view.drawPage(painter, page);
    }
    return painter.end();
}

void FWTFlipBookPrintingController::printFlipBookForDocument(FWTMovieDocument* document, QWidget* window,
                                                             std::function<void(bool success)> done) {
    accessoryView();
    setStopMotionMovie(document ? document->theStopMotionMovie() : nullptr);
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (document)
        m_printer->setDocName(text("Flip Book for %@").replace(QStringLiteral("%@"), document->displayName()));
    auto* dialog = new QPrintDialog(m_printer.get(), window);
    dialog->setOptionTabs({accessoryView()});
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    connect(dialog, &QDialog::finished, this, [this, dialog, done = std::move(done)](int result) {
        if (m_accessory)
            m_accessory->setParent(nullptr); // the tab stays with the controller
        dialog->deleteLater();
        const bool printed = result == QDialog::Accepted && printMovie(m_movie, *m_printer);
        if (done)
            done(printed);
    });
    dialog->open();
}
