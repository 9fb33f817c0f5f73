#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "images/testing/picturefiles.h"
#include "labd/tests/labfixture.h"
#include "platform/testing/jpegbytes.h"
#include "platform/testing/scopedenv.h"
#include "platform/testing/testauthority.h"
#include "platform/testing/userfolders.h"
#include "service/sessions.h"
#include "tools/preparecommand.h"
#include "tools/sendcommand.h"
#include "tools/tests/commandrun.h"
#include "upload/sendledger.h"
#include "upload/uploadmessages.h"

namespace {

class SendCommand : public ::testing::Test {
protected:
    QString photo(const char* name) {
        const QString path = folders_.root() + u'/' + QString::fromUtf8(name);
        testing_support::writeFile(path, testing_support::encodedJpeg(600, 400));
        return path;
    }
    CommandRun send(labd::testing::Lab& lab, QStringList args, const QString& scheme = {}) {
        args.prepend(scheme + QString::fromStdString(lab.address()));
        args.prepend(QStringLiteral("--host"));
        return runCommand(tool::runSendCommand, args);
    }

    testing_support::NoProxyEnv noProxy_;
    testing_support::UserFolders folders_;
};

}  // namespace

// The photos go to the lab as one order, the run printed as the window shows it.
TEST_F(SendCommand, UploadsThePhotosAndPrintsTheSessionPage) {
    labd::testing::Lab lab;
    const QString a = photo("a.jpg");
    const QString b = photo("b.jpg");
    const CommandRun run =
        send(lab, {"--format", "13x18", "--count", "3", "--paper", "Глянцевая", a, b});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(upload::messages::rowOfRows(2, 2)));
    EXPECT_TRUE(run.out.contains(upload::messages::sending(b)));
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const QString page = lines.last();
    const QString key = page.section(QStringLiteral("key="), 1);
    EXPECT_EQ(page, service::sessionPageAddress(QString::fromStdString(lab.address()), key));
    const std::vector<labd::Upload> got = lab.store().uploads(key.toStdString());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].fileNumber, "2");
    EXPECT_EQ(got[1].count, 3);
    EXPECT_EQ(got[1].format, "13x18");
    EXPECT_EQ(got[1].paper, "glyanc");
}

// Every row refused: abort (the default) ends the run unfinished; ignore finishes it,
// naming the photo that was not sent (status 3).
TEST_F(SendCommand, AFailedRowIsAnsweredAsTold) {
    labd::ServiceOptions options;
    options.failEveryNthUpload = 1;
    labd::testing::Lab lab(options);
    const QString a = photo("a.jpg");
    const CommandRun aborted = send(lab, {a});
    EXPECT_EQ(aborted.status, 1);
    EXPECT_TRUE(aborted.out.contains(upload::messages::transferFailed(a)));
    EXPECT_TRUE(aborted.out.endsWith(upload::messages::aborted() + "\n"));
    const CommandRun ignored = send(lab, {"--on-failure", "ignore", a});
    EXPECT_EQ(ignored.status, 3) << ignored.out.toStdString();
    EXPECT_TRUE(ignored.out.endsWith(a + QStringLiteral(" (пропущен)\n")))
        << ignored.out.toStdString();
    EXPECT_EQ(runCommand(tool::runSendCommand, {"--on-failure", "later", a}).status, 2);
}

namespace {

// What a run sent, as labd recorded it: each upload's request line, headers and body,
// with what differs between two labs (the address, the scheme, the session key) put
// in words.
QStringList recordedUploads(const QString& folder, const QString& address, const QString& key) {
    QStringList uploads;
    for (int i = 1;; ++i) {
        QFile file(folder + QStringLiteral("/upload-%1.http").arg(i));
        if (!file.open(QIODevice::ReadOnly)) {
            return uploads;
        }
        uploads << QString::fromLatin1(file.readAll())
                       .replace(QStringLiteral("https://"), QStringLiteral("http://"))
                       .replace(address, QStringLiteral("LAB"))
                       .replace(key, QStringLiteral("KEY"));
    }
}

// The session page the run printed last.
QString pageOf(const CommandRun& run) {
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

}  // namespace

// The same order to a lab over plain HTTP and to one over TLS: the same bytes go to
// both, and each run keeps its connection (one, not two a row).
TEST_F(SendCommand, OverTlsTheSameRequestsGoOnKeptConnections) {
    testing_support::TestAuthority authority;
    ASSERT_TRUE(authority.ok());
    const testing_support::TestAuthority::Certificate certificate = authority.server("lab");
    const testing_support::ScopedEnv trust("SSL_CERT_FILE",
                                           authority.caFile().toUtf8().constData());
    const QStringList photos = {photo("a.jpg"), photo("b.jpg"), photo("c.jpg")};

    const QString plainRecord = folders_.root() + QStringLiteral("/plain");
    const QString tlsRecord = folders_.root() + QStringLiteral("/tls");
    QDir().mkpath(plainRecord);
    QDir().mkpath(tlsRecord);
    labd::ServiceOptions plainOptions;
    plainOptions.recordDir = plainRecord.toStdString();
    labd::testing::Lab plain(plainOptions);
    labd::ServiceOptions tlsOptions;
    tlsOptions.recordDir = tlsRecord.toStdString();
    labd::testing::Lab tls(
        tlsOptions, {}, 0, {},
        {certificate.certificateFile.toStdString(), certificate.keyFile.toStdString()});
    ASSERT_TRUE(plain.ok());
    ASSERT_TRUE(tls.ok());

    const CommandRun overPlain = send(plain, photos);
    const CommandRun overTls = send(tls, photos, QStringLiteral("https://"));
    ASSERT_EQ(overPlain.status, 0) << overPlain.out.toStdString();
    ASSERT_EQ(overTls.status, 0) << overTls.out.toStdString();
    EXPECT_TRUE(pageOf(overTls).startsWith(QStringLiteral("https://")))
        << pageOf(overTls).toStdString();

    const QStringList sentPlain = recordedUploads(
        plainRecord, QString::fromStdString(plain.address()), pageOf(overPlain).section("key=", 1));
    const QStringList sentTls = recordedUploads(tlsRecord, QString::fromStdString(tls.address()),
                                                pageOf(overTls).section("key=", 1));
    ASSERT_EQ(sentPlain.size(), 3);
    EXPECT_EQ(sentTls.join("\n---\n").toStdString(), sentPlain.join("\n---\n").toStdString());
    // The formats, the session and three rows (each an empty request and the upload).
    EXPECT_EQ(plain.connectionsAccepted(), 1);
    EXPECT_EQ(tls.connectionsAccepted(), 1);
}

// --on-failure retry answers as a customer does after a moment: a row refused once goes
// again after a second and the run finishes.
TEST_F(SendCommand, RetryAnswersAFailedRowAfterAMoment) {
    std::atomic<int> arrivals{0};
    labd::ServiceOptions options;
    options.beforeUpload = [&](const std::string&) -> std::optional<std::string> {
        if (++arrivals == 1) {
            return "Error: refused once";
        }
        return std::nullopt;
    };
    labd::testing::Lab lab(options);
    const QString a = photo("a.jpg");
    const auto began = std::chrono::steady_clock::now();
    const CommandRun run = send(lab, {"--on-failure", "retry", a});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    EXPECT_EQ(run.out.count(upload::messages::transferFailed(a)), 1);
    EXPECT_EQ(arrivals, 2);
}

namespace {

// The tool as a process of its own, which a test may kill.
struct ToolProcess {
    QProcess process;
    void start(const QStringList& args) {
        process.setProcessEnvironment(toolProcessEnvironment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KORVELLA_TOOL_BINARY), QStringList{"send"} + args);
    }
};

}  // namespace

// A send killed (SIGKILL) at several moments, with 4 rows in flight, then the same send
// with --continue: no new session; only the rows the killed send had not recorded as
// answered go again, each once; the session ends with every photo once, each stored
// picture the print the program makes of it.
TEST_F(SendCommand, AKilledSendContinuesIntoItsSession) {
    constexpr int kPhotos = 8;
    QStringList photos;
    for (int n = 1; n <= kPhotos; ++n) {
        photos << photo(QStringLiteral("%1.jpg").arg(n).toUtf8().constData());
    }
    const QString ledgerPath = folders_.workFolder() + QStringLiteral("korvella-tool-send.upload");
    int continued = 0;
    for (const int killAt : {2, 5, 8}) {
        SCOPED_TRACE(killAt);
        std::mutex lock;
        std::condition_variable changed;
        std::map<std::string, int> arrivals;
        bool hit = false;
        bool released = false;
        labd::ServiceOptions options;
        options.beforeUpload = [&](const std::string& number) -> std::optional<std::string> {
            std::unique_lock<std::mutex> held(lock);
            ++arrivals[number];
            if (number == std::to_string(killAt) && !hit) {
                hit = true;
                changed.notify_all();
                changed.wait_for(held, std::chrono::seconds(60), [&] { return released; });
            }
            return std::nullopt;
        };
        labd::testing::Lab lab(options);
        ASSERT_TRUE(lab.ok());
        QFile::remove(ledgerPath);
        const QStringList args = QStringList{"--host",      QString::fromStdString(lab.address()),
                                             "--in-flight", "4",
                                             "--format",    "10x15"} +
                                 photos;

        ToolProcess killed;
        killed.start(args);
        {
            std::unique_lock<std::mutex> held(lock);
            ASSERT_TRUE(changed.wait_for(held, std::chrono::seconds(60), [&] { return hit; }));
        }
        killed.process.kill();
        ASSERT_TRUE(killed.process.waitForFinished(10000));
        // The killed send's other requests whose bodies were in are handled all the same:
        // they belong to it, not to the send that continues. Only the held one stays.
        QElapsedTimer settling;
        settling.start();
        while (lab.openConnections() > 1 && settling.elapsed() < 10000) {
            QThread::msleep(10);
        }
        EXPECT_EQ(lab.openConnections(), 1);
        {
            const std::lock_guard<std::mutex> held(lock);
            released = true;
            arrivals.clear();
        }
        changed.notify_all();
        const std::optional<upload::LedgerState> left = upload::SendLedger(ledgerPath).load();
        ASSERT_TRUE(left);
        const QString key = left->session;
        const int atLab = left->rowsAtLab();
        continued += atLab > 0 ? 1 : 0;

        ToolProcess resumed;
        resumed.start(QStringList{"--continue"} + args);
        ASSERT_TRUE(resumed.process.waitForFinished(120000));
        const QString out = QString::fromUtf8(resumed.process.readAll());
        ASSERT_EQ(resumed.process.exitCode(), 0) << out.toStdString();
        const QString page = out.split(u'\n', Qt::SkipEmptyParts).last();
        if (atLab == 0) {
            // Nothing had been answered: a plain send.
            EXPECT_NE(page.section(QStringLiteral("key="), 1), key);
            continue;
        }
        EXPECT_EQ(page.section(QStringLiteral("key="), 1), key);
        {
            const std::lock_guard<std::mutex> held(lock);
            int sent = 0;
            for (const auto& [number, times] : arrivals) {
                EXPECT_EQ(times, 1) << number;
                sent += times;
            }
            EXPECT_EQ(sent, kPhotos - atLab);
        }
        const std::vector<labd::Upload> stored = lab.store().uploads(key.toStdString());
        ASSERT_EQ(stored.size(), static_cast<size_t>(kPhotos));
        for (const labd::Upload& u : stored) {
            ASSERT_EQ(u.format, "10x15");  // 1795 x 1205 pixels
            const QString photoPath = QString::fromStdString(u.filename);
            const QString print = folders_.root() + QStringLiteral("/print.jpg");
            const CommandRun made =
                runCommand(tool::runPrepareCommand,
                           {photoPath, print, "1795", "1205", QStringLiteral("С полями")});
            ASSERT_EQ(made.status, 0) << made.err.toStdString();
            EXPECT_EQ(testing_support::readFile(QString::fromStdString(u.storedPath)),
                      testing_support::readFile(print))
                << u.fileNumber;
        }
        EXPECT_FALSE(QFile::exists(ledgerPath)) << "a finished send left its state";
    }
    EXPECT_GE(continued, 2) << "the kills came before any row was answered";
}

// A folder of a phone's and an editor's pictures goes as the window sends it: each
// photo's JPEG print under its own name ending in ".jpg", what is no photo skipped.
TEST_F(SendCommand, AFolderOfOtherKindsIsSentAsJpegPrints) {
    labd::testing::Lab lab;
    const QString folder = folders_.root() + QStringLiteral("/phone");
    ASSERT_TRUE(QDir().mkpath(folder + "/more"));
    const vips::VImage picture = testing_support::patchPicture(300, 200);
    ASSERT_TRUE(testing_support::writePicture(folder + "/IMG_0001.png", picture));
    ASSERT_TRUE(
        testing_support::writeHeic(folder + "/IMG_0001.png", folder + "/more/IMG_0002.HEIC"));
    ASSERT_TRUE(testing_support::writePicture(folder + "/more/shot.v2.webp", picture));
    testing_support::writeFile(folder + "/notes.txt", "not a photo");

    const CommandRun run = send(lab, {folder});
    ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    const QString key = run.out.split(u'\n', Qt::SkipEmptyParts).last().section("key=", 1);
    const std::vector<labd::Upload> stored = lab.store().uploads(key.toStdString());
    QStringList names;
    for (const labd::Upload& u : stored) {
        names << QString::fromStdString(u.filename);
        ASSERT_EQ(u.format, "10x15");  // 1795 x 1205 pixels
        const QString photo = QString::fromStdString(u.filename).chopped(4);
        const QString original = QFileInfo::exists(photo + ".png")    ? photo + ".png"
                                 : QFileInfo::exists(photo + ".HEIC") ? photo + ".HEIC"
                                                                      : photo + ".webp";
        const QString print = folders_.root() + QStringLiteral("/print.jpg");
        ASSERT_EQ(runCommand(tool::runPrepareCommand,
                             {original, print, "1795", "1205", QStringLiteral("С полями")})
                      .status,
                  0);
        EXPECT_EQ(testing_support::readFile(QString::fromStdString(u.storedPath)),
                  testing_support::readFile(print))
            << u.filename;
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{folder + "/IMG_0001.jpg", folder + "/more/IMG_0002.jpg",
                                  folder + "/more/shot.v2.jpg"}));
}
