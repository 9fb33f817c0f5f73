/*
 * Reports, for each photo, what the program would accept when adding it. gatherPhotos expands the
 * arguments, folders included, and the skipped paths are printed as refuse. Each gathered file is
 * then read with ReadPhotoInfo and reported as accept with width, height and size, or as refuse.
 */
#include "tools/probecommand.h"

#include <optional>

#include "order/photofolder.h"
#include "order/readjpeginfo.h"

namespace tool {

int runProbeCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty()) {
        err << "usage: korvella-tool probe FILE...\n";
        return 2;
    }
    int status = 0;
    // A folder as the window takes it: its photos and its subfolders'.
    const order::GatheredPaths gathered = order::gatherPhotos(args);
    for (const QString& skipped : gathered.skipped) {
        out << skipped << "\trefuse\n";
    }
    // A cut list is reported on err while the gathered files are still probed.
    if (gathered.cut) {
        err << order::addNote({.cut = true}) << '\n';
    }
    for (const order::GatheredFile& file : gathered.files) {
        const QString& path = file.path;
        out << path << '\t';
        try {
            if (const std::optional<order::JpegInfo> info = order::ReadPhotoInfo(path)) {
                out << "accept " << info->width << ' ' << info->height << ' ' << info->size << '\n';
            } else {
                out << "refuse\n";
            }
        } catch (const order::FileOpenError& e) {
            out << e.text() << '\n';
            status = 1;
        }
    }
    return status;
}

}  // namespace tool
