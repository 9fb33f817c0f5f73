#include <gtest/gtest.h>

#include <QString>
#include <QThreadPool>
#include <QtTest/QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "labd/tests/labfixture.h"
#include "platform/testing/jpegbytes.h"
#include "platform/testing/scopedenv.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/userfolders.h"
#include "service/httpclient.h"
#include "upload/runningupload.h"
#include "upload/sendfiles.h"
#include "upload/sendtask.h"
#include "upload/uploadmessages.h"

// Rows in flight, and the running upload's phases: whole runs against a labd that holds,
// refuses or answers each row's upload as a test says, so that the lab answers rows out
// of their order.

using testing_support::ScriptedDialogs;
using Answer = platform::Dialogs::Answer;

namespace {

using Clock = std::chrono::steady_clock;

// What the lab saw, and the test's say over each upload: called on labd's connection
// threads with each upload's FileNumber before it is stored.
class LabSide {
public:
    // How the lab treats the upload of a row, given how often the row came (1: first).
    using Rule = std::function<std::optional<std::string>(LabSide& lab, int row, int time)>;

    explicit LabSide(Rule rule = {}) : rule_(std::move(rule)) {}

    std::optional<std::string> arrived(const std::string& fileNumber) {
        const int row = std::stoi(fileNumber);
        int time = 0;
        {
            const std::lock_guard<std::mutex> held(lock_);
            time = ++times_[row];
            events_.push_back("lab " + fileNumber);
            ++underWay_;
            mostUnderWay_ = std::max(mostUnderWay_, underWay_);
        }
        changed_.notify_all();
        std::optional<std::string> answer = rule_ ? rule_(*this, row, time) : std::nullopt;
        {
            const std::lock_guard<std::mutex> held(lock_);
            --underWay_;
        }
        changed_.notify_all();
        return answer;
    }

    // Waits (at most 20 s) until every one of these rows has reached the lab.
    bool waitForRows(std::initializer_list<int> rows) {
        std::unique_lock<std::mutex> held(lock_);
        return changed_.wait_for(held, std::chrono::seconds(20), [&] {
            return std::all_of(rows.begin(), rows.end(), [&](int r) { return times_[r] > 0; });
        });
    }
    // Holds the caller until released (at most 20 s).
    void holdUntilReleased() {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait_for(held, std::chrono::seconds(20), [&] { return released_; });
    }
    void release() {
        {
            const std::lock_guard<std::mutex> held(lock_);
            released_ = true;
        }
        changed_.notify_all();
    }
    void note(const std::string& event) {
        const std::lock_guard<std::mutex> held(lock_);
        events_.push_back(event);
    }

    std::vector<std::string> events() {
        const std::lock_guard<std::mutex> held(lock_);
        return events_;
    }
    int mostUnderWay() {
        const std::lock_guard<std::mutex> held(lock_);
        return mostUnderWay_;
    }
    int times(int row) {
        const std::lock_guard<std::mutex> held(lock_);
        return times_[row];
    }

private:
    Rule rule_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<int, int> times_;
    std::vector<std::string> events_;
    int underWay_ = 0;
    int mostUnderWay_ = 0;
    bool released_ = false;
};

// The customer's answers, each question noted among the lab's events as it is asked.
class NotingDialogs final : public platform::Dialogs {
public:
    NotingDialogs(ScriptedDialogs& scripted, LabSide& lab) : scripted_(scripted), lab_(lab) {}
    void showError(const QString& text) override {
        lab_.note("error");
        scripted_.showError(text);
    }
    Answer askAbortRetryIgnore(const QString& text) override {
        // "ask N.jpg": the file the question names, from its second line.
        lab_.note("ask " + text.section(u'\n', 1, 1).trimmed().section(u'/', -1).toStdString());
        return scripted_.askAbortRetryIgnore(text);
    }
    bool askYesNo(const QString& text) override { return scripted_.askYesNo(text); }
    QStringList getOpenFileNames(const OpenFileRequest& request) override {
        return scripted_.getOpenFileNames(request);
    }
    QString getExistingFolder(const QString& folder) override {
        return scripted_.getExistingFolder(folder);
    }
    std::optional<Credentials> askCredentials(const CredentialsRequest& request) override {
        return scripted_.askCredentials(request);
    }

private:
    ScriptedDialogs& scripted_;
    LabSide& lab_;
};

// An order of photos named "1.jpg", "2.jpg", ... on disk, whose prints are small JPEGs
// made at once; it records what the run shows.
class Order final : public upload::SendHost {
public:
    Order(const QString& folder, int rows) {
        for (int n = 1; n <= rows; ++n) {
            upload::SendRow row;
            row.file = folder + QStringLiteral("/%1.jpg").arg(n);
            row.count = n;
            row.format = QStringLiteral("10x15");
            row.param = QStringLiteral("С полями");
            row.paper = QStringLiteral("Матовая");
            row.width = 1800;
            row.height = 1200;
            row.record =
                formats::TFormatsRecord{QStringLiteral("10x15"), 1, 152, 102, 1795, 1205, 150};
            testing_support::writeFile(row.file, "a photo");
            rows_.push_back(row);
        }
    }
    std::vector<upload::SendRow> rows() override { return rows_; }
    void FirstRecord() override {}
    void UpdateProgress(const upload::SendProgress& p) override { shown.push_back(p); }
    void NextRecord() override {}
    void SendFinished(const QString&, const std::vector<upload::NotSent>& rows) override {
        finished = true;
        notSent = rows;
    }
    QString GetNewSession(const std::atomic<bool>&) override { return key; }

    QString key;
    std::vector<upload::SendProgress> shown;
    bool finished = false;
    std::vector<upload::NotSent> notSent;

private:
    std::vector<upload::SendRow> rows_;
};

class InFlight : public ::testing::Test {
protected:
    // A labd whose uploads go through the lab side's rule, and an order of rows.
    void start(LabSide::Rule rule, int rows, labd::ServiceOptions options = {}) {
        lab_.reset();
        side_ = std::make_unique<LabSide>(std::move(rule));
        options.beforeUpload = [side = side_.get()](const std::string& n) {
            return side->arrived(n);
        };
        lab_ = std::make_unique<labd::testing::Lab>(options);
        ASSERT_TRUE(lab_->ok());
        order_ = std::make_unique<Order>(folders_.root(), rows);
        order_->key = QStringLiteral("0123456789abcdef0123456789ABCDEF");
        ASSERT_TRUE(lab_->store().addSession(order_->key.toStdString()));
        dialogs_ = std::make_unique<NotingDialogs>(scripted_, *side_);
    }
    upload::SendServices services(int inFlight) {
        return {http_,
                *dialogs_,
                [](const QString&, const formats::TFormatsRecord&, const QString&, double) {
                    return testing_support::encodedJpeg(64, 48);
                },
                QString::fromStdString(lab_->address()),
                QStringLiteral("http://lab.test/"),
                inFlight};
    }
    // The rows the lab holds, by FileNumber, with their counts (row n has n copies).
    std::map<std::string, int> stored() {
        std::map<std::string, int> rows;
        for (const labd::Upload& u : lab_->store().uploads(order_->key.toStdString())) {
            EXPECT_EQ(rows.count(u.fileNumber), 0u) << "a row stored twice";
            rows[u.fileNumber] = u.count;
        }
        return rows;
    }
    // The window's titles as they came, each once.
    std::vector<QString> titles() const {
        std::vector<QString> seen;
        for (const upload::SendProgress& p : order_->shown) {
            if (!p.FormCaption.isEmpty() && (seen.empty() || seen.back() != p.FormCaption)) {
                seen.push_back(p.FormCaption);
            }
        }
        return seen;
    }
    QString file(int row) const { return folders_.root() + QStringLiteral("/%1.jpg").arg(row); }

    testing_support::NoProxyEnv noProxy_;
    testing_support::UserFolders folders_;
    ScriptedDialogs scripted_;
    service::CredentialStore credentials_;
    service::HttpClient http_{scripted_, credentials_};
    std::unique_ptr<LabSide> side_;
    std::unique_ptr<labd::testing::Lab> lab_;
    std::unique_ptr<Order> order_;
    std::unique_ptr<NotingDialogs> dialogs_;
};

std::map<std::string, int> allRows(int rows) {
    std::map<std::string, int> all;
    for (int n = 1; n <= rows; ++n) {
        all[std::to_string(n)] = n;
    }
    return all;
}

}  // namespace

// With N = 1 each row goes out when the one before it was answered, in the list's order.
// With N = 4 row 2 is held at the lab until rows 3, 4 and 5 have arrived there (so the
// lab answers them first), rows 3 and 4, which go out together, are held until both
// came (so at least two are under way whatever order they arrive in), and never more
// than 4 rows are under way. Either way every
// row is stored once under its own FileNumber, each row's requests are its empty one
// and its upload, and the window shows the rows in their order with the overall bar
// growing.
TEST_F(InFlight, RowsGoOutUpToNAtOnceAndAreShownInTheirOrder) {
    constexpr int kRows = 6;
    for (const int n : {1, 4}) {
        SCOPED_TRACE(n);
        start(
            [n](LabSide& lab, int row, int) -> std::optional<std::string> {
                if (n > 1 && (row == 3 || row == 4)) {
                    EXPECT_TRUE(lab.waitForRows({3, 4})) << "rows 3 and 4 did not both come";
                }
                if (n > 1 && row == 2) {
                    EXPECT_TRUE(lab.waitForRows({3, 4, 5})) << "rows 3 to 5 did not come";
                }
                return std::nullopt;
            },
            kRows);
        upload::SendRun run(*order_, services(n));
        run.StartSend();
        EXPECT_TRUE(order_->finished);
        EXPECT_TRUE(order_->notSent.empty());
        EXPECT_EQ(stored(), allRows(kRows));
        EXPECT_EQ(lab_->requests("uploadprogs"), 2 * kRows);
        std::vector<std::string> arrivals;
        for (const std::string& e : side_->events()) {
            arrivals.push_back(e.substr(4));
        }
        if (n == 1) {
            EXPECT_EQ(side_->mostUnderWay(), 1);
            EXPECT_EQ(arrivals, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
        } else {
            EXPECT_GE(side_->mostUnderWay(), 2);
            EXPECT_LE(side_->mostUnderWay(), n);
        }
        std::vector<QString> expected;
        for (int r = 1; r <= kRows; ++r) {
            expected.push_back(upload::messages::rowOfRows(r, kRows));
        }
        EXPECT_EQ(titles(), expected);
        int overall = 0;
        for (const upload::SendProgress& p : order_->shown) {
            EXPECT_GE(p.Progress2, overall);
            overall = p.Progress2;
        }
        EXPECT_EQ(overall, 100);
        EXPECT_TRUE(scripted_.shown().empty());
    }
}

// A lab that asks for credentials: the first row goes alone until they are given in
// its turn, asked once; the rows after it go out with them and none is refused.
TEST_F(InFlight, TheFirstRowSettlesTheCredentialsAlone) {
    labd::ServiceOptions options;
    options.serverCredentials = "ivan:secret";
    start({}, 5, options);
    scripted_.scriptCredentials(platform::Dialogs::Credentials{"ivan", "secret"});
    upload::SendRun run(*order_, services(4));
    run.StartSend();
    EXPECT_TRUE(order_->finished);
    EXPECT_EQ(scripted_.count(ScriptedDialogs::Shown::AskCredentials), 1);
    EXPECT_TRUE(scripted_.errors().isEmpty()) << scripted_.errors().join('\n').toStdString();
    EXPECT_EQ(stored(), allRows(5));
}

// Rows 2 and 4 are refused; row 2's refusal comes only once rows 3 to 5 have reached
// the lab. The questions come in the list's order, row 2's first, each in its row's
// turn, while the rows behind went on; Ignore leaves both unsent and named at the end.
TEST_F(InFlight, AFailedRowsQuestionComesInItsTurnWhileLaterRowsGoOn) {
    start(
        [](LabSide& lab, int row, int) -> std::optional<std::string> {
            if (row == 2) {
                EXPECT_TRUE(lab.waitForRows({3, 4, 5}));
            }
            if (row == 2 || row == 4) {
                return "Error: refused for the test";
            }
            return std::nullopt;
        },
        5);
    scripted_.scriptAnswer(Answer::Ignore);
    scripted_.scriptAnswer(Answer::Ignore);
    upload::SendRun run(*order_, services(4));
    run.StartSend();
    EXPECT_TRUE(order_->finished);
    const std::vector<std::string> events = side_->events();
    const auto at = [&](const std::string& e) {
        return std::find(events.begin(), events.end(), e) - events.begin();
    };
    EXPECT_LT(at("lab 5"), at("ask 2.jpg")) << "the rows behind row 2 waited for its question";
    EXPECT_LT(at("ask 2.jpg"), at("ask 4.jpg"));
    EXPECT_LT(at("ask 4.jpg"), static_cast<long>(events.size()));
    EXPECT_EQ(scripted_.count(ScriptedDialogs::Shown::AbortRetryIgnore), 2);
    EXPECT_EQ(scripted_.shown().at(0).text, upload::messages::transferFailed(file(2)));
    EXPECT_EQ(scripted_.shown().at(1).text, upload::messages::transferFailed(file(4)));
    ASSERT_EQ(order_->notSent.size(), 2u);
    EXPECT_EQ(order_->notSent[0].position, 1);
    EXPECT_EQ(order_->notSent[1].position, 3);
    EXPECT_EQ(stored(), (std::map<std::string, int>{{"1", 1}, {"3", 3}, {"5", 5}}));
}

// Row 2 is refused once and the customer answers Retry while rows 3 and 4 are held at
// the lab: row 2 goes again, its empty request too, and is stored once; rows 3 and 4,
// released once row 2's second upload has arrived, are stored too.
TEST_F(InFlight, RetryOfARowWhileTheRowsBehindItAreUnderWay) {
    start(
        [](LabSide& lab, int row, int time) -> std::optional<std::string> {
            if (row == 2 && time == 1) {
                EXPECT_TRUE(lab.waitForRows({3, 4}));
                return "Error: refused once";
            }
            if (row == 2) {
                lab.release();
            }
            if (row == 3 || row == 4) {
                lab.holdUntilReleased();
            }
            return std::nullopt;
        },
        4);
    scripted_.scriptAnswer(Answer::Retry);
    upload::SendRun run(*order_, services(3));
    run.StartSend();
    EXPECT_TRUE(order_->finished);
    EXPECT_TRUE(order_->notSent.empty());
    EXPECT_EQ(side_->times(2), 2);
    EXPECT_EQ(side_->times(3), 1);
    EXPECT_EQ(side_->times(4), 1);
    // Each row's empty request and upload, and row 2's both again.
    EXPECT_EQ(lab_->requests("uploadprogs"), 2 * 4 + 2);
    EXPECT_EQ(stored(), allRows(4));
    EXPECT_EQ(scripted_.count(ScriptedDialogs::Shown::AbortRetryIgnore), 1);
}

// A stop while rows 3 to 5 are held at the lab ends the run soon, not when the lab
// answers: the rows under way are abandoned, the order is not finished, and no row is
// stored twice at the lab, also once the held rows are let through afterwards.
TEST_F(InFlight, AStopAbandonsTheRowsUnderWayAndKeepsTheOrder) {
    start(
        [](LabSide& lab, int row, int) -> std::optional<std::string> {
            if (row >= 3) {
                lab.holdUntilReleased();
            }
            return std::nullopt;
        },
        8);
    upload::SendRun run(*order_, services(4));
    std::thread stopper([&] {
        EXPECT_TRUE(side_->waitForRows({3, 4, 5}));
        run.requestStop();
    });
    const auto began = Clock::now();
    run.StartSend();
    const auto ended = Clock::now();
    stopper.join();
    EXPECT_TRUE(run.stopRequested());
    EXPECT_FALSE(order_->finished);
    EXPECT_LT(ended - began, std::chrono::seconds(15)) << "the stop waited for the held rows";
    EXPECT_TRUE(scripted_.shown().empty());
    side_->release();
    lab_->stop();
    EXPECT_EQ(side_->times(7) + side_->times(8), 0) << "a row started after the stop";
    const std::map<std::string, int> rows = stored();  // each at most once
    EXPECT_EQ(rows.at("1"), 1);
}

// The running upload's phases, as the progress window is shown them: a finished run
// goes running, finished, and idle once let go; a run stopped while a row is held at the
// lab goes running, stopping, aborted, and idle. SendTask and Sending follow the phase.
TEST_F(InFlight, TheRunningUploadGoesThroughItsPhases) {
    using upload::Phase;
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        start(
            [stop](LabSide& lab, int row, int) -> std::optional<std::string> {
                if (stop && row == 2) {
                    lab.holdUntilReleased();
                }
                return std::nullopt;
            },
            3);
        upload::RunningUpload running;
        std::vector<Phase> phases;
        QObject::connect(&running, &upload::RunningUpload::phaseChanged,
                         [&](Phase phase) { phases.push_back(phase); });
        ASSERT_TRUE(running.start(*order_, services(2)));
        EXPECT_FALSE(running.start(*order_, services(2))) << "a second run at once";
        EXPECT_NE(running.SendTask(), nullptr);
        EXPECT_TRUE(running.Sending());
        if (stop) {
            // This thread serves the worker's steps while it waits.
            EXPECT_TRUE(QTest::qWaitFor([&] { return side_->times(2) > 0; }, 20000));
            EXPECT_TRUE(running.cancel()) << "the window closed while the run went on";
            EXPECT_EQ(running.phase(), Phase::Stopping);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !running.Sending(); }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return running.SendTask()->isFinished(); }, 20000));
        EXPECT_NE(running.SendTask(), nullptr) << "the end is shown until the window closes";
        EXPECT_FALSE(running.cancel());
        EXPECT_EQ(running.SendTask(), nullptr);
        const std::vector<Phase> expected =
            stop ? std::vector<Phase>{Phase::Running, Phase::Stopping, Phase::Aborted, Phase::Idle}
                 : std::vector<Phase>{Phase::Running, Phase::Finished, Phase::Idle};
        EXPECT_EQ(phases, expected);
        EXPECT_EQ(order_->finished, !stop);
        if (!stop) {
            EXPECT_TRUE(running.link().endsWith(order_->key));
        }
        side_->release();
    }
}

// Rows whose turn comes while their pictures are still going out (prints of 2 MB, 8 in
// flight): the worker takes up each row's bar where it stands, the sender waiting for it
// only where the bar changes, and the run finishes, every row stored once. Repeated, as
// a row's turn may come at any byte of it.
TEST_F(InFlight, RowsWhoseTurnComesWhileTheyGoOutFinish) {
    constexpr int kRows = 12;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        start({}, kRows);
        upload::SendServices s = services(8);
        s.prepare = [](const QString&, const formats::TFormatsRecord&, const QString&, double) {
            return testing_support::encodedJpeg(64, 48) + QByteArray(2 * 1024 * 1024, 'x');
        };
        upload::SendRun run(*order_, s);
        run.StartSend();
        EXPECT_TRUE(order_->finished);
        EXPECT_EQ(stored(), allRows(kRows));
    }
}
