/*
 * Reads rectangles of the X root window into BGRA bitmaps, and creates the screen grabber the
 * session calls for. The grabber owns its own display connection; grab() clips the request to the
 * screen, reads it through one reusable MIT-SHM image when the server offers the extension and
 * FW_NO_MITSHM is unset, or through a fresh XGetImage otherwise, then copies the pixels into a
 * bitmap from a pool. The shared image is recreated only when the rectangle's size changes, and it
 * is released before the display closes.
 */
#include "ScreenGrabber.h"

#include "BitmapPool.h"
#include "DesktopSession.h"
#include "PortalScreenGrabber.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

namespace platform::capture {

ScreenGrabber::~ScreenGrabber() = default;

namespace {

class X11ScreenGrabber : public ScreenGrabber {
public:
    // Takes ownership of the display, which the destructor closes. The bounds are measured once
    // here, so a later change of the screen's size is not seen.
    X11ScreenGrabber(::Display* display) : m_display(display) {
        m_root = DefaultRootWindow(m_display);
        const int screen = DefaultScreen(m_display);
        m_visual = DefaultVisual(m_display, screen);
        m_depth = DefaultDepth(m_display, screen);
        m_bounds = QRect(0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
        int major = 0, minor = 0;
        Bool pixmaps = False;
        // Only whether the query succeeds matters; the version numbers and pixmap support are not
        // used.
        m_shm = XShmQueryVersion(m_display, &major, &minor, &pixmaps) && !qEnvironmentVariableIsSet("FW_NO_MITSHM");
    }
    ~X11ScreenGrabber() override {
        releaseImage();
        XCloseDisplay(m_display);
    }

    QRect desktopBounds() const override { return m_bounds; }
    bool usesSharedMemory() const override { return m_shm; }

    imaging::Bitmap grab(const QRect& requested, QString* error) override {
        // With bounds of 1024x768, a request at (1000, 700) of 100x100 becomes (1000, 700) of
        // 24x68.
        const QRect rectangle = requested.intersected(m_bounds);
        if (rectangle.isEmpty()) {
            if (error)
                *error = QStringLiteral("The rectangle lies outside the desktop.");
            return {};
        }
        XImage* image = nullptr;
        if (m_shm) {
            if (!ensureImage(rectangle.size())
                || !XShmGetImage(m_display, m_root, m_image, rectangle.x(), rectangle.y(), AllPlanes)) {
                if (error)
                    *error = QStringLiteral("Reading the desktop through shared memory failed.");
                return {};
            }
            image = m_image;
        } else {
            image = XGetImage(m_display, m_root, rectangle.x(), rectangle.y(), unsigned(rectangle.width()),
                              unsigned(rectangle.height()), AllPlanes, ZPixmap);
            if (!image) {
                if (error)
                    *error = QStringLiteral("Reading the desktop failed.");
                return {};
            }
        }
        // Uninitialised is enough: copyPixels writes all four bytes of every pixel of every row.
        imaging::Bitmap bitmap = m_pool.acquire(rectangle.width(), rectangle.height(), imaging::PixelLayout::BGRA,
                                                imaging::Bitmap::Contents::Uninitialised);
        copyPixels(image, bitmap);
        // The shared image is kept for the next grab; only an image from XGetImage is destroyed.
        if (image != m_image)
            XDestroyImage(image);
        return bitmap;
    }

private:
    // 24- and 32-bit desktops keep B, G, R, X in memory on this byte order: the rows are
    // copied and the alpha set; other depths go through the general pixel reader.
    void copyPixels(XImage* image, imaging::Bitmap& bitmap) const {
        // The direct path needs 32 bits per pixel with red, green and blue in the low three bytes,
        // least significant byte first.
        const int width = bitmap.width();
        const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00
                            && image->blue_mask == 0xff && image->byte_order == LSBFirst;
        for (int y = 0; y < bitmap.height(); ++y) {
            uint8_t* out = bitmap.scanLine(y);
            if (direct) {
                // Rows are copied one at a time because bytes_per_line may be larger than width *
                // 4.
                std::memcpy(out, image->data + std::ptrdiff_t(y) * image->bytes_per_line, size_t(width) * 4);
                for (int x = 0; x < width; ++x)
                    out[4 * x + 3] = 255;
                continue;
            }
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                out[4 * x + 0] = uint8_t(scaled(pixel, image->blue_mask));
                out[4 * x + 1] = uint8_t(scaled(pixel, image->green_mask));
                out[4 * x + 2] = uint8_t(scaled(pixel, image->red_mask));
                out[4 * x + 3] = 255;
            }
        }
    }
    // Scales one colour field to 0..255. For a mask of 0xf800 the shift is 11 and max is 31: a
    // field of 31 gives 255, one of 16 gives 16 * 255 / 31 = 131.
    static unsigned scaled(unsigned long pixel, unsigned long mask) {
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const unsigned long max = mask >> shift;
        return unsigned(((pixel & mask) >> shift) * 255 / max);
    }

    // The image is created without data, a private segment of bytes_per_line * height bytes is
    // made and mapped here, then the server attaches it. XSync makes the server handle the attach
    // before the segment is marked for removal.
    bool ensureImage(QSize size) {
        if (m_image && m_imageSize == size)
            return true;
        releaseImage();
        m_image = XShmCreateImage(m_display, m_visual, unsigned(m_depth), ZPixmap, nullptr, &m_info,
                                  unsigned(size.width()), unsigned(size.height()));
        if (!m_image)
            return false;
        m_info.shmid = shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(m_image->height), IPC_CREAT | 0600);
        if (m_info.shmid < 0) {
            XDestroyImage(m_image);
            m_image = nullptr;
            return false;
        }
        m_info.shmaddr = m_image->data = static_cast<char*>(shmat(m_info.shmid, nullptr, 0));
        m_info.readOnly = False;
        // shmat reports failure as (char*)-1, not null.
        const bool attached = m_info.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(m_display, &m_info);
        XSync(m_display, False);
        // Marked for removal at once: the segment goes when both sides let go, even after a
        // crash.
        shmctl(m_info.shmid, IPC_RMID, nullptr);
        if (!attached) {
            if (m_info.shmaddr != reinterpret_cast<char*>(-1))
                shmdt(m_info.shmaddr);
            // data is cleared so XDestroyImage does not try to free the shared segment as heap
            // memory.
            m_image->data = nullptr;
            XDestroyImage(m_image);
            m_image = nullptr;
            return false;
        }
        m_imageSize = size;
        return true;
    }
    // The server detaches and XSync waits for it before the segment is unmapped here; data is
    // cleared for the same reason as in ensureImage.
    void releaseImage() {
        if (!m_image)
            return;
        XShmDetach(m_display, &m_info);
        XSync(m_display, False);
        shmdt(m_info.shmaddr);
        m_image->data = nullptr;
        XDestroyImage(m_image);
        m_image = nullptr;
    }

    ::Display* m_display;
    ::Window m_root = 0;
    Visual* m_visual = nullptr;
    int m_depth = 24;
    QRect m_bounds;
    bool m_shm = false;
    XShmSegmentInfo m_info{};
    XImage* m_image = nullptr;
    QSize m_imageSize;
    imaging::BitmapPool m_pool{std::size_t(64) << 20};
};

} // namespace

// An empty name passes null to XOpenDisplay, which then uses the DISPLAY variable.
std::unique_ptr<ScreenGrabber> createX11ScreenGrabber(const QString& displayName, QString* error) {
    const QByteArray name = displayName.toLocal8Bit();
    ::Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display) {
        if (error)
            *error = QStringLiteral("The X display cannot be opened.");
        return nullptr;
    }
    return std::make_unique<X11ScreenGrabber>(display);
}

// The choice comes from the process's session variables; when no grabber is available the choice's
// own error is handed back.
std::unique_ptr<ScreenGrabber> ScreenGrabber::createDefault(QString* error) {
    const GrabberChoice choice = chooseScreenGrabber(DesktopEnvironment::fromProcess());
    switch (choice.kind) {
    case ScreenGrabberKind::X11:
        return createX11ScreenGrabber(QString(), error);
    case ScreenGrabberKind::Portal:
        return createPortalScreenGrabber(error);
    case ScreenGrabberKind::Unavailable:
        break;
    }
    if (error)
        *error = choice.error;
    return nullptr;
}

} // namespace platform::capture
