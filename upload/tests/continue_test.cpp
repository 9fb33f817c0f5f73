#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "labd/tests/labfixture.h"
#include "platform/clock.h"
#include "platform/settingsstore.h"
#include "platform/testing/jpegbytes.h"
#include "platform/testing/scopedenv.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/userfolders.h"
#include "service/httpclient.h"
#include "service/sessions.h"
#include "upload/sendfiles.h"
#include "upload/sendledger.h"
#include "upload/tests/rawpeer.h"
#include "upload/uploadmessages.h"

// An order reaches the lab whole and once: each row's state kept on disk, a send
// continued into its session after an interruption, no upload sent twice without the
// customer's Retry, the rows that went early during a drop sent again quietly.

using testing_support::ScriptedDialogs;
using Answer = platform::Dialogs::Answer;
using upload::ContinuePlan;
using upload::LedgerRow;
using upload_testing::RawLab;

namespace {

using Clock = std::chrono::steady_clock;

LedgerRow row(const char* file, int number, bool atLab, int count = 1) {
    LedgerRow r;
    r.file = QString::fromLatin1(file);
    r.count = count;
    r.format = QStringLiteral("10x15");
    r.param = QStringLiteral("С полями");
    r.paper = QStringLiteral("Матовая");
    r.fileSize = 100;
    r.modified = 5;
    r.number = number;
    r.atLab = atLab;
    return r;
}

// An order of photos "1.jpg", "2.jpg", ... on disk (row n has n copies), whose prints
// are one small JPEG; its session comes from the lab as the program asks for it.
class Order final : public upload::SendHost {
public:
    Order(const QString& folder, int rows, service::HttpClient& http, platform::Dialogs& dialogs,
          QString host)
        : folder_(folder), http_(http), dialogs_(dialogs), host_(std::move(host)) {
        for (int n = 1; n <= rows; ++n) {
            add(n);
        }
    }
    void add(int n) {
        upload::SendRow r;
        r.file = folder_ + QStringLiteral("/%1.jpg").arg(n);
        r.count = n;
        r.format = QStringLiteral("10x15");
        r.param = QStringLiteral("С полями");
        r.paper = QStringLiteral("Матовая");
        r.width = 1800;
        r.height = 1200;
        r.record = formats::TFormatsRecord{QStringLiteral("10x15"), 1, 152, 102, 1795, 1205, 150};
        if (!QFile::exists(r.file)) {
            testing_support::writeFile(r.file, "a photo");
        }
        rows_.push_back(r);
    }

    std::vector<upload::SendRow> rows() override { return rows_; }
    void FirstRecord() override {}
    void UpdateProgress(const upload::SendProgress&) override {}
    void NextRecord() override {}
    void SendFinished(const QString& key, const std::vector<upload::NotSent>& rows) override {
        finished = true;
        session = key;
        notSent = rows;
    }
    QString GetNewSession(const std::atomic<bool>& stop) override {
        ++sessionsAsked;
        const service::SessionServices services{
            [&](const QString& url) { return http_.HttpGet(url, &stop); },
            store_,
            dialogs_,
            clock_,
            host_,
            QStringLiteral("http://lab.test/")};
        session = service::GetNewSession(services, &stop);
        return session;
    }

    std::vector<upload::SendRow> rows_;
    bool finished = false;
    QString session;
    int sessionsAsked = 0;
    std::vector<upload::NotSent> notSent;

private:
    QString folder_;
    service::HttpClient& http_;
    platform::Dialogs& dialogs_;
    QString host_;
    platform::QSettingsStore store_;
    platform::SystemClock clock_;
};

class Continue : public ::testing::Test {
protected:
    void SetUp() override { ledger_.setPath(folders_.root() + QStringLiteral("/Data.upload")); }

    std::unique_ptr<Order> order(int rows, const std::string& host) {
        return std::make_unique<Order>(folders_.root(), rows, http_, scripted_,
                                       QString::fromStdString(host));
    }
    upload::SendServices services(
        const std::string& host, int inFlight,
        upload::SendServices::Resume resume = upload::SendServices::Resume::Ask,
        platform::Dialogs* dialogs = nullptr) {
        return {http_,
                dialogs != nullptr ? *dialogs : scripted_,
                [picture = picture_](const QString&, const formats::TFormatsRecord&, const QString&,
                                     double) { return picture; },
                QString::fromStdString(host),
                QStringLiteral("http://lab.test/"),
                inFlight,
                &ledger_,
                resume};
    }
    // The rows a session holds at labd: FileNumber -> count.
    static std::map<std::string, int> held(labd::testing::Lab& lab, const QString& key) {
        std::map<std::string, int> rows;
        for (const labd::Upload& u : lab.store().uploads(key.toStdString())) {
            EXPECT_EQ(rows.count(u.fileNumber), 0u) << "a row stored twice";
            rows[u.fileNumber] = u.count;
        }
        return rows;
    }
    QString file(int n) const { return folders_.root() + QStringLiteral("/%1.jpg").arg(n); }

    testing_support::NoProxyEnv noProxy_;
    testing_support::UserFolders folders_;
    ScriptedDialogs scripted_;
    service::CredentialStore credentials_;
    service::HttpClient http_{scripted_, credentials_};
    upload::SendLedger ledger_;
    // Every row's print: a small JPEG, unless a test needs a body that takes a while.
    QByteArray picture_ = testing_support::encodedJpeg(64, 48);
};

}  // namespace

// What an interrupted send offers, for the order as it is now: rows the lab holds
// unchanged are skipped; a changed or unanswered row keeps its number; a row added since
// takes the next free one; a held photo gone from the order bars the continue.
TEST(ContinuePlan, ComparesTheLedgerWithTheOrder) {
    const upload::LedgerState ledger{QStringLiteral("K"),
                                     {row("a", 1, true), row("b", 2, true), row("c", 3, false)}};
    struct Case {
        const char* name;
        std::vector<LedgerRow> order;
        ContinuePlan::Offer offer;
        std::vector<int> numbers;
        std::vector<bool> skip;
        int atLab;
    };
    LedgerRow bChanged = row("b", 2, false, 4);
    LedgerRow aRewritten = row("a", 1, false);
    aRewritten.modified = 6;
    LedgerRow aMoved = row("a", 1, false);
    aMoved.crop = 0.1;
    const std::vector<Case> cases = {
        {"as it was",
         {row("a", 1, false), row("b", 2, false), row("c", 3, false)},
         ContinuePlan::Offer::Ask,
         {1, 2, 3},
         {true, true, false},
         2},
        {"a count changed, a row added, another sorted first",
         {row("d", 1, false), row("a", 2, false), bChanged, row("c", 4, false)},
         ContinuePlan::Offer::Ask,
         {4, 1, 2, 3},
         {false, true, false, false},
         1},
        {"a photo rewritten on disk",
         {aRewritten, row("b", 2, false)},
         ContinuePlan::Offer::Ask,
         {1, 2},
         {false, true},
         1},
        {"a borderless crop moved",
         {aMoved, row("b", 2, false)},
         ContinuePlan::Offer::Ask,
         {1, 2},
         {false, true},
         1},
        {"an unanswered row deleted",
         {row("a", 1, false), row("b", 2, false)},
         ContinuePlan::Offer::Ask,
         {1, 2},
         {true, true},
         2},
        {"a held row deleted",
         {row("a", 1, false), row("c", 3, false)},
         ContinuePlan::Offer::Barred,
         {},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ContinuePlan plan = upload::planContinue(ledger, c.order);
        EXPECT_EQ(plan.offer, c.offer);
        EXPECT_EQ(plan.numbers, c.numbers);
        EXPECT_EQ(plan.skip, c.skip);
        EXPECT_EQ(plan.atLab, c.atLab);
        if (c.offer == ContinuePlan::Offer::Ask) {
            EXPECT_EQ(plan.session, QStringLiteral("K"));
        } else {
            EXPECT_EQ(plan.gone, QStringList{QStringLiteral("b")});
        }
    }
    const upload::LedgerState nothingHeld{QStringLiteral("K"), {row("a", 1, false)}};
    EXPECT_EQ(upload::planContinue(nothingHeld, {row("a", 1, false)}).offer,
              ContinuePlan::Offer::None);
    EXPECT_EQ(upload::planContinue(std::nullopt, {row("a", 1, false)}).offer,
              ContinuePlan::Offer::None);
}

// The ledger on disk: what begin and each answer write is what the next start reads; an
// answer for another session changes nothing; a damaged file offers nothing; a finished
// send removes it.
TEST_F(Continue, TheLedgerIsKeptOnDiskAsEachRowIsAnswered) {
    EXPECT_FALSE(ledger_.load());
    ASSERT_TRUE(ledger_.begin(QStringLiteral("K1"), {row("a", 1, false), row("б в", 7, false)}));
    ASSERT_TRUE(ledger_.markAtLab(QStringLiteral("K1"), 7));
    EXPECT_FALSE(ledger_.markAtLab(QStringLiteral("K0"), 1));
    // Read as the next start of the program would.
    const std::optional<upload::LedgerState> read = upload::SendLedger(ledger_.path()).load();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->session, QStringLiteral("K1"));
    ASSERT_EQ(read->rows.size(), 2u);
    EXPECT_FALSE(read->rows[0].atLab);
    EXPECT_TRUE(read->rows[1].atLab);
    EXPECT_TRUE(read->rows[1].sameAs(row("б в", 7, true)));
    EXPECT_EQ(read->rows[1].number, 7);

    for (const QByteArray& damaged :
         {QByteArray("{\"session\":\"K1\",\"rows\":[{\"file\":\"a\""), QByteArray("[]"),
          QByteArray("{\"session\":\"K1\",\"rows\":[{\"file\":\"a\",\"number\":0}]}")}) {
        testing_support::writeFile(ledger_.path(), damaged);
        EXPECT_FALSE(ledger_.load()) << damaged.toStdString();
    }
    EXPECT_TRUE(ledger_.clear());
    EXPECT_FALSE(QFile::exists(ledger_.path()));
}

// The lab breaks rows 2 to 5 the first time each comes: its connection cut before the
// photo's bytes, in the middle of the body, after the whole body (the answer lost), or
// in the answer; the customer answers every question Retry. With 1 and with 4 rows in
// flight, no row reaches the lab whole more often than once plus the Retry answers
// that named it. A cut before the body was out is sent again quietly when the row had
// gone early, and asked in its own turn; a body that went out whole is asked about in
// the row's turn, whether it went early or not.
TEST_F(Continue, NothingIsSentTwiceWithoutRetry) {
    using Fault = RawLab::Fault;
    // Far more than the connection's buffers hold, so that a cut before the body is out
    // is seen as one.
    picture_ = testing_support::encodedJpeg(64, 48) + QByteArray(8 * 1024 * 1024, 'x');
    for (const Fault fault :
         {Fault::BeforePhoto, Fault::DuringBody, Fault::AfterBody, Fault::InAnswer}) {
        for (const int n : {1, 4}) {
            SCOPED_TRACE(::testing::Message()
                         << "fault " << static_cast<int>(fault) << ", N " << n);
            RawLab lab([fault](const std::string& name, int time) {
                const bool broken =
                    time == 1 && (name.ends_with("/2.jpg") || name.ends_with("/3.jpg") ||
                                  name.ends_with("/4.jpg") || name.ends_with("/5.jpg"));
                return broken ? fault : Fault::None;
            });
            ASSERT_NE(lab.port(), 0);
            std::unique_ptr<Order> sent = order(6, lab.address());
            scripted_.clear();
            for (int i = 0; i < 8; ++i) {
                scripted_.scriptAnswer(Answer::Retry);
            }
            ledger_.clear();
            const upload::SendServices s =
                services(lab.address(), n, upload::SendServices::Resume::Never);
            struct GivenSession final : upload::SendHost {
                Order& order;
                explicit GivenSession(Order& o) : order(o) {}
                std::vector<upload::SendRow> rows() override { return order.rows(); }
                void FirstRecord() override {}
                void UpdateProgress(const upload::SendProgress&) override {}
                void NextRecord() override {}
                void SendFinished(const QString& k,
                                  const std::vector<upload::NotSent>& r) override {
                    order.SendFinished(k, r);
                }
                QString GetNewSession(const std::atomic<bool>&) override {
                    return QStringLiteral("0123456789abcdef0123456789ABCDEF");
                }
            } host(*sent);
            upload::SendRun run(host, s);
            run.StartSend();
            EXPECT_TRUE(sent->finished);
            EXPECT_TRUE(sent->notSent.empty());

            // Each question named a broken row, in the list's order; a row reached the lab
            // whole once, and, when its first body went out whole, once more for the
            // Retry that named it.
            const bool bodyWentOut = fault == Fault::AfterBody || fault == Fault::InAnswer;
            std::map<std::string, int> expected;
            std::vector<QString> questions;
            for (int r = 1; r <= 6; ++r) {
                expected[std::to_string(r)] = 1;
            }
            for (const ScriptedDialogs::Shown& shown : scripted_.shown()) {
                const int r = shown.text.section(u'/', -1).section(u'.', 0, 0).toInt();
                EXPECT_EQ(shown.text, upload::messages::transferFailed(file(r)));
                EXPECT_TRUE(r >= 2 && r <= 5) << r;
                if (bodyWentOut) {
                    ++expected[std::to_string(r)];
                }
                questions.push_back(shown.text);
            }
            EXPECT_TRUE(std::is_sorted(questions.begin(), questions.end()));
            EXPECT_EQ(lab.wholeBodies(), expected);
            if (bodyWentOut) {
                // Each row whose body went out is asked about in its turn.
                EXPECT_EQ(questions.size(), 4u);
            } else if (n > 1) {
                // A cut before the body was out: the rows that went early are sent again
                // quietly (or by libcurl, on a new connection, before anything reached
                // the lab whole).
                EXPECT_TRUE(questions.empty()) << "a row cut while it went early was asked about";
            }
            EXPECT_TRUE(scripted_.errors().isEmpty())
                << scripted_.errors().join('\n').toStdString();
        }
    }
}

// The line goes down for 2 s while row 3 is at the lab (its answer lost), with rows 1
// and 2 already there; the customer waits until it is back and answers Retry. With 1
// and with 8 rows in flight the run completes into its one session, every row held
// once, with no connection message: the rows cut while they went early were sent again
// in their turn.
TEST_F(Continue, ALineDownForAMomentThenRetryCompletesTheOrderInOneSession) {
    for (const int n : {1, 8}) {
        SCOPED_TRACE(n);
        std::unique_ptr<upload_testing::Line> line;
        std::atomic<bool> dropped{false};
        std::mutex lock;
        std::set<std::string> arrived;
        std::condition_variable changed;
        labd::ServiceOptions options;
        options.beforeUpload = [&](const std::string& number) -> std::optional<std::string> {
            std::unique_lock<std::mutex> held(lock);
            arrived.insert(number);
            changed.notify_all();
            if (number == "3" && !dropped.exchange(true)) {
                changed.wait_for(held, std::chrono::seconds(20),
                                 [&] { return arrived.count("1") > 0 && arrived.count("2") > 0; });
                // Their answers on the way out first.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                line->goDown(std::chrono::milliseconds(2000));
            }
            return std::nullopt;
        };
        labd::testing::Lab lab(options);
        ASSERT_TRUE(lab.ok());
        line = std::make_unique<upload_testing::Line>(
            std::stoi(lab.address().substr(lab.address().find(':') + 1)));
        std::unique_ptr<Order> sent = order(12, line->address());
        scripted_.clear();
        // The customer answers once the line is back.
        struct Waiting final : platform::Dialogs {
            ScriptedDialogs& scripted;
            upload_testing::Line& line;
            Waiting(ScriptedDialogs& s, upload_testing::Line& l) : scripted(s), line(l) {}
            void showError(const QString& text) override { scripted.showError(text); }
            Answer askAbortRetryIgnore(const QString& text) override {
                while (!line.up()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                return scripted.askAbortRetryIgnore(text);
            }
            bool askYesNo(const QString& text) override { return scripted.askYesNo(text); }
            QStringList getOpenFileNames(const OpenFileRequest& r) override {
                return scripted.getOpenFileNames(r);
            }
            QString getExistingFolder(const QString& folder) override {
                return scripted.getExistingFolder(folder);
            }
            std::optional<Credentials> askCredentials(const CredentialsRequest& r) override {
                return scripted.askCredentials(r);
            }
        } customer(scripted_, *line);
        for (int i = 0; i < 12; ++i) {
            scripted_.scriptAnswer(Answer::Retry);
        }
        const upload::SendServices s =
            services(line->address(), n, upload::SendServices::Resume::Ask, &customer);
        ledger_.clear();
        upload::SendRun run(*sent, s);
        run.StartSend();
        EXPECT_TRUE(dropped);
        EXPECT_TRUE(sent->finished);
        EXPECT_EQ(sent->sessionsAsked, 1);
        EXPECT_TRUE(scripted_.errors().isEmpty()) << scripted_.errors().join('\n').toStdString();
        // Row 3, whose answer was lost, is asked about, and so is any row whose body had
        // gone out whole when the line went down; the others went again quietly.
        QStringList asked;
        for (const ScriptedDialogs::Shown& shown : scripted_.shown()) {
            asked << shown.text;
        }
        EXPECT_TRUE(asked.contains(upload::messages::transferFailed(file(3))))
            << asked.join('\n').toStdString();
        EXPECT_LT(asked.size(), 12);
        std::map<std::string, int> all;
        for (int r = 1; r <= 12; ++r) {
            all[std::to_string(r)] = r;
        }
        EXPECT_EQ(held(lab, sent->session), all);
        EXPECT_FALSE(QFile::exists(ledger_.path())) << "a finished send left its state";
        line.reset();
    }
}

// A send stopped with rows 1 to 3 at the lab, then the order changed (row 2's count, a
// row 6 added) and sent again: asked, Yes continues into the same session without a new
// one; rows 1 and 3 are not sent again, row 2 goes again under its number, rows 4 and 5
// under theirs, row 6 under the next free one. No instead takes the plain road.
TEST_F(Continue, AStoppedSendContinuesIntoItsSession) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        std::map<std::string, int> times;
        std::mutex lock;
        std::condition_variable changed;
        bool release = false;
        labd::ServiceOptions options;
        options.beforeUpload = [&](const std::string& number) -> std::optional<std::string> {
            std::unique_lock<std::mutex> held(lock);
            ++times[number];
            changed.notify_all();
            if (number == "4") {
                changed.wait_for(held, std::chrono::seconds(20), [&] { return release; });
            }
            return std::nullopt;
        };
        labd::testing::Lab lab(options);
        ASSERT_TRUE(lab.ok());
        ledger_.clear();
        scripted_.clear();
        std::unique_ptr<Order> first = order(5, lab.address());
        {
            upload::SendRun run(*first, services(lab.address(), 1));
            std::thread stopper([&] {
                std::unique_lock<std::mutex> held(lock);
                changed.wait_for(held, std::chrono::seconds(20), [&] { return times["4"] > 0; });
                held.unlock();
                run.requestStop();
                held.lock();
                release = true;
                changed.notify_all();
            });
            run.StartSend();
            stopper.join();
        }
        EXPECT_FALSE(first->finished);
        const QString key = first->session;
        ASSERT_EQ(key.size(), 32);
        ASSERT_TRUE(ledger_.load());
        EXPECT_EQ(ledger_.load()->rowsAtLab(), 3);

        std::unique_ptr<Order> second = order(5, lab.address());
        second->rows_[1].count = 7;
        second->add(6);
        scripted_.scriptYesNo(yes);
        {
            const std::lock_guard<std::mutex> held(lock);
            times.clear();
        }
        upload::SendRun run(*second, services(lab.address(), 4));
        run.StartSend();
        EXPECT_TRUE(second->finished);
        ASSERT_EQ(scripted_.count(ScriptedDialogs::Shown::YesNo), 1);
        EXPECT_EQ(scripted_.shown().at(0).text, upload::messages::continueQuestion(2, 6));
        if (yes) {
            EXPECT_EQ(second->sessionsAsked, 0);
            EXPECT_EQ(second->session, key);
            EXPECT_EQ(times, (std::map<std::string, int>{{"2", 1}, {"4", 1}, {"5", 1}, {"6", 1}}));
            EXPECT_EQ(held(lab, key),
                      (std::map<std::string, int>{
                          {"1", 1}, {"2", 7}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}}));
        } else {
            EXPECT_EQ(second->sessionsAsked, 1);
            EXPECT_NE(second->session, key);
            EXPECT_EQ(times.size(), 6u);
            EXPECT_EQ(held(lab, second->session).size(), 6u);
        }
        EXPECT_FALSE(QFile::exists(ledger_.path()));
    }
}

// No continue where it would be wrong: a photo the lab holds was deleted from the order
// since (said once, then a new session), or the lab closed the session (its order
// placed: said once, then a new session with every row).
TEST_F(Continue, NoContinueWhenAHeldPhotoLeftOrTheLabClosedTheSession) {
    for (const bool placed : {false, true}) {
        SCOPED_TRACE(placed);
        // A first send that ends with row 1 at the lab: row 2 is refused, and Abort.
        std::atomic<bool> refuse{true};
        labd::ServiceOptions options;
        options.beforeUpload = [&](const std::string& number) -> std::optional<std::string> {
            if (refuse && number != "1") {
                return "Error: refused for the test";
            }
            return std::nullopt;
        };
        labd::testing::Lab lab(options);
        ASSERT_TRUE(lab.ok());
        scripted_.clear();
        ledger_.clear();
        std::unique_ptr<Order> first = order(3, lab.address());
        upload::SendRun(*first, services(lab.address(), 1)).StartSend();
        ASSERT_FALSE(first->finished);
        const QString key = first->session;
        ASSERT_TRUE(ledger_.load());
        ASSERT_EQ(ledger_.load()->rowsAtLab(), 1);
        refuse = false;
        scripted_.clear();

        std::unique_ptr<Order> second = order(3, lab.address());
        QString said;
        if (placed) {
            ASSERT_TRUE(lab.store().placeOrder(
                key.toStdString(),
                [](const std::vector<labd::Upload>&) { return std::optional<int64_t>(0); }));
            scripted_.scriptYesNo(true);
            said = upload::messages::sessionClosed();
        } else {
            second->rows_.erase(second->rows_.begin());
            said = upload::messages::continueBarred(1);
        }
        upload::SendRun run(*second, services(lab.address(), 2));
        run.StartSend();
        EXPECT_TRUE(second->finished);
        EXPECT_EQ(scripted_.errors(), QStringList{said});
        EXPECT_EQ(second->sessionsAsked, 1);
        EXPECT_NE(second->session, key);
        EXPECT_EQ(held(lab, second->session).size(), second->rows_.size());
        EXPECT_EQ(held(lab, key).size(), 1u) << "the old session changed";
    }
}

// A stop while the lab is asked for the session (the lab answers nothing) ends the run
// within about a second, with no message: nothing failed.
TEST_F(Continue, AStopWhileTheSessionIsAskedSaysNothing) {
    labd::ServiceOptions options;
    options.stallSeconds = 30;
    labd::testing::Lab lab(options);
    ASSERT_TRUE(lab.ok());
    std::unique_ptr<Order> sent = order(2, lab.address());
    upload::SendRun run(*sent, services(lab.address(), 1));
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run.requestStop();
    });
    const auto began = Clock::now();
    run.StartSend();
    const auto took = Clock::now() - began;
    stopper.join();
    EXPECT_TRUE(run.stopRequested());
    EXPECT_FALSE(sent->finished);
    EXPECT_LT(took, std::chrono::milliseconds(1800));
    EXPECT_TRUE(scripted_.shown().empty()) << scripted_.shown().front().text.toStdString();
}
