#include "tools/probecommand.h"

#include <optional>

#include "order/readjpeginfo.h"

namespace tool {

int runProbeCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty()) {
        err << "usage: korvella-tool probe FILE...\n";
        return 2;
    }
    int status = 0;
    for (const QString& path : args) {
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
