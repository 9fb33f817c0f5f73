/*
 * A tooltip-style frame shows a photo's thumbnail above a wrapped line of plain text beside the
 * pointer. Thumbnails are decoded off the user-interface thread and kept in made_, while asked_
 * holds the paths still being decoded. Each result comes back to the user-interface thread through
 * arrived(), which caches it, repaints the hint if it still shows that path, and emits
 * thumbnailReady.
 */
#include "app/photohint.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/log.h"
#include "images/prepare.h"
#include "images/thumbnail.h"
#include "platform/background.h"

namespace {

// The picture's longer side in the hint.
constexpr int kSide = 160;
// Pictures kept for the run: enough for a long order at 50 KB each.
constexpr int kKept = 2000;

// Wraps the thumbnail's BGR bytes in a QImage without copying them. scaled() then returns a
// separate image, so nothing refers to small.bytes after the return. Any failure yields a null
// image.
QImage decoded(const QString& path) {
    try {
        const images::Picture24 small = images::thumbnailOf(path, kSide);
        const QImage picture(reinterpret_cast<const uchar*>(small.bytes.constData()), small.width,
                             small.height, small.stride, QImage::Format_BGR888);
        return picture.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception& e) {
        qCDebug(lcApp) << "no thumbnail of" << path << ":" << e.what();
        return {};
    }
}

}  // namespace

PhotoHint::PhotoHint(QWidget* owner) : QFrame(owner, Qt::ToolTip) {
    setObjectName(QStringLiteral("PhotoHint"));
    setFrameShape(QFrame::Box);
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setAlignment(Qt::AlignCenter);
    // With kSide 160 this reserves at least 160 by 106 pixels.
    picture_->setMinimumSize(kSide, kSide * 2 / 3);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("text"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setMaximumWidth(420);
    layout->addWidget(picture_);
    layout->addWidget(text_);
}

void PhotoHint::showFor(const QString& path, const QString& text, const QPoint& at,
                        const QRect& cell) {
    shown_ = path;
    cell_ = cell;
    text_->setText(text);
    showPicture();
    // Each path is decoded at most once. It is skipped when a result is cached, even the null
    // result of a failed decode, or when a decode is already running.
    if (!made_.contains(path) && !asked_.contains(path)) {
        asked_.insert(path);
        // The queued call checks this pointer, so a result that arrives after the hint is deleted
        // is dropped.
        QPointer<PhotoHint> self(this);
        platform::runComputation([self, path] {
            const QImage picture = decoded(path);
            // Queued on qApp so that arrived() runs on the user-interface thread; qApp outlives
            // the hint.
            QMetaObject::invokeMethod(
                qApp,
                [self, path, picture] {
                    if (self) {
                        self->arrived(path, picture);
                    }
                },
                Qt::QueuedConnection);
        });
    }
    adjustSize();
    // The hint sits 12 right and 16 below the pointer and is kept inside the screen's right edge.
    // It flips above the pointer when it would pass the bottom: with at.y 1000, height 200 and
    // bottom 1079, 1016+200 passes 1079, so y becomes 792.
    QPoint place = at + QPoint(12, 16);
    if (const QScreen* screen = QGuiApplication::screenAt(at)) {
        const QRect free = screen->availableGeometry();
        place.setX(std::min(place.x(), free.right() - width()));
        if (place.y() + height() > free.bottom()) {
            place.setY(at.y() - height() - 8);
        }
    }
    move(place);
    show();
}

void PhotoHint::follow(const QPoint& pointer) {
    // The hint hides once the pointer leaves the cell it was shown for.
    if (isVisible() && !cell_.contains(pointer)) {
        hide();
    }
}

void PhotoHint::arrived(const QString& path, const QImage& picture) {
    asked_.remove(path);
    // The cache is bounded by emptying it entirely at kKept entries.
    if (made_.size() >= kKept) {
        made_.clear();
    }
    made_.insert(path, picture);
    if (path == shown_ && isVisible()) {
        showPicture();
        adjustSize();
    }
    Q_EMIT thumbnailReady(path);
}

void PhotoHint::showPicture() {
    const QImage picture = made_.value(shown_);
    picture_->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    // The label keeps its space while a decode is pending. It hides only when there is neither a
    // picture nor a pending decode.
    picture_->setVisible(!picture.isNull() || asked_.contains(shown_));
}
