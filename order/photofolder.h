#pragma once

#include <QString>
#include <QStringList>

// What an add of photos takes from the paths it is given (chosen in the dialog, dropped,
// handed over by a second start): the files themselves, and the photos in a folder and
// its subfolders; and what the customer is told of the files that were not added.
namespace order {

// How deep below a given folder photos are looked for, and how many files at most are
// taken from folders in one add: a folder past either is added as far as it was walked,
// and the customer is told.
inline constexpr int kFolderDepth = 8;
inline constexpr int kFolderFiles = 5000;

// Whether a folder given adds its photos; the other choice (KORVELLA_FOLDERS_ADD_PHOTOS
// off at build time) is a folder adding nothing.
#ifdef KORVELLA_FOLDERS_ADD_NOTHING
inline constexpr bool kFoldersAddPhotos = false;
#else
inline constexpr bool kFoldersAddPhotos = true;
#endif

// The extensions of the kinds of photo the program takes, in lower case: ".jpg",
// ".jpeg", ".heic", ".heif", ".hif", ".avif", ".png", ".webp", ".tif", ".tiff".
const QStringList& photoExtensions();
// Whether a name's extension is one of them, in any letter case.
bool hasPhotoExtension(const QString& path);

struct GatheredFile {
    QString path;
    bool inFolder = false;  // found in a folder given, not given itself
};

struct GatheredPaths {
    // In the order given; a folder's files in name order, each folder's files before its
    // subfolders'.
    QList<GatheredFile> files;
    // Files in folders skipped for their extension (not photos).
    QStringList skipped;
    // A folder held more than the bounds let be taken.
    bool cut = false;
};

// The files to add for the paths given: a file as it is (whatever its name: the caller
// decides), a folder's files with a photo's extension (see hasPhotoExtension) and its
// subfolders' to kFolderDepth, at most kFolderFiles of them. Hidden files and folders (a
// name beginning with ".") are skipped; a folder reached through a symbolic link is not
// followed. With folders false a folder gives nothing.
GatheredPaths gatherPhotos(const QStringList& paths, bool folders = kFoldersAddPhotos);

// What came of one add, for the note the customer reads after it.
struct AddReport {
    int added = 0;
    int duplicates = 0;  // in the list already (or given twice)
    int notPhotos = 0;   // not a photo the program takes
    int unreadable = 0;  // gone, or could not be opened
    bool cut = false;    // a folder was past the bounds
    bool anyRefused() const { return duplicates + notPhotos + unreadable > 0; }
};

// The short note after an add, naming how many files were not added and why, and a cut
// folder; empty when there is nothing to say.
QString addNote(const AddReport& report);

}  // namespace order
