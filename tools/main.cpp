/*
 * Entry point of the command-line tool. It creates the Qt core application, wraps stdout and
 * stderr in text streams, and takes the first argument as the command name. It hands the remaining
 * arguments and both streams to the matching tool::run*Command, whose return value becomes the
 * exit status. No arguments, or an unknown command, prints the usage text on err and returns 2.
 */
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "tools/csvcommand.h"
#include "tools/formatscommand.h"
#include "tools/preparecommand.h"
#include "tools/probecommand.h"
#include "tools/sendcommand.h"
#include "tools/sessionscommand.h"
#include "tools/viewercommands.h"

namespace {

// This text should stay in step with the handlers below and with the usage lines each handler
// prints itself.
void usage(QTextStream& err) {
    err << "usage: korvella-tool COMMAND ARGS...\n"
           "commands:\n"
           "  csv FILE [--save OUT] [--total]\n"
           "                          load an order file as the program does and print it;\n"
           "                          with --save also write it to OUT as the program saves;\n"
           "                          --total adds each row's price and the order's total\n"
           "                          from the stored catalogue, as the window shows them\n"
           "  probe PATH...           read each photo's pixel size and file size as the\n"
           "                          program does when adding photos (a folder: the\n"
           "                          photos in it and in its subfolders)\n"
           "  formats [--update] [--host HOST]\n"
           "                          load the print formats as the program does (with\n"
           "                          --update: download them anew) and print them\n"
           "  prepare IN OUT WIDTH_PX HEIGHT_PX HOW [--crop T]\n"
           "                          make the print the upload would send for IN and\n"
           "                          write it to OUT as JPEG (a borderless picture kept\n"
           "                          at T, 0 to 1, the centre 0.5 when not given)\n"
           "  send [--host HOST] [--format NAME] [--how HOW] [--paper PAPER] [--count N]\n"
           "       [--in-flight N] [--on-failure abort|ignore] PHOTO|FOLDER...\n"
           "                          upload the photos (JPEG, HEIC, AVIF, PNG, WebP,\n"
           "                          TIFF; a folder's as the window adds them) as one\n"
           "                          order, as the send command does (N rows under way\n"
           "                          at once), printing what its window would show\n"
           "  sharpen IN.bmp OUT.bmp ALPHA [--separate]\n"
           "                          a 24-bit BMP through the viewer's sharpening\n"
           "  preview PHOTO OUT.bmp WIDTH_PX HEIGHT_PX HOW [--turn left|right] [--crop T]\n"
           "                          the viewer's preview of PHOTO as a 24-bit BMP\n"
           "  sessions [--new] [--host HOST]\n"
           "                          list the stored upload sessions as the program does\n"
           "                          (with --new: get and store a new one first)\n"
           "HOST is the lab's address: HOST[:PORT] (HTTP) or https://HOST[:PORT] (TLS).\n";
}

}  // namespace

int main(int argc, char** argv) {
    // The application object must exist before QCoreApplication::arguments() is called, since that
    // call reads from it.
    QCoreApplication app(argc, argv);
    // Both streams are destroyed when main returns, and QTextStream flushes on destruction, so
    // buffered output is written on every return path.
    QTextStream out(stdout);
    QTextStream err(stderr);
    // mid(1) drops the program path, leaving the command and its arguments.
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        usage(err);
        return 2;
    }
    // takeFirst removes the command itself, so each handler sees only its own arguments.
    const QString command = args.takeFirst();
    // The comparisons are exact and case-sensitive; "CSV" reaches the usage text.
    if (command == QLatin1String("csv")) {
        return tool::runCsvCommand(args, out, err);
    }
    if (command == QLatin1String("prepare")) {
        return tool::runPrepareCommand(args, out, err);
    }
    if (command == QLatin1String("formats")) {
        return tool::runFormatsCommand(args, out, err);
    }
    if (command == QLatin1String("probe")) {
        return tool::runProbeCommand(args, out, err);
    }
    if (command == QLatin1String("sharpen")) {
        return tool::runSharpenCommand(args, out, err);
    }
    if (command == QLatin1String("preview")) {
        return tool::runPreviewCommand(args, out, err);
    }
    if (command == QLatin1String("send")) {
        return tool::runSendCommand(args, out, err);
    }
    if (command == QLatin1String("sessions")) {
        return tool::runSessionsCommand(args, out, err);
    }
    // Unknown commands share the exit status 2 with the empty-argument case.
    usage(err);
    return 2;
}
