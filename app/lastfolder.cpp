/*
 * Keeps the folder of the last chosen photo in the settings store, and reads it back as the
 * dialog's start folder while it still exists.
 */
#include "app/lastfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/settingsstore.h"

namespace {

const QString kOpenFolderValue = QStringLiteral("OpenFolder");

}  // namespace

QString openFolder(platform::SettingsStore& store) {
    const std::optional<QString> kept = store.value(platform::ProgramKey, kOpenFolderValue);
    // A kept folder that is no longer a directory falls back to Pictures, then to home.
    if (kept && QFileInfo(*kept).isDir()) {
        return *kept;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

void keepOpenFolder(platform::SettingsStore& store, const QString& chosenFile) {
    if (store.createKey(platform::ProgramKey)) {
        store.setValue(platform::ProgramKey, kOpenFolderValue,
                       QFileInfo(chosenFile).absolutePath());
    }
}
