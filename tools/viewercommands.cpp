/*
 * Backs two command-line tools: one sharpens a 24-bit BMP, in place or into a separate blank
 * picture; the other renders a photo's preview at a given pixel size, optionally turned, and saves
 * it as a BMP. Both return 2 on bad arguments, 1 on read, processing or write errors (with a
 * message on err), and 0 on success, and both finish through the local writeFile.
 */
#include "tools/viewercommands.h"

#include <QFile>

#include "images/bmpfile.h"
#include "images/prepare.h"
#include "images/preview.h"
#include "images/sharpen.h"
#include "tools/preparecommand.h"

namespace tool {

namespace {

// Truncates and writes the whole buffer; a short write counts as failure, so a partly written file
// is still reported with the file's error text.
bool writeFile(const QString& path, const QByteArray& bytes, QTextStream& err) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        err << "Cannot write " << path << ": " << file.errorString() << "\n";
        return false;
    }
    return true;
}

}  // namespace

int runSharpenCommand(const QStringList& args, QTextStream&, QTextStream& err) {
    // "--separate" is honoured only as the fourth argument; any other fourth word fails the size
    // check below and prints the usage.
    const bool separate = args.size() == 4 && args[3] == QLatin1String("--separate");
    bool ok = false;
    // ok stays false when there are fewer than three arguments or ALPHA does not parse as a float,
    // so both cases end in the usage message.
    const float alpha = args.size() >= 3 ? args[2].toFloat(&ok) : 0.0f;
    if (!ok || (args.size() != 3 && !separate)) {
        err << "usage: korvella-tool sharpen IN.bmp OUT.bmp ALPHA [--separate]\n";
        return 2;
    }
    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly)) {
        err << "Cannot read " << args[0] << ": " << in.errorString() << "\n";
        return 1;
    }
    QString error;
    // At most 64 MiB of the file is handed to the BMP reader.
    images::Picture24 picture = images::readBmp24(in.read(64 * 1024 * 1024), &error);
    if (picture.isNull()) {
        err << args[0] << ": " << error << "\n";
        return 1;
    }
    // With --separate the sharpened pixels go into a blank picture of the same size, reading from
    // the untouched source; otherwise the source itself is sharpened and written.
    images::Picture24 result =
        separate ? images::Picture24::blank(picture.width, picture.height) : picture;
    try {
        images::SharpenBitmap(picture.view(), separate ? result.view() : picture.view(), alpha);
    } catch (const images::SharpenAssertion& e) {
        err << e.text() << "\n";
        return 1;
    }
    return writeFile(args[1], images::bmp24(separate ? result : picture), err) ? 0 : 1;
}

int runPreviewCommand(const QStringList& allArgs, QTextStream&, QTextStream& err) {
    QStringList args = allArgs;
    // A missing crop value is treated as bad arguments below.
    const std::optional<double> crop = takeCrop(args);
    bool widthOk = false;
    bool heightOk = false;
    const int width = args.size() >= 5 ? args[2].toInt(&widthOk) : 0;
    const int height = args.size() >= 5 ? args[3].toInt(&heightOk) : 0;
    // Turning needs exactly seven arguments, "--turn" followed by "left" or "right"; seven
    // arguments with anything else give the usage message.
    const bool turn = args.size() == 7 && args[5] == QLatin1String("--turn") &&
                      (args[6] == QLatin1String("left") || args[6] == QLatin1String("right"));
    // The 1..65535 range guarantees that the casts to quint16 below keep the numbers unchanged.
    if (!crop || !widthOk || !heightOk || width < 1 || height < 1 || width > 65535 ||
        height > 65535 || (args.size() != 5 && !turn)) {
        err << "usage: korvella-tool preview PHOTO OUT.bmp WIDTH_PX HEIGHT_PX HOW "
               "[--turn left|right] [--crop T]\n";
        return 2;
    }
    formats::TFormatsRecord format;
    format.Width_px = static_cast<quint16>(width);
    format.Height_px = static_cast<quint16>(height);
    try {
        const images::PreviewCache cache = images::openPreviewCache(args[0]);
        images::Picture24 preview = images::previewOf(cache, format, args[4], true, *crop);
        if (turn) {
            preview = images::turned(preview, args[6] == QLatin1String("left"));
        }
        return writeFile(args[1], images::bmp24(preview), err) ? 0 : 1;
    } catch (const platform::Error& e) {
        err << e.text() << "\n";
        return 1;
    }
}

}  // namespace tool
