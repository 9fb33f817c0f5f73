#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <csignal>
#include <functional>
#include <map>
#include <set>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/tests/appfixture.h"
#include "images/prepare.h"
#include "labd/tests/labfixture.h"
#include "platform/hotarea.h"
#include "platform/settingsstore.h"
#include "platform/testing/jpegbytes.h"
#include "platform/testing/recordingurlopener.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/userfolders.h"
#include "platform/windows1251.h"
#include "service/httpclient.h"
#include "service/sessionmessages.h"
#include "service/sessions.h"
#include "upload/progress.h"
#include "upload/sendtask.h"
#include "upload/uploadmessages.h"

using testing_support::control;
using testing_support::ScriptedDialogs;
using Answer = platform::Dialogs::Answer;

namespace {

const std::string kUploadStep = "/index.php?option=com_photoprint&step=uploadprogs";

// The program over a real labd that records the uploads it receives.
class Upload : public ::testing::Test {
protected:
    void start(labd::ServiceOptions options = {}, const QString& hostOverride = QString(),
               int rowsInFlight = 1, const std::string& formatsText = {}) {
        program_.reset();
        lab_.reset();
        testing_support::storeFormats();
        QDir(records()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(records()));
        options.recordDir = records().toStdString();
        lab_ = std::make_unique<labd::testing::Lab>(options, labd::ServerLimits{}, 0, formatsText);
        ASSERT_TRUE(lab_->ok());
        options_.serviceHost = hostOverride.isEmpty() ? host() : hostOverride;
        options_.urls = &urls_;
        options_.rowsInFlight = rowsInFlight;
        restart();
    }
    // The program started anew beside the same lab, as after a restart.
    void restart() {
        program_.reset();
        program_ = std::make_unique<Program>(dialogs_, options_);
        form().show();
    }
    QString host() const { return QString::fromStdString(lab_->address()); }
    QString records() const { return folders_.root() + QStringLiteral("/records"); }
    TForm1& form() { return program_->form1(); }
    TForm3& progress() { return program_->form3(); }
    order::OrderTable& table() { return program_->state().Data; }

    // A real JPEG photo of this pixel size in the test's folder.
    QString photo(const QString& name, int width = 600, int height = 400) {
        const QString path = folders_.root() + u'/' + name;
        testing_support::writeFile(path, testing_support::encodedJpeg(width, height));
        return path;
    }

    // Runs the send command; whenever the progress window is up, duringRun is asked
    // (it may cancel), and once the run has ended, the window is closed by the cancel
    // command as the user would. Fails the test after a minute.
    void send(const std::function<void()>& duringRun = {}) {
        QElapsedTimer clock;
        clock.start();
        auto* watch = new QTimer(&progress());
        QObject::connect(watch, &QTimer::timeout, [&, watch] {
            if (!progress().isVisible()) {
                return;
            }
            if (duringRun) {
                duringRun();
            }
            const bool ended = program_->state().Upload.SendTask() != nullptr &&
                               !program_->state().Upload.Sending();
            if (ended) {
                watched_ = captured();
                watch->stop();
                control<QAction>(form(), "actCancelProgress")->trigger();
            } else if (clock.elapsed() > 60000) {
                ADD_FAILURE() << "the upload did not end";
                program_->state().Upload.SendTask()->requestStop();
            }
        });
        watch->start(10);
        control<QAction>(form(), "actSend")->trigger();
        delete watch;
    }

    // What the progress window showed when the run had ended.
    struct Shown {
        QString label;
        QString link;
        bool linkVisible = false;
        bool barsVisible = false;
    };
    Shown captured() {
        Shown s;
        s.label = control<QLabel>(progress(), "Label1")->text();
        auto* link = control<QLineEdit>(progress(), "Edit1");
        s.link = link->text();
        s.linkVisible = link->isVisibleTo(&progress());
        s.barsVisible = control(progress(), "ProgressBar1")->isVisibleTo(&progress());
        return s;
    }

    std::vector<labd::Upload> uploads() {
        const QStringList stamps = platform::QSettingsStore().subkeyNames(service::SessionsKey);
        std::vector<labd::Upload> all;
        for (const QString& stamp : stamps) {
            const auto key = platform::QSettingsStore().value(service::SessionsKey + u'\\' + stamp,
                                                              QStringLiteral("Session"));
            for (const labd::Upload& u :
                 lab_->store().uploads(key.value_or(QString()).toStdString())) {
                all.push_back(u);
            }
        }
        return all;
    }

    testing_support::UserFolders folders_;
    ScriptedDialogs dialogs_;
    testing_support::RecordingUrlOpener urls_;
    std::unique_ptr<labd::testing::Lab> lab_;
    ProgramOptions options_;
    std::unique_ptr<Program> program_;
    Shown watched_;
};

}  // namespace

// The main job end to end: three photos (one portrait) reach the lab as prints of their
// format, the session page opens, the order is emptied and the session is kept.
TEST_F(Upload, ThreePhotosReachTheLabAndTheSessionPageOpens) {
    start();
    form().DropFiles({photo("a.jpg"), photo("b-portrait.jpg", 400, 600), photo("c.jpg")});
    ASSERT_EQ(table().rowCount(), 3);
    send();

    EXPECT_TRUE(dialogs_.shown().empty()) << dialogs_.errors().join("\n").toStdString();
    EXPECT_EQ(watched_.label, upload::messages::finished());
    EXPECT_TRUE(watched_.linkVisible);
    EXPECT_FALSE(watched_.barsVisible);
    const std::vector<labd::Upload> got = uploads();
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < got.size(); ++i) {
        const labd::Upload& u = got[i];
        EXPECT_EQ(u.fileNumber, std::to_string(i + 1));
        EXPECT_EQ(u.count, 1);
        EXPECT_EQ(u.format, "10x15");
        EXPECT_EQ(u.paper, "matov");
        EXPECT_EQ(u.param, "WithBorder");
        EXPECT_EQ(u.dpi, "100");  // 600 / 152 mm × 25.4
        const QImage print(QString::fromStdString(u.storedPath));
        EXPECT_EQ(print.size(), QSize(1795, 1205)) << u.filename;
    }
    EXPECT_TRUE(QString::fromStdString(got[1].filename).endsWith("b-portrait.jpg"));
    const QString page = service::sessionPageAddress(host(), QString::fromStdString(got[0].key));
    EXPECT_EQ(urls_.opened, QStringList{page});
    EXPECT_EQ(watched_.link, page);
    EXPECT_EQ(table().rowCount(), 0);
    EXPECT_FALSE(progress().isVisible());
    EXPECT_EQ(program_->state().Upload.SendTask(), nullptr);
    EXPECT_EQ(platform::QSettingsStore().subkeyCount(service::SessionsKey), 1);
}

// The request on the wire against a body built here from the lab's layout.
TEST_F(Upload, TheRequestIsByteForByteTheLabsLayout) {
    // One row after the other, and three rows in flight: each row's request the same.
    for (const int inFlight : {1, 3}) {
        SCOPED_TRACE(inFlight);
        start({}, {}, inFlight);
        const QStringList paths = {photo("Фото;1.jpg", 300, 200), photo("b.jpg", 320, 200),
                                   photo("c.jpg", 340, 200)};
        // 300, 320 and 340 pixels over 152 mm.
        const std::map<QString, QByteArray> dpis = {
            {paths[0], "50"}, {paths[1], "53"}, {paths[2], "57"}};
        form().DropFiles(paths);
        QStringList ordered;  // as the list sorts them
        for (int i = 0; i < table().rowCount(); ++i) {
            ordered << table().row(i).file;
        }
        send();
        ASSERT_TRUE(dialogs_.shown().empty()) << dialogs_.errors().join("\n").toStdString();
        const std::vector<labd::Upload> got = uploads();
        ASSERT_EQ(got.size(), 3u);
        const QByteArray key = QByteArray::fromStdString(got[0].key);
        std::set<int> seen;
        for (int record = 1; record <= 3; ++record) {
            const QByteArray raw = testing_support::readFile(
                records() + QStringLiteral("/upload-%1.http").arg(record));
            const qsizetype headEnd = raw.indexOf("\r\n\r\n");
            ASSERT_GT(headEnd, 0);
            const QList<QByteArray> lines = raw.left(headEnd).split('\n');
            EXPECT_EQ(lines[0],
                      "POST /index.php?option=com_photoprint&step=uploadprogs HTTP/1.0\r");
            const QByteArray head = raw.left(headEnd + 2);
            EXPECT_TRUE(head.contains(
                "\r\nContent-Type: multipart/form-data; boundary=--RIRIDO-REZ-AVAZ\r\n"));
            EXPECT_TRUE(head.contains("\r\nAccept: */*\r\n"));
            EXPECT_TRUE(head.contains("\r\nUser-Agent: KORVELLADAVUZORO\r\n"));
            EXPECT_TRUE(head.contains("\r\nReferer: http://" + host().toUtf8() + "\r\n"));
            EXPECT_TRUE(head.contains("\r\nConnection: Keep-Alive\r\n"));
            EXPECT_FALSE(head.toLower().contains("\r\nexpect:"));
            EXPECT_FALSE(head.toLower().contains("\r\ncookie:"));

            // Which row this is: its FileNumber, the order's position of its photo.
            const QByteArray body = raw.mid(headEnd + 4);
            const QByteArray numberField = "name=\"FileNumber\"\r\n\r\n";
            const qsizetype at = body.indexOf(numberField) + numberField.size();
            const int number = body.mid(at, 1).toInt();
            ASSERT_TRUE(number >= 1 && number <= 3) << body.mid(at, 8).toStdString();
            seen.insert(number);
            const QString& path = ordered.value(number - 1);
            const QByteArray picture = images::preparePrint(path, program_->state().Formats.front(),
                                                            QStringLiteral("С полями"));
            const QByteArray d = "----RIRIDO-REZ-AVAZ";
            QByteArray expected =
                d + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                platform::toWindows1251(path) + "\"\r\nContent-Type: image/jpeg\r\n\r\n" + picture +
                d + "--\r\n\r\n" + d +
                "\r\nContent-Disposition: form-data; name=\"Count\"\r\n\r\n1";
            const QByteArray dpi = dpis.at(path);
            for (const auto& [name, value] : std::vector<std::pair<QByteArray, QByteArray>>{
                     {"Format", "10x15"},
                     {"Paper", "matov"},
                     {"key", key},
                     {"dpi", dpi},
                     {"FileNumber", QByteArray::number(number)},
                     {"Param", "WithBorder"}}) {
                expected += "\r\n" + d + "--\r\n" + d +
                            "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                            value;
            }
            expected += "\r\n" + d + "--";
            EXPECT_EQ(body.size(), expected.size());
            EXPECT_TRUE(body == expected) << number;
            EXPECT_TRUE(head.contains("\r\nContent-Length: " + QByteArray::number(expected.size()) +
                                      "\r\n"));
        }
        EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
        EXPECT_FALSE(QFile::exists(records() + "/upload-4.http")) << "a row sent twice";
    }
}

// Faults of the lab and the line, each with what the user sees and what the lab got.
TEST_F(Upload, ARefusedSessionAbortsBeforeAnyUpload) {
    labd::ServiceOptions options;
    options.fixedAnswers["/index.php?option=com_photoprint&step=session"] = {200, "busy"};
    start(options);
    form().DropFiles({photo("a.jpg")});
    send();
    EXPECT_EQ(dialogs_.errors(), QStringList{service::messages::S1()});
    EXPECT_EQ(watched_.label, upload::messages::aborted());
    EXPECT_FALSE(watched_.barsVisible);
    EXPECT_FALSE(QFile::exists(records() + "/upload-1.http"));
    EXPECT_EQ(table().rowCount(), 1);
    EXPECT_TRUE(urls_.opened.isEmpty());
}

TEST_F(Upload, NoAnswerToTheEmptyRequestEndsTheUploadWithTheConnectionMessage) {
    labd::ServiceOptions options;
    options.fixedAnswers[kUploadStep] = {500, "Internal error"};
    start(options);
    form().DropFiles({photo("a.jpg"), photo("b.jpg")});
    send();
    const QString web = QString::fromUtf8(korvella::ServiceWebAddress);
    EXPECT_EQ(dialogs_.errors(), QStringList{upload::messages::noConnection(web)});
    EXPECT_EQ(watched_.label, upload::messages::aborted());
    EXPECT_EQ(table().rowCount(), 2);
}

// A reply other than "Ok" asks; Retry sends the row again (the lab keeps it once),
// Ignore goes on without it, and the run finishes.
TEST_F(Upload, ARefusedRowIsRetriedOrIgnoredAsTheUserSays) {
    labd::ServiceOptions options;
    options.failEveryNthUpload = 2;  // the 2nd and 4th uploads are refused
    start(options);
    form().DropFiles({photo("a.jpg"), photo("b.jpg"), photo("c.jpg")});
    dialogs_.scriptAnswer(Answer::Retry);   // b: refused, sent again (3rd)
    dialogs_.scriptAnswer(Answer::Ignore);  // c: refused (4th), left out
    send();
    const std::vector<ScriptedDialogs::Shown>& shown = dialogs_.shown();
    ASSERT_EQ(shown.size(), 3u);  // the two questions, then the row not sent
    EXPECT_EQ(shown[0].text, upload::messages::transferFailed(folders_.root() + "/b.jpg"));
    EXPECT_EQ(shown[1].text, upload::messages::transferFailed(folders_.root() + "/c.jpg"));
    const std::vector<labd::Upload> got = uploads();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].fileNumber, "1");
    EXPECT_EQ(got[1].fileNumber, "2");
    EXPECT_EQ(watched_.label, upload::messages::finished());
    // The skipped row stays in the order, and the end names it.
    ASSERT_EQ(table().rowCount(), 1);
    EXPECT_EQ(table().row(0).file, folders_.root() + "/c.jpg");
    ASSERT_EQ(dialogs_.errors().size(), 1);
    EXPECT_EQ(dialogs_.errors()[0],
              QStringLiteral("Не все фотографии отправлены!\r\nЭти фотографии не попали в заказ "
                             "и остались в списке, их можно отправить ещё раз:\r\n") +
                  folders_.root() + QStringLiteral("/c.jpg (пропущен)"));
}

TEST_F(Upload, AbortAtARefusedRowKeepsTheOrder) {
    labd::ServiceOptions options;
    options.fixedAnswers[kUploadStep] = {200, " Ok"};
    start(options);
    form().DropFiles({photo("a.jpg"), photo("b.jpg")});
    dialogs_.scriptAnswer(Answer::Abort);
    send();
    EXPECT_EQ(dialogs_.count(ScriptedDialogs::Shown::AbortRetryIgnore), 1);
    EXPECT_EQ(watched_.label, upload::messages::aborted());
    EXPECT_EQ(table().rowCount(), 2);
    EXPECT_TRUE(urls_.opened.isEmpty());
}

// A missing file is skipped at its turn; the others keep their numbers. The run ends
// as finished, but it names the photo that was not sent and keeps its row (and only it)
// in the order, never reporting a missing print as sent.
TEST_F(Upload, AMissingPhotoIsSkippedNamedAtTheEndAndKept) {
    start();
    const QString gone = photo("b.jpg");
    form().DropFiles({photo("a.jpg"), gone, photo("c.jpg"), photo("d.jpg")});
    QFile::remove(gone);
    send();
    const std::vector<labd::Upload> got = uploads();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].fileNumber, "1");
    EXPECT_EQ(got[1].fileNumber, "3");
    EXPECT_EQ(got[2].fileNumber, "4");
    EXPECT_EQ(watched_.label, upload::messages::finished());
    EXPECT_EQ(urls_.opened.size(), 1);
    ASSERT_EQ(dialogs_.errors().size(), 1);
    EXPECT_EQ(dialogs_.errors()[0],
              QStringLiteral("Не все фотографии отправлены!\r\nЭти фотографии не попали в заказ "
                             "и остались в списке, их можно отправить ещё раз:\r\n") +
                  gone + QStringLiteral(" (файл не найден)"));
    ASSERT_EQ(table().rowCount(), 1);
    EXPECT_EQ(table().row(0).file, gone);
}

// A photo that is no longer a picture says so by name; Ignore leaves it out.
TEST_F(Upload, ADamagedPhotoIsNamedAndCanBeIgnored) {
    start();
    const QString damaged = photo("b.jpg");
    form().DropFiles({photo("a.jpg"), damaged});
    QByteArray bytes = testing_support::readFile(damaged);
    testing_support::writeFile(damaged, bytes.left(bytes.size() / 3));
    dialogs_.scriptAnswer(Answer::Ignore);
    send();
    ASSERT_EQ(dialogs_.count(ScriptedDialogs::Shown::AbortRetryIgnore), 1);
    EXPECT_TRUE(dialogs_.shown()[0].text.startsWith(
        QStringLiteral("ПРОИЗОШЛА ОШИБКА ПОДГОТОВКИ ФАЙЛА!\r\nФайл ") + damaged));
    EXPECT_EQ(uploads().size(), 1u);
    EXPECT_EQ(watched_.label, upload::messages::finished());
    ASSERT_EQ(table().rowCount(), 1);
    EXPECT_EQ(table().row(0).file, damaged);
}

// Cancel (Esc) while a row is sent to a lab that never answers it: the transfer is
// abandoned at once, the row not sent, the window shows the abort and a second cancel
// closes it.
TEST_F(Upload, CancelEndsTheRowUnderWayAndKeepsTheOrder) {
    labd::ServiceOptions options;
    options.stallSeconds = 120;
    options.faultsOnUploadsOnly = true;
    start(options);
    const QString first = photo("a.jpg");
    form().DropFiles({first, photo("b.jpg"), photo("c.jpg")});
    bool cancelled = false;
    QElapsedTimer sinceCancel;
    send([&] {
        if (!cancelled &&
            control<QLabel>(progress(), "Label1")->text() == upload::messages::sending(first)) {
            cancelled = true;
            sinceCancel.start();
            QTest::keyClick(&progress(), Qt::Key_Escape);
            EXPECT_TRUE(progress().isVisible());  // the first cancel only asks to stop
        }
    });
    ASSERT_TRUE(cancelled);
    EXPECT_LT(sinceCancel.elapsed(), 20000) << "the cancel waited for the lab";
    EXPECT_TRUE(uploads().empty());
    EXPECT_EQ(watched_.label, upload::messages::aborted());
    EXPECT_FALSE(progress().isVisible());
    EXPECT_EQ(table().rowCount(), 3);
    EXPECT_TRUE(dialogs_.shown().empty());
}

// Closing the main window (the window manager's close, a logout) or a kill (SIGTERM)
// while a row is sent to a lab that never answers it ends the program within seconds,
// the order whole on disk.
TEST_F(Upload, CloseOrSigtermEndsTheRowUnderWayAndKeepsTheOrder) {
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "close");
        program_.reset();  // the second program reads the order the first one kept
        labd::ServiceOptions options;
        options.stallSeconds = 120;
        options.faultsOnUploadsOnly = true;
        start(options);
        const QString first = photo("a.jpg");
        if (table().rowCount() == 0) {
            form().DropFiles({first, photo("b.jpg"), photo("c.jpg")});
        }
        ASSERT_EQ(table().rowCount(), 3);
        bool stopped = false;
        QElapsedTimer sinceStop;
        auto* watch = new QTimer(&progress());
        QObject::connect(watch, &QTimer::timeout, [&] {
            if (!stopped &&
                control<QLabel>(progress(), "Label1")->text() == upload::messages::sending(first)) {
                stopped = true;
                sinceStop.start();
                if (bySignal) {
                    ::raise(SIGTERM);
                } else {
                    form().close();
                }
            }
        });
        watch->start(5);
        control<QAction>(form(), "actSend")->trigger();
        delete watch;
        ASSERT_TRUE(stopped);
        EXPECT_LT(sinceStop.elapsed(), 20000) << "the stop waited for the lab";
        EXPECT_FALSE(form().isVisible());
        EXPECT_EQ(program_->state().Upload.SendTask(), nullptr);
        EXPECT_TRUE(uploads().empty());
        program_->shutdown();
        EXPECT_EQ(testing_support::readFile(folders_.workFolder() + "Data.csv").count(".jpg"), 3);
    }
}

// Prints are made ahead while earlier rows are sent, yet the user hears of each row in
// its turn: the first row's refusal comes before the second's damaged photo.
TEST_F(Upload, MessagesComeInTheRowsOrderThoughPrintsAreMadeAhead) {
    labd::ServiceOptions options;
    options.failEveryNthUpload = 1;
    start(options);
    const QString first = photo("a.jpg");
    const QString damaged = photo("b.jpg");
    form().DropFiles({first, damaged, photo("c.jpg")});
    const QByteArray bytes = testing_support::readFile(damaged);
    testing_support::writeFile(damaged, bytes.left(bytes.size() / 3));
    for (int i = 0; i < 3; ++i) {
        dialogs_.scriptAnswer(Answer::Ignore);
    }
    send();
    const std::vector<ScriptedDialogs::Shown>& shown = dialogs_.shown();
    ASSERT_EQ(shown.size(), 4u);  // and the three rows not sent, named at the end
    EXPECT_EQ(shown[0].text, upload::messages::transferFailed(first));
    EXPECT_TRUE(shown[1].text.startsWith(
        QStringLiteral("ПРОИЗОШЛА ОШИБКА ПОДГОТОВКИ ФАЙЛА!\r\nФайл ") + damaged));
    EXPECT_EQ(shown[2].text, upload::messages::transferFailed(folders_.root() + "/c.jpg"));
}

// A stop while the lab is asked for the session (it answers nothing): the cancel, the
// window's close and SIGTERM each end the run at once with no message, the order kept.
TEST_F(Upload, AStopWhileTheSessionIsAskedSaysNothing) {
    for (const char* how : {"cancel", "close", "SIGTERM"}) {
        SCOPED_TRACE(how);
        program_.reset();
        labd::ServiceOptions options;
        options.stallSeconds = 120;
        start(options);
        dialogs_.clear();
        if (table().rowCount() == 0) {
            form().DropFiles({photo("a.jpg"), photo("b.jpg")});
        }
        bool stopped = false;
        QElapsedTimer sinceStop;
        auto* watch = new QTimer(&progress());
        QObject::connect(watch, &QTimer::timeout, [&] {
            if (stopped || control<QLabel>(progress(), "Label1")->text() !=
                               upload::messages::sessionWanted()) {
                return;
            }
            stopped = true;
            sinceStop.start();
            if (QLatin1String(how) == QLatin1String("cancel")) {
                QTest::keyClick(&progress(), Qt::Key_Escape);
            } else if (QLatin1String(how) == QLatin1String("close")) {
                form().close();
            } else {
                ::raise(SIGTERM);
            }
        });
        watch->start(50);
        if (QLatin1String(how) == QLatin1String("cancel")) {
            send();
            EXPECT_EQ(watched_.label, upload::messages::aborted());
        } else {
            control<QAction>(form(), "actSend")->trigger();
            EXPECT_FALSE(form().isVisible());
        }
        delete watch;
        ASSERT_TRUE(stopped);
        EXPECT_LT(sinceStop.elapsed(), 3000) << "the stop waited for the lab";
        EXPECT_TRUE(dialogs_.shown().empty()) << dialogs_.shown().front().text.toStdString();
        EXPECT_EQ(table().rowCount(), 2);
        program_->shutdown();
    }
}

// A send aborted with row 1 at the lab, the program restarted: the next send asks
// whether to continue (saying one of the three photos is there), and Yes sends rows 2
// and 3 into the same session, whose page then opens; the state beside the order is
// gone once the send finished.
TEST_F(Upload, AnAbortedSendContinuesIntoItsSessionAfterARestart) {
    std::atomic<bool> refuse{true};
    labd::ServiceOptions options;
    options.beforeUpload = [&](const std::string& number) -> std::optional<std::string> {
        if (refuse && number == "2") {
            return "Error: refused for the test";
        }
        return std::nullopt;
    };
    start(options);
    form().DropFiles({photo("a.jpg"), photo("b.jpg"), photo("c.jpg")});
    dialogs_.scriptAnswer(Answer::Abort);
    send();
    EXPECT_EQ(watched_.label, upload::messages::aborted());
    const QString state = folders_.workFolder() + QStringLiteral("Data.upload");
    ASSERT_TRUE(QFile::exists(state));
    ASSERT_EQ(uploads().size(), 1u);
    const std::string key = uploads()[0].key;

    restart();
    ASSERT_EQ(table().rowCount(), 3);
    refuse = false;
    dialogs_.clear();
    dialogs_.scriptYesNo(true);
    send();
    ASSERT_EQ(dialogs_.count(ScriptedDialogs::Shown::YesNo), 1);
    EXPECT_EQ(dialogs_.shown()[0].text, upload::messages::continueQuestion(1, 3));
    EXPECT_EQ(watched_.label, upload::messages::finished());
    ASSERT_EQ(urls_.opened.size(), 1);
    EXPECT_TRUE(urls_.opened[0].endsWith(QString::fromStdString(key)));
    const std::vector<labd::Upload> got = lab_->store().uploads(key);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].fileNumber, "2");
    EXPECT_EQ(lab_->requests("session"), 1) << "a new session was asked";
    EXPECT_EQ(table().rowCount(), 0);
    EXPECT_FALSE(QFile::exists(state));
}

// The total the list shows before a send is the total the lab's session page shows for
// the same order after it: both sum each row's count times its format's Cost (here
// fractional costs, a count past 999, two formats, the catalogue fetched from the lab).
TEST_F(Upload, TheListsTotalIsTheSessionPagesTotal) {
    start({}, QString(), 1, "9x13:0.99:127:89:1500:1051:150\n10x15:12.35:152:102:1795:1205:150\n");
    ASSERT_TRUE(platform::QSettingsStore().deleteKey(formats::FormatsKey));
    restart();  // no stored formats: they come from this lab
    ASSERT_EQ(program_->state().Formats.size(), 2u);
    form().DropFiles({photo("a.jpg"), photo("b.jpg"), photo("c.jpg")});
    const std::vector<std::pair<const char*, int>> choices = {
        {"9x13", 1201}, {"10x15", 3}, {"10X15", 1}};
    for (int i = 0; i < 3; ++i) {
        table().gotoBookmark(i);
        table().edit();
        table().setField(order::Field::Format, QString::fromUtf8(choices[i].first));
        table().setField(order::Field::Count, choices[i].second);
        table().post();
    }
    const QString shown = control<QLabel>(form(), "LabelTotal")->text();
    EXPECT_EQ(shown, QStringLiteral("Итого: 1238.39 руб."));  // 0.99 × 1201 + 12.35 × 4
    send();
    const std::vector<labd::Upload> got = uploads();
    ASSERT_EQ(got.size(), 3u);

    // The page's own bytes (UTF-8), as a browser reads them.
    service::CredentialStore credentials;
    service::HttpClient http(dialogs_, credentials);
    service::HttpRequest request;
    request.url = service::sessionPageAddress(host(), QString::fromStdString(got[0].key));
    const service::HttpReply reply = http.send(request);
    ASSERT_TRUE(reply.answered()) << reply.error.toStdString();
    const QString html = QString::fromUtf8(reply.body);
    const QRegularExpressionMatch total =
        QRegularExpression(QStringLiteral("<p class=\"total\">(Итого: [^<]*)</p>")).match(html);
    ASSERT_TRUE(total.hasMatch()) << html.toStdString();
    EXPECT_EQ(total.captured(1), shown);
}

// A row's borderless crop goes to the lab as the print made at its position.
TEST_F(Upload, ABorderlessRowIsPrintedWhereItsCropWasMoved) {
    start();
    const QString path = photo("wide.jpg", 1500, 500);
    form().DropFiles({path});
    table().edit();
    table().setField(order::Field::Param, QStringLiteral("Без полей"));
    table().post();
    program_->state().Crops.setPosition(table().current(), 0.0);
    send();
    const std::vector<labd::Upload> got = uploads();
    ASSERT_EQ(got.size(), 1u);
    QFile stored(QString::fromStdString(got[0].storedPath));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const formats::TFormatsRecord format = program_->state().Formats.front();
    EXPECT_EQ(stored.readAll(),
              images::preparePrint(path, format, QStringLiteral("Без полей"), 0.0));
    EXPECT_NE(images::preparePrint(path, format, QStringLiteral("Без полей"), 0.0),
              images::preparePrint(path, format, QStringLiteral("Без полей")));
}
