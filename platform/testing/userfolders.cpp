/*
 * Points XDG_CONFIG_HOME, XDG_CACHE_HOME and QSettings at fresh subfolders of a temporary folder
 * while a UserFolders lives, and puts the earlier values back when it is destroyed. Also gives
 * writeFile and readFile helpers for tests.
 */
#include "platform/testing/userfolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

namespace testing_support {

UserFolders::UserFolders()
    : oldConfig_(qgetenv("XDG_CONFIG_HOME")), oldCache_(qgetenv("XDG_CACHE_HOME")) {
    // The folders exist before the variables name them.
    QDir().mkpath(configHome());
    QDir().mkpath(cacheHome());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cacheHome().toLocal8Bit());
    // QSettings reads XDG_CONFIG_HOME once a process: every test of one test program
    // gets its own settings only when the folder is also set for it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome());
}

UserFolders::~UserFolders() {
    qputenv("XDG_CONFIG_HOME", oldConfig_);
    qputenv("XDG_CACHE_HOME", oldCache_);
    // With no earlier XDG_CONFIG_HOME, QSettings goes back to ~/.config, the XDG default.
    const QString config = QString::fromLocal8Bit(oldConfig_);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       config.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : config);
}

QString UserFolders::configHome() const {
    return dir_.filePath(QStringLiteral("config"));
}
QString UserFolders::cacheHome() const {
    return dir_.filePath(QStringLiteral("cache"));
}
QString UserFolders::workFolder() const {
    return cacheHome() + QStringLiteral("/Korvella/");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // In a void function, a failing ASSERT returns at once, so nothing is written after a failed
    // open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives empty bytes, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace testing_support
