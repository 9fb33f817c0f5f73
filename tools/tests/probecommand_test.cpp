/*
 * Checks the probe command's one line per file: accept with width, height and size, refuse, or the
 * open error. Single files and a whole folder with a subfolder are probed. The built tool is also
 * started as a child process, with the dynamic linker's file log, to see whether the HEIF module
 * is loaded.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "images/testing/picturefiles.h"

#include "platform/testing/jpegbytes.h"
#include "platform/testing/userfolders.h"
#include "tools/probecommand.h"
#include "tools/tests/commandrun.h"

TEST(ProbeCommand, OneLinePerFileAndFailureWhenAFileCannotBeOpened) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.jpg");
    const QString png = dir.filePath("png.jpg");
    const QByteArray jpeg = testing_support::jpegHeaderFile(300, 200);
    testing_support::writeFile(good, jpeg);
    // PNG bytes under a .jpg name: the expected line is refuse, while the good file's line ends
    // with the file's byte size.
    testing_support::writeFile(png, "\x89PNG\r\n\x1A\n....");
    const QString missing = dir.filePath("missing.jpg");

    const CommandRun found = runCommand(tool::runProbeCommand, {good, png});
    const CommandRun lost = runCommand(tool::runProbeCommand, {missing});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(lost.status, 1);
    // The missing file's error goes to standard output and makes that run exit with 1. The two
    // runs' outputs are joined to compare them as one text.
    EXPECT_EQ(found.out + lost.out,
              QStringLiteral("%1\taccept 300 200 %2\n%3\trefuse\n%4\tCannot open file \"%4\". "
                             "No such file or directory\n")
                  .arg(good)
                  .arg(jpeg.size())
                  .arg(png, missing));
}

// A folder is probed as the window adds it; the HEIF loader is loaded only when a HEIF
// picture is met (the dynamic linker's log of the tool's own process says which).
TEST(ProbeCommand, AFolderIsProbedAndTheHeifLoaderLoadedOnlyForHeif) {
    QTemporaryDir dir;
    const QString png = dir.filePath("a.png");
    ASSERT_TRUE(testing_support::writePicture(png, testing_support::patchPicture(64, 48)));
    const QString jpeg = dir.filePath("b.jpg");
    testing_support::writeFile(jpeg, testing_support::jpegHeaderFile(300, 200));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const QString heic = dir.filePath("sub/c.heic");
    ASSERT_TRUE(testing_support::writeHeic(png, heic));
    // A text file inside the folder is listed as refuse, but the folder's run still exits with 0.
    testing_support::writeFile(dir.filePath("sub/d.txt"), "text");

    const CommandRun run = runCommand(tool::runProbeCommand, {dir.path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, QStringLiteral("%1\trefuse\n%2\taccept 64 48 %3\n%4\taccept 300 200 %5\n"
                                      "%6\taccept 64 48 %7\n")
                           .arg(dir.filePath("sub/d.txt"), png)
                           .arg(QFileInfo(png).size())
                           .arg(jpeg)
                           .arg(QFileInfo(jpeg).size())
                           .arg(heic)
                           .arg(QFileInfo(heic).size()));

    // LD_DEBUG=files makes the dynamic linker log each library it loads on the child's standard
    // error. The run waits up to 30 seconds.
    const auto loadsHeifModule = [](const QString& photo) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_DEBUG", "files");
        // libvips, started in this process, names its prefix there for its own modules.
        environment.remove("VIPSHOME");
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(KORVELLA_TOOL_BINARY), {"probe", photo});
        EXPECT_TRUE(tool.waitForFinished(30000));
        const QByteArray log = tool.readAllStandardError();
        // Seeing libvips.so proves the log was written, so a false result below means the HEIF
        // module was not loaded, not that there was no log.
        EXPECT_TRUE(log.contains("libvips.so")) << "the linker's log is empty";
        return log.contains("vips-heif.so");
    };
    EXPECT_FALSE(loadsHeifModule(png));
    EXPECT_FALSE(loadsHeifModule(jpeg));
    EXPECT_TRUE(loadsHeifModule(heic));
}
