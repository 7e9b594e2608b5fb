#pragma once
// Prints a document's movie as a flip book: the print dialog carries an options tab with the
// cell size (points, inches or centimetres), every frame or every n-th, crop marks or
// outlines, and a thumbnail of the first page; the pages come from FWTFlipBookView. The
// choices live in six user defaults, the cell size in the unit last chosen.
#include "FWTExchangeParts.h"
#include "FWTFlipBookView.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class FWTMovie;
class FWTMovieDocument;
class QComboBox;
class QDoubleSpinBox;
class QPrinter;

inline const QString FWTFlipBookUnitsKey = QStringLiteral("Flip Book Units");
inline const QString FWTFlipBookWidthKey = QStringLiteral("Flip Book Width");
inline const QString FWTFlipBookHeightKey = QStringLiteral("Flip Book Height");
inline const QString FWTFlipBookPrintAllFramesKey = QStringLiteral("Flip Book Print All Frames");
inline const QString FWTFlipBookPrintEveryXFrameKey = QStringLiteral("Flip Book Print Every X Frame");
inline const QString FWTFlipBookPrintCropMarksKey = QStringLiteral("FlipBookPrintCropMarks");

class FWTFlipBookPrintingController : public QObject, public FWTFlipBookPrintingControllerInterface {
    Q_OBJECT
public:
    enum UnitTag { Points = 0, Inches = 1, Centimetres = 2 };

    explicit FWTFlipBookPrintingController(QObject* parent = nullptr);
    ~FWTFlipBookPrintingController() override;

    // The print dialog, window-modal on `window`; `done` gets whether pages were printed.
    void printFlipBookForDocument(FWTMovieDocument* document, QWidget* window,
                                  std::function<void(bool success)> done) override;
    // Prints the movie's flip book on the printer as the defaults say; false when nothing
    // could be painted.
    bool printMovie(FWTMovie* movie, QPrinter& printer, const FWTFlipBookView::FrameSource& frames = {});

    // The stored cell size in points, the interval (1 when every frame prints) and crop marks.
    static double frameWidth();
    static double frameHeight();
    static int printEveryXFrame();
    static bool printCropMarks();
    static FWTFlipBookView::Settings settings();

    static double getFactorForUnitTag(int tag);
    static double convertToPoints(double value, int unitTag) { return value * getFactorForUnitTag(unitTag); }
    static double convertPointsToUnit(double points, int unitTag) { return points / getFactorForUnitTag(unitTag); }
    // Stores the new unit and the cell size converted to it: the printed size stays.
    static void measureUnitsChanged(int newUnitTag);

    // The movie the thumbnail lays out (the document's, once printing starts).
    void setStopMotionMovie(FWTMovie* movie);
    // The options tab (made on first use) and its thumbnail.
    QWidget* accessoryView();
    QWidget* previewView() const { return m_preview; }

private:
    void redrawViews();

    FWTMovie* m_movie = nullptr;
    QPointer<QWidget> m_accessory;
    QPointer<QWidget> m_preview;
    QComboBox* m_units = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    std::unique_ptr<QPrinter> m_printer;
};
