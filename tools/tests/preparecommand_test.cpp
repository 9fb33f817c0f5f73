/*
 * Runs the prepare command in process on JPEG files made by the test. It checks where its output
 * and messages go and which exit status each case gives. It also checks that --crop gives the same
 * bytes as images::preparePrint called directly with that position.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "images/prepare.h"
#include "platform/testing/jpegbytes.h"
#include "platform/testing/userfolders.h"
#include "tools/preparecommand.h"
#include "tools/tests/commandrun.h"

using testing_support::readFile;

// The print goes to the named file and nothing to the streams; a failure is told on
// standard error only, so that standard output stays clean for a pipe.
TEST(PrepareCommand, WritesThePrintAndTellsFailuresOnStandardError) {
    QTemporaryDir dir;
    const QString photo = dir.filePath("photo.jpg");
    testing_support::writeFile(photo, testing_support::encodedJpeg(120, 80));
    const QString print = dir.filePath("print.jpg");

    const CommandRun made =
        runCommand(tool::runPrepareCommand, {photo, print, "300", "200", "С полями"});
    EXPECT_EQ(made.status, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.isEmpty());
    EXPECT_TRUE(made.err.isEmpty());
    EXPECT_TRUE(readFile(print).startsWith("\xFF\xD8"));

    // A missing photo exits with 1, and its message starts with the photo's path.
    const QString missing = dir.filePath("missing.jpg");
    const CommandRun failed =
        runCommand(tool::runPrepareCommand, {missing, print, "300", "200", "С полями"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.out.isEmpty()) << failed.out.toStdString();
    EXPECT_TRUE(failed.err.startsWith(missing + ": ")) << failed.err.toStdString();

    // A print path inside a folder that does not exist fails with a "Cannot write" message on err.
    const CommandRun unwritable = runCommand(
        tool::runPrepareCommand, {photo, dir.filePath("no/such/print.jpg"), "300", "200", "x"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(unwritable.out.isEmpty());
    EXPECT_TRUE(unwritable.err.startsWith("Cannot write ")) << unwritable.err.toStdString();
}

// --crop T makes the borderless print the program makes at T (the centre without it); a
// T outside 0 to 1 or no number is a usage error.
TEST(PrepareCommand, CropMakesThePrintAtThatPosition) {
    QTemporaryDir dir;
    const QString photo = dir.filePath("wide.jpg");
    // A photo three times wider than high, so each crop position gives a different borderless
    // print.
    testing_support::writeFile(photo, testing_support::encodedJpeg(900, 300));
    // A record with the same 300 and 200 the command is given, so the direct call builds the same
    // print.
    const formats::TFormatsRecord canvas{QString(), 0, 0, 0, 300, 200, 0};
    const QString borderless = QStringLiteral("Без полей");
    for (const char* crop : {"0", "0.5", "1"}) {
        SCOPED_TRACE(crop);
        const QString print = dir.filePath(QStringLiteral("print-%1.jpg").arg(crop));
        const CommandRun made = runCommand(
            tool::runPrepareCommand, {photo, print, "300", "200", borderless, "--crop", crop});
        EXPECT_EQ(made.status, 0) << made.err.toStdString();
        EXPECT_EQ(readFile(print), images::preparePrint(photo, canvas, borderless,
                                                        QString::fromLatin1(crop).toDouble()));
    }
    // 0.5 gives the same print as the call with no position, since the centre is the default.
    EXPECT_EQ(readFile(dir.filePath("print-0.5.jpg")),
              images::preparePrint(photo, canvas, borderless));
    // Values above 1, below 0 and non-numbers all exit with 2.
    for (const char* bad : {"1.5", "-0.1", "left"}) {
        EXPECT_EQ(runCommand(tool::runPrepareCommand, {photo, dir.filePath("x.jpg"), "300", "200",
                                                       borderless, "--crop", bad})
                      .status,
                  2)
            << bad;
    }
}
