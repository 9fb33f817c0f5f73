/*
 * Tests the upload progress window and its progress bars against the taskbar. RecordingTaskbar
 * keeps each update a bar posts, and settle() runs the event loop so posted updates have arrived
 * before a check. PrivateBus starts a dbus-daemon of its own, points the session bus address at
 * it, and listens for launcher-entry Update signals. privateBus() keeps one such bus for the whole
 * program and clears what it heard on each call. The window tests drive TForm3 through show, key
 * and mouse events, UpdateProgress and updateUi, and find its child controls by object name.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "platform/error.h"
#include "platform/hotarea.h"
#include "platform/taskbar.h"
#include "platform/testing/recordingurlopener.h"
#include "upload/dwProgressBar.h"
#include "upload/progress.h"
#include "upload/progressgeometry.h"
#include "upload/uploadmessages.h"

namespace {

namespace place = geometry::progress;
using State = platform::TaskbarProgress::State;

// Keeps every TaskbarProgress it is given, in order, so tests can check both how many updates came
// and what the last one was.
class RecordingTaskbar final : public platform::Taskbar {
public:
    void setProgress(const platform::TaskbarProgress& progress) override {
        shown.push_back(progress);
    }
    std::vector<platform::TaskbarProgress> shown;
};

// Lets the posted taskbar updates run.
void settle() {
    QCoreApplication::processEvents();
}

}  // namespace

TEST(ProgressBar, ThePositionStaysInTheRangeAndABadBoundIsRefused) {
    TdwProgressBar bar;
    EXPECT_FALSE(bar.ShowInTaskbar());  // nothing reaches the taskbar before a send

    bar.setPosition(140);  // beyond the range: a full bar
    EXPECT_EQ(bar.Position(), 100);
    EXPECT_EQ(bar.bar()->value(), 100);
    // A negative maximum must throw platform::Error and leave Max at 100.
    try {
        bar.setMax(-5);
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("TdwProgressBar property out of range"));
    }
    EXPECT_EQ(bar.Max(), 100);
    // Narrowing the range to 10..20 pulls position 100 down to the new maximum 20; stepping by -30
    // then stops at the minimum 10.
    bar.SetRange(10, 20);
    EXPECT_EQ(bar.Position(), 20);
    bar.StepBy(-30);
    EXPECT_EQ(bar.Position(), 10);
}

// With the taskbar on, the bar's state and share reach it; off, the progress goes.
TEST(ProgressBar, TheTaskbarFollowsTheBar) {
    RecordingTaskbar taskbar;
    TdwProgressBar bar;
    bar.setTaskbar(&taskbar);
    bar.setPosition(30);
    settle();
    // The first position change posts exactly one update even with ShowInTaskbar off.
    ASSERT_EQ(taskbar.shown.size(), 1u);
    EXPECT_EQ(taskbar.shown.back().state, State::None);  // ShowInTaskbar is off
    bar.setShowInTaskbar(true);
    bar.setPosition(40);  // both changes, one update
    settle();
    ASSERT_EQ(taskbar.shown.size(), 2u);
    EXPECT_EQ(taskbar.shown.back().state, State::Normal);
    // The fraction is the position over the range: 40 of 0..100 gives 0.4.
    EXPECT_DOUBLE_EQ(taskbar.shown.back().fraction, 0.4);
    bar.setProgressBarState(TdwProgressBarState::pbstError);
    settle();
    EXPECT_EQ(taskbar.shown.back().state, State::Error);
    bar.setProgressBarState(TdwProgressBarState::pbstMarquee);
    // The marquee state shows as Indeterminate once marquee is enabled.
    bar.setMarqueeEnabled(true);
    settle();
    EXPECT_EQ(taskbar.shown.back().state, State::Indeterminate);
    bar.setTaskBarEntryHandle(0xFFFFFFFF);  // no button to show it on
    // With the entry handle set to 0xFFFFFFFF, turning the taskbar off must post no further
    // update, so the count stays as it was.
    const size_t before = taskbar.shown.size();
    bar.setShowInTaskbar(false);
    settle();
    EXPECT_EQ(taskbar.shown.size(), before);
}

// Hears the launcher protocol's signals on a bus.
class LauncherListener : public QObject {
    Q_OBJECT

public:
    QStringList uris;
    QList<QVariantMap> properties;

public Q_SLOTS:
    // Takes the signal's first argument as the entry's URI and its second as the property map.
    void heard(const QDBusMessage& message) {
        uris << message.arguments().value(0).toString();
        properties << qdbus_cast<QVariantMap>(message.arguments().value(1));
    }
};

// A session bus of the test's own (dbus-daemon), which the program finds in the
// environment, and a listener on it for the launcher protocol's signals. One for the
// whole test program: Qt keeps the session bus it first connected to.
class PrivateBus {
public:
    // The daemon prints its address on stdout; if it does not start, or prints nothing within 5 s,
    // ok_ stays false and each test stops at its ASSERT.
    PrivateBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(5000)) {
            return;
        }
        const QByteArray address = daemon_.readLine().trimmed();
        // Set before the session bus is first used, so the code under test connects to this
        // daemon.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // A separately named connection to the same address; sender and path are left empty, so
        // only the interface and member pick the signals.
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("listener"));
        ok_ = bus.isConnected() &&
              bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                          QStringLiteral("Update"), &listener, SLOT(heard(QDBusMessage)));
    }
    // Drops the listener connection before killing the daemon, then waits for the process to exit.
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
        daemon_.kill();
        daemon_.waitForFinished();
    }
    bool ok() const { return ok_; }
    // Forgets what was heard.
    void clear() {
        listener.uris.clear();
        listener.properties.clear();
    }
    // Waits (at most 2 s) until this many signals were heard.
    void waitFor(int signals) {
        // Each 10 ms wait runs the event loop so queued bus signals reach the slot; on timeout it
        // returns quietly and the caller's size check fails.
        for (int i = 0; i < 200 && listener.uris.size() < signals; ++i) {
            QTest::qWait(10);
        }
    }

    LauncherListener listener;

private:
    QProcess daemon_;
    bool ok_ = false;
};

// The static local is made on first call and lives to program exit; each call clears earlier
// signals so a test sees only its own.
PrivateBus& privateBus() {
    static PrivateBus bus;
    bus.clear();
    return bus;
}

// The desktop's launcher protocol on a private session bus: the dock hears the
// program's progress under its desktop file's name.
TEST(Taskbar, LauncherEntrySignalsOnAPrivateBus) {
    PrivateBus& bus = privateBus();
    ASSERT_TRUE(bus.ok()) << "dbus-daemon is not installed or did not start";
    const LauncherListener& listener = bus.listener;
    platform::LauncherEntryTaskbar taskbar(QStringLiteral("ru.korvella.Korvella"));
    // Three updates: progress at 0.25, an error at 0.5 that must be marked urgent, and None, which
    // hides the progress.
    taskbar.setProgress({State::Normal, 0.25});
    taskbar.setProgress({State::Error, 0.5});
    taskbar.setProgress({State::None, 0});
    bus.waitFor(3);
    ASSERT_EQ(listener.uris.size(), 3);
    EXPECT_EQ(listener.uris[0], QStringLiteral("application://ru.korvella.Korvella.desktop"));
    EXPECT_EQ(listener.properties[0].value("progress").toDouble(), 0.25);
    EXPECT_TRUE(listener.properties[0].value("progress-visible").toBool());
    EXPECT_FALSE(listener.properties[0].value("urgent").toBool());
    EXPECT_TRUE(listener.properties[1].value("urgent").toBool());
    EXPECT_FALSE(listener.properties[2].value("progress-visible").toBool());
}

// The progress window made and shown puts no progress on the program's icon: only a
// send's first step does.
TEST(Taskbar, NoProgressOnTheIconBeforeASend) {
    PrivateBus& bus = privateBus();
    ASSERT_TRUE(bus.ok()) << "dbus-daemon is not installed or did not start";
    platform::LauncherEntryTaskbar taskbar(QStringLiteral("ru.korvella.Korvella"));
    testing_support::RecordingUrlOpener urls;
    TForm3 window(urls, &taskbar, QImage());
    window.show();
    settle();
    // The extra 200 ms gives any signal sent on show time to arrive before the check.
    QTest::qWait(200);
    for (const QVariantMap& heard : bus.listener.properties) {
        EXPECT_FALSE(heard.value("progress-visible").toBool()) << "progress before a send";
    }
    // Counting what was heard so far means only the send's own update is awaited.
    const qsizetype before = bus.listener.uris.size();
    upload::SendProgress progress;
    progress.Progress2 = 40;
    window.UpdateProgress(progress);
    bus.waitFor(static_cast<int>(before) + 1);
    ASSERT_GT(bus.listener.uris.size(), before);
    EXPECT_TRUE(bus.listener.properties.back().value("progress-visible").toBool());
    // Progress2 of 40 shows on the icon as 0.4.
    EXPECT_DOUBLE_EQ(bus.listener.properties.back().value("progress").toDouble(), 0.4);
    window.closeWindow();
}

TEST(ProgressWindow, ControlsInPlaceEscAsksToCancelAndTheLinkOpensAndCopies) {
    testing_support::RecordingUrlOpener urls;
    TForm3 window(urls, nullptr, QImage());
    EXPECT_EQ(window.size(), place::kWindow);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Идет отправка файлов..."));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    auto* cancel = window.findChild<HotArea*>(QStringLiteral("JvTransparentButton4"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->geometry(), place::JvTransparentButton4);
    EXPECT_EQ(cancel->toolTip(), QStringLiteral("Отмена"));
    // Each named control must exist and sit at its rectangle from the geometry namespace.
    for (const auto& [name, area] :
         {std::pair{"Label1", place::Label1}, std::pair{"Edit1", place::Edit1},
          std::pair{"ProgressBar1", place::ProgressBar1},
          std::pair{"ProgressBar2", place::ProgressBar2}}) {
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->geometry(), area) << name;
    }

    // The spies count only signals emitted from here on.
    QSignalSpy cancels(&window, &TForm3::cancelRequested);
    QSignalSpy activations(&window, &TForm3::FormActivate);
    window.show();
    settle();
    EXPECT_EQ(activations.count(), 1);
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Escape and a click on the cancel area each emit cancelRequested once.
    EXPECT_EQ(cancels.count(), 2);
    EXPECT_TRUE(window.isVisible());  // the main window decides

    upload::SendProgress progress;
    progress.Progress1 = 35;
    progress.Progress2 = 50;
    progress.Caption = QStringLiteral("Отправляется файл: \r\n/a.jpg");
    progress.Hint = progress.Caption;
    progress.FormCaption = QStringLiteral("Отправляется файл 1 из 2");
    window.UpdateProgress(progress);
    EXPECT_EQ(window.windowTitle(), progress.FormCaption);
    // The window has no title bar: the counter shows in it too.
    auto* counter = window.findChild<QLabel*>(QStringLiteral("Label2"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->geometry(), place::Label2);
    EXPECT_EQ(counter->text(), progress.FormCaption);
    EXPECT_TRUE(counter->isVisible());
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("Label1"))->toolTip(), progress.Hint);
    // Progress1 drives ProgressBar1's position.
    EXPECT_EQ(window.findChild<TdwProgressBar*>(QStringLiteral("ProgressBar1"))->Position(), 35);

    const QString link =
        QStringLiteral("http://lab.test/index.php?option=com_photoprint&step=showprog&key=K");
    // Finishing with a link hides the counter and the first bar and shows the link in Edit1.
    window.updateUi(upload::Phase::Finished, link);
    auto* edit = window.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    EXPECT_TRUE(edit->isVisible());
    EXPECT_FALSE(counter->isVisible());
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("ProgressBar1"))->isVisible());
    // A click on the link edit hands the link to the URL opener exactly once.
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(urls.opened, QStringList{link});
    // The popup menu's N1 action copies the link to the clipboard and leaves no text selected in
    // the edit.
    window.findChild<QMenu*>(QStringLiteral("PopupMenu1"))
        ->findChild<QAction*>(QStringLiteral("N1"))
        ->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    EXPECT_FALSE(edit->hasSelectedText());

    window.closeWindow();
    EXPECT_FALSE(window.isVisible());

    // Shown again for the next send: none of the last run's end, even for a moment.
    window.updateUi(upload::Phase::Aborted, QString());
    window.show();
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              upload::messages::sessionWanted());
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("Label2"))->text().isEmpty());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Идет отправка файлов..."));
    EXPECT_EQ(window.findChild<TdwProgressBar*>(QStringLiteral("ProgressBar1"))->Position(), 0);
    window.closeWindow();
}

#include "progresswindow_test.moc"
