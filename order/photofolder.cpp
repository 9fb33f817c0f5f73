/*
 * Turns the paths of one add into the files to add. Paths that are not folders pass through
 * unchanged. Folders are walked depth-first, taking files with a photo extension under one file
 * budget shared by the whole add. addNote turns an AddReport into the note the customer reads.
 */
#include "order/photofolder.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "order/keyrule.h"
#include "order/log.h"

namespace order {

namespace {

// taken_ lives across every folder() call on one Walk, so kFolderFiles limits the whole add rather
// than each folder.
class Walk {
public:
    explicit Walk(GatheredPaths& out) : out_(out) {}

    // False once the bound of files is reached.
    bool folder(const QString& path, int depth) {
        const QDir dir(path);
        // QDir leaves out hidden entries unless asked for them.
        const QFileInfoList files =
            dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
        for (const QFileInfo& file : files) {
            if (!hasPhotoExtension(file.fileName())) {
                out_.skipped << file.filePath();
                continue;
            }
            // The bound is checked only when another photo turns up. A folder with exactly 5000
            // photos is not cut; the 5001st sets cut and ends the whole walk.
            if (taken_ == kFolderFiles) {
                qCWarning(lcOrder)
                    << "photos past" << kFolderFiles << "in" << path << "are not added";
                out_.cut = true;
                return false;
            }
            out_.files << GatheredFile{file.filePath(), true};
            ++taken_;
        }
        // Subfolders are visited after the folder's own files, so a folder's photos always come
        // before those of its subfolders.
        const QFileInfoList subfolders = dir.entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
        for (const QFileInfo& sub : subfolders) {
            if (sub.isSymLink()) {
                continue;  // a link may lead back up: not followed
            }
            // A given folder is depth 0. A folder at depth 8 still gives its files, but its
            // subfolders are skipped while its siblings are still walked.
            if (depth == kFolderDepth) {
                qCWarning(lcOrder) << "folders deeper than" << kFolderDepth << "below" << path
                                   << "are not looked into";
                out_.cut = true;
                continue;
            }
            if (!folder(sub.filePath(), depth + 1)) {
                return false;
            }
        }
        return true;
    }

private:
    GatheredPaths& out_;
    int taken_ = 0;
};

}  // namespace

const QStringList& photoExtensions() {
    static const QStringList kExtensions = {QStringLiteral(".jpg"),  QStringLiteral(".jpeg"),
                                            QStringLiteral(".heic"), QStringLiteral(".heif"),
                                            QStringLiteral(".hif"),  QStringLiteral(".avif"),
                                            QStringLiteral(".png"),  QStringLiteral(".webp"),
                                            QStringLiteral(".tif"),  QStringLiteral(".tiff")};
    return kExtensions;
}

bool hasPhotoExtension(const QString& path) {
    const QString extension = foldedExtension(path);
    // Each known extension is upper-cased before the comparison. An empty folded extension never
    // matches.
    return !extension.isEmpty() &&
           std::any_of(photoExtensions().begin(), photoExtensions().end(),
                       [&](const QString& known) { return known.toUpper() == extension; });
}

GatheredPaths gatherPhotos(const QStringList& paths, bool folders) {
    GatheredPaths out;
    Walk walk(out);
    bool room = true;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Anything that is not a folder, including a path that does not exist, is passed on for
        // the caller to judge.
        if (!info.isDir()) {
            out.files << GatheredFile{path, false};
        } else if (folders && room) {
            // After a cut, room stays false: later folders are skipped, but later plain files are
            // still added.
            room = walk.folder(path, 0);
        }
    }
    return out;
}

QString addNote(const AddReport& report) {
    QStringList why;
    if (report.notPhotos > 0) {
        why << QStringLiteral("не фотографии: %1").arg(report.notPhotos);
    }
    if (report.duplicates > 0) {
        why << QStringLiteral("уже в списке: %1").arg(report.duplicates);
    }
    if (report.unreadable > 0) {
        why << QStringLiteral("не читаются: %1").arg(report.unreadable);
    }
    QString note;
    if (!why.isEmpty()) {
        // Example: 2 duplicates and 1 non-photo give "Не добавлено файлов: 3 (не фотографии: 1,
        // уже в списке: 2)."
        note = QStringLiteral("Не добавлено файлов: %1 (%2).")
                   .arg(report.duplicates + report.notPhotos + report.unreadable)
                   .arg(why.join(QStringLiteral(", ")));
    }
    if (report.cut) {
        if (!note.isEmpty()) {
            note += u' ';
        }
        note += QStringLiteral(
                    "Папка слишком велика: добавлены первые найденные фотографии "
                    "(не больше %1, не глубже %2 вложенных папок).")
                    .arg(kFolderFiles)
                    .arg(kFolderDepth);
    }
    return note;
}

}  // namespace order
