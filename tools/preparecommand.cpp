/*
 * Turns one photo into the JPEG an upload would send. takeCrop strips an optional "--crop T"
 * first, and the five remaining arguments give the input, output, pixel size and print choice. A
 * format record carrying only the pixel size goes to images::preparePrint, and the bytes it
 * returns are written to the output file.
 */
#include "tools/preparecommand.h"

#include <QFile>

#include "images/prepare.h"

namespace tool {

// A missing "--crop" gives kCropCentre. A "--crop" with no value, a non-number, or a value outside
// 0..1 gives nullopt, and NaN fails the range test as well. "--crop 0.25" returns 0.25, and
// "--crop 1.5" returns nullopt.
std::optional<double> takeCrop(QStringList& args) {
    const qsizetype at = args.indexOf(QStringLiteral("--crop"));
    if (at < 0) {
        return images::kCropCentre;
    }
    bool ok = false;
    const double crop = at + 1 < args.size() ? args[at + 1].toDouble(&ok) : 0;
    if (!ok || !(crop >= 0 && crop <= 1)) {
        return std::nullopt;
    }
    // Both entries are removed only on success, so the remaining arguments line up by position.
    args.remove(at, 2);
    return crop;
}

int runPrepareCommand(const QStringList& allArgs, QTextStream& /*out*/, QTextStream& err) {
    QStringList args = allArgs;
    const std::optional<double> crop = takeCrop(args);
    bool widthOk = false;
    bool heightOk = false;
    // Sizes are parsed only when exactly five arguments remain. Any other count leaves the ok
    // flags false and leads to usage.
    const int width = args.size() == 5 ? args[2].toInt(&widthOk) : 0;
    const int height = args.size() == 5 ? args[3].toInt(&heightOk) : 0;
    // The 1..65535 bound makes the quint16 casts below lossless.
    if (!crop || !widthOk || !heightOk || width < 1 || height < 1 || width > 65535 ||
        height > 65535) {
        err << "usage: korvella-tool prepare IN OUT WIDTH_PX HEIGHT_PX HOW [--crop T]\n";
        return 2;
    }
    formats::TFormatsRecord format;
    format.Width_px = static_cast<quint16>(width);
    format.Height_px = static_cast<quint16>(height);
    try {
        const QByteArray jpeg = images::preparePrint(args[0], format, args[4], *crop);
        QFile file(args[1]);
        // A short write counts as a failure, just like a failed open.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(jpeg) != jpeg.size()) {
            err << "Cannot write " << args[1] << ": " << file.errorString() << "\n";
            return 1;
        }
    } catch (const images::PrepareError& e) {
        err << args[0] << ": " << e.text() << "\n";
        return 1;
    } catch (const platform::Error& e) {
        err << e.text() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace tool
