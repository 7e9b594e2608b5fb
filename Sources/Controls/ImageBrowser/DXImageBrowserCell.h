#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class DXImageBrowserItem;
class DXImageBrowserView;
class QPainter;

// Draws one item of the image browser inside the frame the view computes: the selection
// highlight, the thumbnail fitted and centred (or a dashed placeholder while it is missing),
// an optional shadow, the mark of items the document already uses, an optional border and an
// optional title shortened in the middle. It remembers where it last drew the image and the
// title: the view's hit test and drag image use exactly those rectangles. Main thread only.
class DXImageBrowserCell {
public:
    // A cell without an item, with the defaults of a new cell.
    DXImageBrowserCell();
    explicit DXImageBrowserCell(std::shared_ptr<DXImageBrowserItem> item);
    virtual ~DXImageBrowserCell();
    DXImageBrowserCell(const DXImageBrowserCell&) = delete;
    DXImageBrowserCell& operator=(const DXImageBrowserCell&) = delete;

    // The largest size with s's proportions that fits in t, in whole points; small sizes are
    // enlarged as well as large ones reduced; s itself when it equals t.
    static QSizeF scaleSize(const QSizeF& s, const QSizeF& t);
    // The size of the font system's smallest control text (titles and their strip).
    static qreal miniFontSize();
    static QFont titleFont();
    // The title shortened around its middle, three characters (code points) per pass, until
    // `measure` says it fits in `availableWidth` or it cannot be shortened further.
    static QString shortenedTitle(const QString& title, qreal availableWidth,
                                  const std::function<qreal(const QString&)>& measure);
    // The desktop's colours the browser starts from: its background, the highlight of selected
    // cells in a focused view, and the highlight in a view without the focus.
    static QColor controlBackgroundColor();
    static QColor selectedControlColor();
    static QColor secondarySelectedControlColor();

    const std::shared_ptr<DXImageBrowserItem>& representedImageBrowserItem() const { return m_item; }
    // Takes the item and its title; a null item clears the title.
    void setRepresentedImageBrowserItem(std::shared_ptr<DXImageBrowserItem> item);
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& name) { m_imageName = name; }

    bool drawImageNames() const { return m_drawImageNames; }
    void setDrawImageNames(bool on) { m_drawImageNames = on; }
    bool drawShadow() const { return m_drawShadow; }
    void setDrawShadow(bool on) { m_drawShadow = on; }
    bool drawBorder() const { return m_drawBorder; }
    void setDrawBorder(bool on) { m_drawBorder = on; }
    void toggleDrawImageNames() { m_drawImageNames = !m_drawImageNames; }
    void toggleDrawShadow() { m_drawShadow = !m_drawShadow; }
    void toggleDrawBorder() { m_drawBorder = !m_drawBorder; }

    float selectionCornerRadius() const { return m_selectionCornerRadius; }
    void setSelectionCornerRadius(float radius) { m_selectionCornerRadius = radius; }
    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor& color) { m_selectionColor = color; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    QSizeF innerPadding() const { return m_innerPadding; }
    void setInnerPadding(const QSizeF& padding) { m_innerPadding = padding; }

    // Selected cells are drawn highlighted; the view sets this before each draw.
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool on) { m_highlighted = on; }

    // The natural size of the item's image: points for NSImageRepresentation, pixels for
    // CGImageRepresentation, zero for anything else or without an image.
    QSizeF imageSize() const;

    QRectF drawRectForBounds(const QRectF& frame) const;
    QRectF imageRectForBounds(const QRectF& frame) const;
    QRectF titleRectForBounds(const QRectF& frame) const;
    QRectF markBandRectForBounds(const QRectF& frame) const;
    QRectF markRectForBounds(const QRectF& frame) const;

    QRectF currentImageRect() const { return m_imageRect; }
    QRectF currentTitleRect() const { return m_titleRect; }

    // Draws the cell into `frame` of `view` (whose focus picks the highlight colour).
    virtual void drawWithFrame(QPainter& painter, const QRectF& frame, const DXImageBrowserView* view);

protected:
    // The two pictures of the "used in document" mark. The base cell has none, so it draws no
    // visible mark; a subclass that returns pictures gets them drawn on used items.
    virtual QImage sharedThumbnailMarkImage() const;
    virtual QImage sharedThumbnailMarkBandImage() const;

private:
    // Where an image of natural size `natural` goes inside `area`: fitted, centred, whole points.
    static QRectF placeImage(const QSizeF& natural, const QRectF& area);
    void drawPlaceholder(QPainter& painter, const QRectF& area, qreal brightness) const;
    void drawUsedMark(QPainter& painter, const QRectF& frame) const;
    void drawTitle(QPainter& painter, const QRectF& frame, qreal brightness);

    std::shared_ptr<DXImageBrowserItem> m_item;
    QString m_imageName;
    bool m_drawImageNames = false;
    bool m_drawShadow = true;
    bool m_drawBorder = false;
    float m_selectionCornerRadius = 6;
    QColor m_selectionColor;
    QColor m_backgroundColor;
    QSizeF m_innerPadding{7, 7};
    QRectF m_imageRect;
    QRectF m_titleRect;
    bool m_highlighted = false;
    // The title as last shortened, for the name and the room it was shortened for.
    QString m_shortTitleSource;
    qreal m_shortTitleRoom = -1;
    QString m_shortTitle;
    QSizeF m_shortTitleSize;
};
