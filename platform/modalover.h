#pragma once

#include <QDialog>
#include <QPoint>
#include <QWidget>
#include <optional>

namespace platform {

// Shows a window modally over its opener: at place, or centred on the opener when no
// place is given; the opener is active again once it closes. User-interface thread.
inline int showModalOver(QDialog& window, QWidget* opener, std::optional<QPoint> place = {}) {
    if (place) {
        window.move(*place);
    } else if (opener != nullptr) {
        window.move(opener->geometry().center() - window.rect().center());
    }
    const int result = window.exec();
    if (opener != nullptr) {
        opener->activateWindow();
    }
    return result;
}

}  // namespace platform
