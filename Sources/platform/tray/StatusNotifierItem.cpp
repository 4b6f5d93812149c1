/*
 * Publishes a tray item's state on the bus and passes the host's clicks to one handler. Setters
 * store a value and emit the matching signal, on which a host reads the property again. The icon
 * is drawn at several sizes when first read, and the result is kept until the next setIcon.
 * ContextMenu, Activate and SecondaryActivate all go through click, which calls the handler later
 * from the event loop.
 */
#include "platform/tray/StatusNotifierItem.h"

#include <QDBusMetaType>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QtEndian>

namespace perch::tray {
namespace {

Q_LOGGING_CATEGORY(lcItem, "perch.tray.item", QtWarningMsg)

constexpr int kTraySizes[] = {16, 22, 24, 32, 48, 64};

void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<SniIconPixmap>();
        qDBusRegisterMetaType<SniIconPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        qRegisterMetaType<SniIconPixmaps>("perch::tray::SniIconPixmaps");
        return true;
    }();
    Q_UNUSED(registered);
}

SniIconPixmap pixmapOf(const QImage& picture) {
    // The loop below needs each pixel as one 32-bit value with alpha in the top byte, which this
    // format guarantees.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    SniIconPixmap pixmap{image.width(), image.height(), {}};
    // Four bytes for each pixel, so 22 by 22 takes 1936. The cast comes first so that the product
    // is computed in qsizetype, not int.
    pixmap.bytes.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.bytes.data());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        // The bus format wants alpha, red, green, blue in that byte order on any machine:
        // 0x80FF0000 is written as 80 FF 00 00.
        for (int x = 0; x < image.width(); ++x)
            *out++ = qToBigEndian(line[x]);
    }
    return pixmap;
}

} // namespace

SniIconPixmaps sniIconPixmaps(const QIcon& icon) {
    SniIconPixmaps pixmaps;
    if (icon.isNull())
        return pixmaps;
    for (const int side : kTraySizes) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // The ratio 1.0 makes side count device pixels, so a scaled screen does not change the
        // size asked for.
        const QPixmap drawn = icon.pixmap(QSize(side, side), 1.0);
        // An icon may give a smaller pixmap than asked for. One of 16 by 8 is enlarged to 32 by 16
        // for side 32 and centred, with the rest left transparent.
        QSize size = drawn.size().scaled(side, side, Qt::KeepAspectRatio);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QRect place(QPoint(), size);
        place.moveCenter(image.rect().center());
        painter.drawPixmap(place, drawn);
        // Ended before the image is read, so that all drawing has reached its pixels.
        painter.end();
        pixmaps.append(pixmapOf(image));
    }
    return pixmaps;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniIconPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniIconPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip) {
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

StatusNotifierItem::StatusNotifierItem(QString id, QDBusObjectPath menu, QObject* parent)
    : QObject(parent), mId(std::move(id)), mMenu(std::move(menu)) {
    // Has to happen before exportOn, after which hosts can ask for properties of these types.
    registerTypes();
}

StatusNotifierItem::~StatusNotifierItem() = default;

bool StatusNotifierItem::exportOn(QDBusConnection connection) {
    if (mExport.serve(std::move(connection), QString::fromLatin1(kObjectPath), this))
        return true;
    qCWarning(lcItem) << "cannot serve the tray item at" << kObjectPath;
    return false;
}

void StatusNotifierItem::setTitle(const QString& title) {
    if (title == mTitle)
        return;
    mTitle = title;
    emit NewTitle();
}

// QIcon has no equality operator, so unlike setTitle this announces every call. The cache is
// dropped before the signal, so a read that follows draws the new icon.
void StatusNotifierItem::setIcon(const QIcon& icon) {
    mIcon = icon;
    mIconPixmaps.reset();
    emit NewIcon();
}

// A null icon gives an empty list, which is cached like any other result.
SniIconPixmaps StatusNotifierItem::iconPixmap() const {
    if (!mIconPixmaps)
        mIconPixmaps = sniIconPixmaps(mIcon);
    return *mIconPixmaps;
}

void StatusNotifierItem::setToolTip(const QString& toolTip) {
    if (toolTip == mToolTip)
        return;
    mToolTip = toolTip;
    emit NewToolTip();
}

SniToolTip StatusNotifierItem::toolTip() const { return {{}, {}, mToolTip, {}}; }

// Does nothing without a handler. With this as the timer's context, a pending click is dropped if
// the item is destroyed before it fires.
void StatusNotifierItem::click(int x, int y) {
    if (!mOnClick)
        return;
    // Answered first: what the click opens runs from the event loop.
    QTimer::singleShot(0, this, [this, place = QPoint(x, y)] { mOnClick(place); });
}

void StatusNotifierItem::ContextMenu(int x, int y) { click(x, y); }
void StatusNotifierItem::Activate(int x, int y) { click(x, y); }
void StatusNotifierItem::SecondaryActivate(int x, int y) { click(x, y); }
void StatusNotifierItem::Scroll(int, const QString&) {}

} // namespace perch::tray
