/*
 * Checks the stored-sessions window against a settings store that the fixture fills with three
 * session subkeys, each holding a "Session" value. The window is built over that store, a fixed
 * clock and scripted dialogs. Its select and close commands are wired to a counter and to
 * reject(), and its listUpdated signal is recorded. The tests show the window, then check its
 * layout and texts, and drive it with mouse clicks, popup-menu actions and Esc. A last test checks
 * the free function sessionWindowPlace on its own.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

#include "platform/hotarea.h"
#include "platform/settingsstore.h"
#include "platform/testing/fixedclock.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/userfolders.h"
#include "service/Session.h"
#include "service/sessiongeometry.h"
#include "service/sessionmessages.h"
#include "service/sessions.h"

namespace {

namespace place = geometry::session;

class SessionWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The third stamp has no time part, and the rows are expected in exactly this order with
        // exactly these texts.
        for (const char* stamp : {"07.12.2026 18:42:05", "08.12.2026 20:43:06", "10.12.2026"}) {
            store_.createSubkey(service::SessionsKey, QString::fromUtf8(stamp));
            // Each value is "key-" plus its stamp, so GetOldSession can be checked against a known
            // value: row "08.12.2026 20:43:06" must give "key-08.12.2026 20:43:06".
            store_.setValue(service::SessionsKey + u'\\' + QString::fromUtf8(stamp),
                            QStringLiteral("Session"), QStringLiteral("key-%1").arg(stamp));
        }
        // close_ rejects the window, so the cross hot area (JvTransparentButton1) hides it.
        // select_ only counts its triggers.
        window_.setCommands(&select_, &close_);
        QObject::connect(&select_, &QAction::triggered, [this] { ++selected_; });
        QObject::connect(&close_, &QAction::triggered, [this] { window_.reject(); });
        // hasRows_ stays empty until the signal fires. After show() it must be true, and after
        // deleting every row it must be false.
        QObject::connect(&window_, &TformSession::listUpdated,
                         [this](bool rows) { hasRows_ = rows; });
    }
    // The lookup is by object name, so renaming ListBox1 makes every helper dereference null.
    QListWidget* list() { return window_.findChild<QListWidget*>(QStringLiteral("ListBox1")); }
    QStringList rows() {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i) {
            texts << list()->item(i)->text();
        }
        return texts;
    }
    // The centre is taken in viewport coordinates, which is what QTest's mouse calls on
    // list()->viewport() expect.
    QPoint rowCentre(int row) { return list()->visualItemRect(list()->item(row)).center(); }

    testing_support::UserFolders folders_;
    testing_support::ScriptedDialogs dialogs_;
    platform::QSettingsStore store_;
    testing_support::FixedClock clock_;
    // window_ is declared after store_, dialogs_ and clock_, so those members are already
    // constructed when their references go into SessionServices. The fetcher lambda makes no
    // request.
    TformSession window_{
        service::SessionServices{
            [](const QString&) { return platform::Result<QString>(QString()); }, store_, dialogs_,
            clock_, QStringLiteral("lab.test"), QStringLiteral("http://lab.test/")},
        QImage()};
    QAction select_;
    QAction close_;
    int selected_ = 0;
    std::optional<bool> hasRows_;
};

}  // namespace

TEST_F(SessionWindow, ShowsTheStoredStampsWithItsTextsAndControlsInPlace) {
    window_.show();
    EXPECT_EQ(window_.size(), place::kWindow);
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("Старые загрузки"));
    EXPECT_EQ(rows(), (QStringList{"07.12.2026 18:42:05", "08.12.2026 20:43:06", "10.12.2026"}));
    EXPECT_EQ(hasRows_, true);
    EXPECT_EQ(list()->geometry(), place::ListBox1);
    // Row 1 is measured rather than row 0, so the check covers a row below another one.
    EXPECT_EQ(list()->visualItemRect(list()->item(1)).height(), place::kListRowHeight);
    EXPECT_EQ(window_.focusWidget(), list());
    auto* label = window_.findChild<QLabel*>(QStringLiteral("Label1"));
    EXPECT_EQ(label->geometry(), place::Label1);
    EXPECT_EQ(label->text(),
              QStringLiteral("Здесь Вы можете посмотреть список Ваших старых сессий отправки "
                             "фотографий. Двойным кликом на строке сессии Вы перейдете на сайт."));
    // Both hot areas are checked the same way: geometry, tool tip and pointing-hand cursor, with
    // the name streamed into each failure message.
    for (const auto& [name, area, hint] :
         {std::tuple{"JvTransparentButton4", place::JvTransparentButton4, "Перейти на сайт"},
          std::tuple{"JvTransparentButton1", place::JvTransparentButton1,
                     "Закрыть окно старых закачек"}}) {
        auto* hot = window_.findChild<HotArea*>(QString::fromLatin1(name));
        // ASSERT ends the test here, so a missing widget fails the test instead of being
        // dereferenced.
        ASSERT_NE(hot, nullptr) << name;
        EXPECT_EQ(hot->geometry(), area) << name;
        EXPECT_EQ(hot->toolTip(), QString::fromUtf8(hint)) << name;
        EXPECT_EQ(hot->cursor().shape(), Qt::PointingHandCursor) << name;
    }
}

TEST_F(SessionWindow, DoubleClickAndThePageButtonRunTheSelectCommandTheCrossCloses) {
    window_.show();
    // A single click only selects the row and must not run the select command; selected_ is still
    // 0 until the double click.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(window_.selectedStamp(), QStringLiteral("08.12.2026 20:43:06"));
    EXPECT_EQ(window_.GetOldSession(window_.selectedStamp()),
              QStringLiteral("key-08.12.2026 20:43:06"));
    // The double click on the selected row triggers select_ once, and the page hot area triggers
    // it a second time, giving 2.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(selected_, 1);
    QTest::mouseClick(window_.findChild<HotArea*>(QStringLiteral("JvTransparentButton4")),
                      Qt::LeftButton);
    EXPECT_EQ(selected_, 2);
    QTest::mouseClick(window_.findChild<HotArea*>(QStringLiteral("JvTransparentButton1")),
                      Qt::LeftButton);
    EXPECT_FALSE(window_.isVisible());
}

TEST_F(SessionWindow, DeletingOneOrAllGoesToTheStoreAtOnce) {
    window_.show();
    // Calling N1Click with no row selected must change nothing; all three rows stay.
    window_.N1Click();  // no row selected: nothing
    EXPECT_EQ(rows().size(), 3);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(0));
    auto* menu = window_.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    ASSERT_NE(menu, nullptr);
    // N1 removes the selected row 0 from the list and its subkey from the store right away, with
    // no save step.
    menu->findChild<QAction*>(QStringLiteral("N1"))->trigger();
    EXPECT_EQ(rows(), (QStringList{"08.12.2026 20:43:06", "10.12.2026"}));
    EXPECT_FALSE(store_.openKey(service::SessionsKey + QStringLiteral("\\07.12.2026 18:42:05")));
    // N2 empties the list and the store. Neither deletion may bring up a dialog, so dialogs_
    // records nothing.
    menu->findChild<QAction*>(QStringLiteral("N2"))->trigger();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(hasRows_, false);
    EXPECT_EQ(store_.subkeyCount(service::SessionsKey), 0);
    EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(SessionWindow, EscCloses) {
    window_.show();
    // The key goes to the list, and the window still has to close.
    QTest::keyClick(list(), Qt::Key_Escape);
    EXPECT_FALSE(window_.isVisible());
}

TEST(SessionWindowPlace, ItsOwnPlaceWhereThePlatformAllowsAndItFitsElseCentred) {
    const QRect opener(100, 100, 678, 600);
    // The centred position is the opener's centre minus the window's own centre. For example, the
    // opener's centre is (438, 399), because QRect::center() rounds (100 + 777) / 2 and (100 +
    // 699) / 2.
    const QPoint centred = opener.center() - QRect(QPoint(0, 0), place::kWindow).center();
    // The first argument allows the window's own place, and a 1920 x 1050 screen has room for it,
    // so the result is kPlace.
    EXPECT_EQ(sessionWindowPlace(true, QRect(0, 0, 1920, 1050), opener), place::kPlace);
    EXPECT_EQ(sessionWindowPlace(false, QRect(0, 0, 1920, 1050), opener), centred);
    // The place is allowed, but it does not fit on an 800 x 600 screen, so the result falls back
    // to centring.
    EXPECT_EQ(sessionWindowPlace(true, QRect(0, 0, 800, 600), opener), centred);
}
