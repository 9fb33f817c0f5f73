#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSemaphore>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QtTest/QTest>
#include <csignal>
#include <functional>
#include <optional>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/help.h"
#include "app/tests/appfixture.h"
#include "images/ShowImage.h"
#include "images/prepare.h"
#include "images/preview.h"
#include "order/cropstore.h"
#include "platform/background.h"
#include "platform/hotarea.h"
#include "platform/testing/jpegbytes.h"
#include "platform/testing/recordingurlopener.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/userfolders.h"

using testing_support::control;
using testing_support::ScriptedDialogs;

namespace {

// The program with an order of photos, and the viewer opened on it as the customer
// opens it: Enter in the list.
class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::storeFormats();  // 10x15 and 9x13: 1795 × 1205, 150 dpi, 152 mm
        ProgramOptions options;
        options.serviceHost = QStringLiteral("127.0.0.1:1");
        options.urls = &urls_;
        program_ = std::make_unique<Program>(dialogs_, options);
        form().show();
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    }
    TForm1& form() { return program_->form1(); }
    TForm2& viewer() { return program_->form2(); }
    order::OrderTable& table() { return program_->state().Data; }
    QString photo(const char* name, int width, int height) {
        const QString path = folders_.root() + u'/' + QString::fromUtf8(name);
        testing_support::writeFile(path, testing_support::encodedJpeg(width, height));
        return path;
    }
    // Opens the viewer with Enter in the list, runs what while it is shown, then closes
    // it with Esc unless what did.
    void whileShown(const std::function<void()>& what) {
        bool ran = false;
        // A real timer: it fires after the steps the opening posted.
        QTimer::singleShot(50, &viewer(), [&] {
            // The viewer shows its row first, its photo decoded.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return viewer().windowTitle() == table().current().file && !viewer().opening();
                },
                5000));
            ran = true;
            what();
            if (viewer().isVisible()) {
                QTest::keyClick(&viewer(), Qt::Key_Escape);
            }
        });
        // The main window active again after an earlier showing, as a desktop makes it.
        if (!form().isActiveWindow()) {
            form().activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form()));
        }
        auto* list = control<QTableView>(form(), "DBGrid1");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_TRUE(ran);
    }
    QLabel* warning() { return control<QLabel>(viewer(), "Label9"); }
    // The preview the viewer makes of a photo on opening it.
    images::Picture24 openedPreview(const QString& path, const char* format) {
        for (const formats::TFormatsRecord& record : program_->state().Formats) {
            if (record.Name == QString::fromUtf8(format)) {
                return images::previewOf(images::openPreviewCache(path), record,
                                         table().current().param, true);
            }
        }
        ADD_FAILURE() << "no format " << format;
        return {};
    }
    void waitForThePreview() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer().opening(); }, 5000));
    }

    testing_support::UserFolders folders_;
    ScriptedDialogs dialogs_;
    testing_support::RecordingUrlOpener urls_;
    std::unique_ptr<Program> program_;
};

}  // namespace

// A coarse photo shows the warning with borders and hides it when prepared; the format
// list's change re-evaluates it at once; paper and count leave the preview alone.
TEST_F(Viewer, TheWarningFollowsTheChoicesAndTheRowIsWritten) {
    const QString coarse = photo("coarse.jpg", 880, 600);  // 147 dpi at 152 mm
    form().DropFiles({coarse});
    whileShown([&] {
        EXPECT_EQ(viewer().windowTitle(), coarse);
        EXPECT_TRUE(warning()->isVisible());
        EXPECT_EQ(warning()->text(), QStringLiteral("Разрешение файла: 147 dpi"));
        EXPECT_EQ(viewer().previewBitmap().width, 460);
        const QByteArray opened = viewer().previewBitmap().bytes;

        auto* how = control<QComboBox>(viewer(), "DBComboBox2");
        how->setFocus();
        QTest::keyClick(how, Qt::Key_Down);  // "Без полей"
        QTest::keyClick(how, Qt::Key_Down);  // "Подготовленный"
        EXPECT_EQ(table().current().param, QStringLiteral("Подготовленный"));
        EXPECT_FALSE(warning()->isVisible());
        EXPECT_NE(viewer().previewBitmap().bytes, opened);

        const QByteArray prepared = viewer().previewBitmap().bytes;
        auto* paper = control<QComboBox>(viewer(), "DBComboBox3");
        paper->setFocus();
        QTest::keyClick(paper, Qt::Key_Down);
        EXPECT_EQ(table().current().paper, QStringLiteral("Глянцевая"));
        EXPECT_EQ(viewer().previewBitmap().bytes, prepared);

        auto* count = control<QSpinBox>(viewer(), "JvDBSpinEdit1");
        count->setFocus();
        QTest::keyClick(count, Qt::Key_Up);
        QTest::mouseClick(control<HotArea>(viewer(), "JvTransparentButton6"), Qt::LeftButton);
    });
    EXPECT_FALSE(viewer().isVisible());
    EXPECT_EQ(table().current().count, 2);  // saved on save and close
    EXPECT_TRUE(dialogs_.shown().empty());
}

// PgDn, the keypad's 3 and End move on even while a list has the focus; Home does
// nothing; the first-row button goes to the first row.
TEST_F(Viewer, KeysAndButtonsMoveThroughTheOrder) {
    form().DropFiles({photo("a.jpg", 1800, 1200), photo("b.jpg", 1800, 1200),
                      photo("c.jpg", 1800, 1200), photo("d.jpg", 1800, 1200)});
    whileShown([&] {
        control<QComboBox>(viewer(), "DBComboBox1")->setFocus();
        QTest::keyClick(&viewer(), Qt::Key_PageDown);
        EXPECT_EQ(table().position(), 1);
        EXPECT_TRUE(viewer().windowTitle().endsWith("b.jpg"));
        QTest::keyClick(viewer().focusWidget(), Qt::Key_3, Qt::KeypadModifier);
        EXPECT_EQ(table().position(), 2);
        QTest::keyClick(viewer().focusWidget(), Qt::Key_PageUp);
        EXPECT_EQ(table().position(), 1);
        QTest::keyClick(&viewer(), Qt::Key_End);
        EXPECT_EQ(table().position(), 3);
        QTest::keyClick(&viewer(), Qt::Key_Home);
        EXPECT_EQ(table().position(), 3);
        QTest::mouseClick(control<HotArea>(viewer(), "JvTransparentButton11"), Qt::LeftButton);
        EXPECT_EQ(table().position(), 0);
        EXPECT_TRUE(viewer().windowTitle().endsWith("a.jpg"));
    });
}

// The delete button asks (No keeps the row), Delete does not ask; deleting the only row
// left closes the viewer.
TEST_F(Viewer, DeletingAsksOnTheButtonAndClosesOnTheLastRow) {
    form().DropFiles({photo("a.jpg", 1800, 1200), photo("b.jpg", 1800, 1200)});
    dialogs_.scriptYesNo(false);
    dialogs_.scriptYesNo(true);
    whileShown([&] {
        auto* remove = control<HotArea>(viewer(), "JvTransparentButton7");
        QTest::mouseClick(remove, Qt::LeftButton);  // No
        EXPECT_EQ(table().rowCount(), 2);
        QTest::mouseClick(remove, Qt::LeftButton);  // Yes
        EXPECT_EQ(table().rowCount(), 1);
        EXPECT_TRUE(viewer().windowTitle().endsWith("b.jpg"));
        QTest::keyClick(&viewer(), Qt::Key_Delete);
        EXPECT_EQ(table().rowCount(), 0);
        EXPECT_FALSE(viewer().isVisible());
    });
    EXPECT_EQ(dialogs_.count(ScriptedDialogs::Shown::YesNo), 2);
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("Вы действительно хотите удалить этот файл?"));
}

// Turns never add up: left twice shows one left turn; left then right one right turn;
// the photo and the print the upload makes stay as they were.
TEST_F(Viewer, TurnsShowTheUnturnedPreviewTurnedOnce) {
    const QString path = photo("p.jpg", 2000, 3000);
    form().DropFiles({path});
    const QByteArray before =
        images::preparePrint(path, program_->state().Formats.front(), QStringLiteral("С полями"));
    whileShown([&] {
        EXPECT_EQ(viewer().previewProportion(), 0.53333336f);
        auto* left = control<HotArea>(viewer(), "JvTransparentButton9");
        auto* right = control<HotArea>(viewer(), "JvTransparentButton10");
        QTest::mouseClick(left, Qt::LeftButton);
        EXPECT_EQ(viewer().previewBitmap().width, 304);
        EXPECT_EQ(viewer().previewBitmap().height, 460);
        QTest::mouseClick(left, Qt::LeftButton);
        const QByteArray leftOnce = viewer().previewBitmap().bytes;
        QTest::mouseClick(left, Qt::LeftButton);
        EXPECT_EQ(viewer().previewBitmap().bytes, leftOnce);  // rebuilt, then turned once
        QTest::mouseClick(right, Qt::LeftButton);
        const QByteArray rightOnce = viewer().previewBitmap().bytes;
        EXPECT_NE(rightOnce, leftOnce);
        EXPECT_EQ(images::turned(images::turned(viewer().previewBitmap(), true), true).bytes,
                  images::turned(images::turned(viewer().previewBitmap(), false), false).bytes);
    });
    EXPECT_EQ(
        images::preparePrint(path, program_->state().Formats.front(), QStringLiteral("С полями")),
        before);
}

// A photo that is gone closes the viewer silently; one that no longer decodes says so
// by name, shows an empty preview and lets the customer go on.
TEST_F(Viewer, AVanishedPhotoClosesADamagedOneIsNamed) {
    const QString damaged = photo("a.jpg", 1800, 1200);
    const QString gone = photo("b.jpg", 1800, 1200);
    form().DropFiles({damaged, gone});
    testing_support::writeFile(damaged, "not a picture any more");
    QFile::remove(gone);
    whileShown([&] {
        EXPECT_TRUE(viewer().previewBitmap().isNull());
        ASSERT_EQ(dialogs_.errors().size(), 1);
        EXPECT_TRUE(dialogs_.errors()[0].startsWith(QStringLiteral("Файл ") + damaged));
        QTest::keyClick(&viewer(), Qt::Key_PageDown);  // to the vanished one
        EXPECT_FALSE(viewer().isVisible());
    });
    EXPECT_EQ(table().rowCount(), 2);
}

// A turned preview shows scaled down in proportion and centred: 200 × 304 at 130.
TEST_F(Viewer, ATurnedPreviewShowsCentredInTheBox) {
    form().DropFiles({photo("a.jpg", 1800, 1200)});
    whileShown([&] {
        QTest::mouseClick(control<HotArea>(viewer(), "JvTransparentButton10"), Qt::LeftButton);
        const QImage box = control(viewer(), "Image2")->grab().toImage();
        ASSERT_EQ(box.size(), QSize(460, 304));
        const auto white = [](QRgb c) {
            return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245;
        };
        EXPECT_TRUE(white(box.pixel(128, 150)));
        EXPECT_FALSE(white(box.pixel(132, 150)));
        EXPECT_FALSE(white(box.pixel(327, 150)));
        EXPECT_TRUE(white(box.pixel(331, 150)));
    });
}

// A row whose format the catalogue no longer has: that list shows no choice, and no
// verdict or preview is made until the customer picks one; the preview then is of
// that row's photo, not of the one shown before.
TEST_F(Viewer, AFormatTheCatalogueLacksShowsNoChoiceAndNoPreview) {
    const QString shownFirst = photo("a.jpg", 1800, 1200);
    const QString lacking = photo("b.jpg", 880, 600);
    form().DropFiles({shownFirst, lacking});
    // The lab dropped the format: the row keeps the name (as a stored order would).
    ASSERT_TRUE(table().locate(lacking));
    order::OrderRow row = table().current();
    row.format = QStringLiteral("50x70");
    table().deleteRows(table().position(), table().position());
    table().appendSorted(row, order::Field::File, true);
    ASSERT_TRUE(table().locate(shownFirst));
    whileShown([&] {
        EXPECT_FALSE(viewer().previewBitmap().isNull());
        QTest::keyClick(&viewer(), Qt::Key_PageDown);
        ASSERT_EQ(viewer().windowTitle(), lacking);
        waitForThePreview();
        auto* formats = control<QComboBox>(viewer(), "DBComboBox1");
        EXPECT_EQ(formats->currentIndex(), -1);
        EXPECT_FALSE(warning()->isVisible());
        EXPECT_TRUE(viewer().previewBitmap().isNull());
        formats->setFocus();
        QTest::keyClick(formats, Qt::Key_Down);  // the first format
        EXPECT_EQ(table().current().format, QStringLiteral("10x15"));
        EXPECT_TRUE(warning()->isVisible());
        waitForThePreview();
        EXPECT_EQ(viewer().previewBitmap().bytes, openedPreview(lacking, "10x15").bytes);
    });
}

namespace {

// Every thread of the computation pool held until release: a photo's decode waits as
// behind a slow one.
class HeldPool {
public:
    HeldPool() {
        QThreadPool* pool = &platform::computationPool();
        threads_ = pool->maxThreadCount();
        for (int i = 0; i < threads_; ++i) {
            pool->start([this] {
                started_.release();
                gate_.acquire();
            });
        }
        started_.acquire(threads_);
    }
    ~HeldPool() { release(); }
    void release() {
        if (!released_) {
            released_ = true;
            gate_.release(threads_);
        }
    }

private:
    int threads_ = 0;
    bool released_ = false;
    QSemaphore started_;
    QSemaphore gate_;
};

bool busyCursorShown() {
    return QGuiApplication::overrideCursor() != nullptr &&
           QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

}  // namespace

// A photo is decoded off the window's thread: while it decodes the busy cursor shows and
// the window answers; moving on drops the decode under way (the next row's preview is
// shown, not the last one's), and Esc closes the window at once and drops it.
TEST_F(Viewer, TheWindowAnswersWhileAPhotoDecodes) {
    const QString first = photo("a.jpg", 1800, 1200);
    const QString second = photo("b.jpg", 880, 600);
    form().DropFiles({first, second});
    ASSERT_TRUE(table().locate(first));
    auto* list = control<QTableView>(form(), "DBGrid1");

    std::optional<HeldPool> held(std::in_place);
    bool ran = false;
    QTimer::singleShot(50, &viewer(), [&] {
        ran = QTest::qWaitFor([&] { return viewer().windowTitle() == first; }, 3000);
        EXPECT_TRUE(viewer().opening());
        EXPECT_TRUE(busyCursorShown());
        QTest::keyClick(&viewer(), Qt::Key_PageDown);
        EXPECT_EQ(viewer().windowTitle(), second);
        EXPECT_TRUE(viewer().previewBitmap().isNull());
        held.reset();
        waitForThePreview();
        EXPECT_FALSE(busyCursorShown());
        EXPECT_EQ(viewer().previewBitmap().bytes, openedPreview(second, "10x15").bytes);

        held.emplace();
        QTest::keyClick(&viewer(), Qt::Key_PageUp);
        EXPECT_TRUE(viewer().opening());
        EXPECT_TRUE(busyCursorShown());
        QTest::keyClick(&viewer(), Qt::Key_Escape);
        EXPECT_FALSE(viewer().isVisible());
        EXPECT_FALSE(viewer().opening());
        EXPECT_FALSE(busyCursorShown());
    });
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(ran);
    // The dropped decode ends without a word or a picture.
    held.reset();
    platform::computationPool().waitForDone();
    QTest::qWait(50);
    EXPECT_TRUE(viewer().previewBitmap().isNull());
    EXPECT_TRUE(dialogs_.shown().empty());
}

// The viewer opens with the focus on itself, wherever it was when it last closed: the
// keys a customer presses while looking (arrows, Space, Enter) change no row.
TEST_F(Viewer, OpensWithTheFocusWhereNoKeyChangesTheRow) {
    form().DropFiles({photo("a.jpg", 880, 600), photo("b.jpg", 880, 600)});
    whileShown([&] {
        // Last time the customer clicked "Как печатать" and the counter.
        control<QComboBox>(viewer(), "DBComboBox2")->setFocus();
        control<QSpinBox>(viewer(), "JvDBSpinEdit1")->setFocus();
    });
    const order::OrderRow before = table().current();
    whileShown([&] {
        // The control that gets the keys once the window is active.
        QWidget* focus = viewer().focusWidget();
        EXPECT_EQ(focus, control(viewer(), "Image2"))
            << (focus ? focus->metaObject()->className() : "none") << " "
            << (focus ? focus->objectName().toStdString() : "");
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Space, Qt::Key_Return}) {
            QTest::keyClick(focus != nullptr ? focus : &viewer(), key);
        }
        EXPECT_TRUE(viewer().isVisible());
        QTest::mouseClick(control<HotArea>(viewer(), "JvTransparentButton6"), Qt::LeftButton);
    });
    const order::OrderRow after = table().current();
    EXPECT_EQ(after.param, before.param);
    EXPECT_EQ(after.count, before.count);
    EXPECT_EQ(after.format, before.format);
    EXPECT_EQ(after.paper, before.paper);
}

// The counter writes only what the customer set: a count it cannot show (none, or past
// 999) survives looking and saving; a changed count survives opening help.
TEST_F(Viewer, TheCounterWritesOnlyWhatTheCustomerSet) {
    form().DropFiles({photo("a.jpg", 1800, 1200)});
    struct Case {
        std::optional<qint32> stored;
        bool step;  // the customer presses Up on the counter, then opens help
        std::optional<qint32> expected;
    };
    const std::vector<Case> cases = {
        {1500, false, 1500},
        {std::nullopt, false, std::nullopt},
        {1, true, 2},
        {1500, true, 1},  // from the shown value below the range, one step up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(-1));
        // Stored so by another program or an older order file.
        order::OrderRow row = table().current();
        row.count = c.stored;
        table().deleteRows(0, 0);
        table().appendSorted(row, order::Field::File, true);
        ASSERT_EQ(table().current().count, c.stored);
        whileShown([&] {
            if (c.step) {
                auto* count = control<QSpinBox>(viewer(), "JvDBSpinEdit1");
                count->setFocus();
                QTest::keyClick(count, Qt::Key_Up);
                QTimer::singleShot(100, &program_->frmHelp(), &QDialog::reject);
                QTest::mouseClick(control<HotArea>(viewer(), "JvTransparentButton1"),
                                  Qt::LeftButton);
            }
            QTest::mouseClick(control<HotArea>(viewer(), "JvTransparentButton6"), Qt::LeftButton);
        });
        EXPECT_EQ(table().current().count, c.expected);
    }
}

// The viewer names the photo (cut in the middle beside the warning), shows the longest
// choice whole, and its turn-right hot area lies over the button drawn in line with
// its neighbours.
TEST_F(Viewer, NamesThePhotoAndShowsItsChoicesWhole) {
    form().DropFiles({photo("IMG_20261211_135405_a_long_camera_name.jpg", 880, 600)});
    whileShown([&] {
        auto* name = control<QLabel>(viewer(), "FileName");
        EXPECT_TRUE(name->isVisible());
        EXPECT_TRUE(name->text().startsWith(QStringLiteral("IMG_2026")) &&
                    name->text().endsWith(QStringLiteral("name.jpg")))
            << name->text().toStdString();
        ASSERT_TRUE(warning()->isVisible());
        EXPECT_FALSE(name->geometry().intersects(warning()->geometry()));

        auto* how = control<QComboBox>(viewer(), "DBComboBox2");
        QStyleOptionComboBox option;
        option.initFrom(how);
        option.rect = how->rect();
        const QRect text = how->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, how);
        EXPECT_LE(how->fontMetrics().horizontalAdvance(QStringLiteral("Подготовленный")),
                  text.width());

        const QRect right = control(viewer(), "JvTransparentButton10")->geometry();
        const QRect left = control(viewer(), "JvTransparentButton9")->geometry();
        EXPECT_EQ(right.top(), 380);
        EXPECT_EQ(right.bottom(), left.bottom());
    });
}

// SIGTERM (a kill, a logout) while the viewer is open ends its loop and the program's
// soon after, the order saved.
TEST_F(Viewer, SigtermWithTheViewerOpenEndsTheProgram) {
    form().DropFiles({photo("a.jpg", 600, 400), photo("b.jpg", 600, 400)});
    bool closed = false;
    whileShown([&] {
        ::raise(SIGTERM);
        closed = QTest::qWaitFor([&] { return !viewer().isVisible(); }, 3000);
    });
    EXPECT_TRUE(closed) << "the viewer stayed open after SIGTERM";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form().isVisible(); }, 3000))
        << "the main window stayed";
    program_->shutdown();
    EXPECT_EQ(testing_support::readFile(folders_.workFolder() + "Data.csv").count(".jpg"), 2);
}

// The shown photo's price follows the counter as the customer turns it, and says when
// the row's format has no price.
TEST_F(Viewer, ThePhotosPriceFollowsTheCounter) {
    form().DropFiles({photo("a.jpg", 1800, 1200)});
    whileShown([&] {
        auto* price = control<QLabel>(viewer(), "LabelPrice");
        EXPECT_EQ(price->text(), QStringLiteral("Цена: 12.50 руб."));
        auto* count = control<QSpinBox>(viewer(), "JvDBSpinEdit1");
        count->setFocus();
        QTest::keyClick(count, Qt::Key_Up);
        QTest::keyClick(count, Qt::Key_Up);
        EXPECT_EQ(price->text(), QStringLiteral("Цена: 37.50 руб."));
    });
    order::OrderRow row = table().current();
    row.format = QStringLiteral("50x70");
    table().deleteRows(0, 0);
    table().appendSorted(row, order::Field::File, true);
    whileShown([&] {
        EXPECT_EQ(control<QLabel>(viewer(), "LabelPrice")->text(),
                  QStringLiteral("Цена неизвестна"));
    });
}

// With "Без полей", dragging the preview moves the picture along its overhang and the
// print follows: dragged right as far as it goes, the photo's left half (red) is what
// the preview and the print keep, red to their right edge; the position stays with the row through
// a restart of the viewer, an arrow key steps it back, and a new format puts it in the centre
// again.
TEST_F(Viewer, DraggingABorderlessPreviewMovesThePrintedPart) {
    QImage halves(3000, 1000, QImage::Format_RGB888);
    halves.fill(Qt::red);
    for (int y = 0; y < halves.height(); ++y) {
        for (int x = halves.width() / 2; x < halves.width(); ++x) {
            halves.setPixelColor(x, y, Qt::blue);
        }
    }
    const QString path = folders_.root() + QStringLiteral("/halves.jpg");
    ASSERT_TRUE(halves.save(path, "JPG", 95));
    form().DropFiles({path});
    table().edit();
    table().setField(order::Field::Param, QStringLiteral("Без полей"));
    table().post();
    const formats::TFormatsRecord format = program_->state().Formats.front();
    const auto red = [](QColor c) { return c.red() > 150 && c.blue() < 100; };
    // The colour at the preview's right edge.
    const auto rightOf = [](const images::Picture24& p) {
        return QImage(reinterpret_cast<const uchar*>(p.bytes.constData()), p.width, p.height,
                      p.stride, QImage::Format_BGR888)
            .pixelColor(p.width - 4, p.height / 2);
    };
    const order::CropStore& crops = program_->state().Crops;
    whileShown([&] {
        EXPECT_FALSE(red(rightOf(viewer().previewBitmap())));  // the centre: blue on the right
        auto* box = control(viewer(), "Image2");
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(100, 150));
        for (int x = 140; x <= 460; x += 40) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 150), box->mapToGlobal(QPointF(x, 150)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &move);
        }
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(460, 150));
        EXPECT_EQ(crops.position(table().current()), 0.0);
        EXPECT_TRUE(red(rightOf(viewer().previewBitmap())));  // the left half only
    });
    const QImage print =
        QImage::fromData(images::preparePrint(path, format, QStringLiteral("Без полей"),
                                              crops.position(table().current())),
                         "JPG");
    EXPECT_TRUE(red(print.pixelColor(3, print.height() / 2)));
    EXPECT_TRUE(red(print.pixelColor(print.width() - 4, print.height() / 2)));
    // The list marks the row whose picture was moved.
    auto* list = control<QTableView>(form(), "DBGrid1");
    EXPECT_EQ(list->model()->index(0, 3).data().toString(), QStringLiteral("Без полей ↔"));

    whileShown([&] {
        EXPECT_TRUE(red(rightOf(viewer().previewBitmap())));  // kept with the row
        QTest::keyClick(control(viewer(), "Image2"), Qt::Key_Left);
        EXPECT_DOUBLE_EQ(crops.position(table().current()), 0.05);
        auto* formats = control<QComboBox>(viewer(), "DBComboBox1");
        formats->setFocus();
        QTest::keyClick(formats, Qt::Key_Down);  // another format
    });
    EXPECT_EQ(crops.position(table().current()), 0.5);
}
