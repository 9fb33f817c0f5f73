// korvella-screenshot [--host HOST] OUTDIR: runs the program's windows as a customer
// would see them (on the display the environment gives, e.g. Xvfb) and saves PNGs in
// OUTDIR: the main window's empty layout, its list layout with a prepared order (one
// row too coarse for its format, so red) and the list's popup menu open, the help
// window, and the other windows. Dialogs that would wait for a person are answered and
// listed instead. The order's photos are made in a temporary folder.
#include <QCursor>
#include <QDir>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/artwork/jpegcodec.h"
#include "app/help.h"
#include "images/ShowImage.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/qtdialogs.h"
#include "platform/urlopener.h"
#include "service/Session.h"
#include "tools/printingdialogs.h"
#include "upload/progress.h"
#include "upload/sendtask.h"
#include "upload/uploadmessages.h"

namespace {

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(const QPixmap& shot, const QString& path) {
    const bool saved = shot.save(path);
    QTextStream(stdout) << path << (saved ? "" : " (not saved)") << "\n";
    return saved;
}

bool shoot(QWidget& window, const QString& path) {
    window.show();
    window.raise();
    settle(400);
    return save(window.screen()->grabWindow(window.winId()), path);
}

// The screen around a window, so that popups over it are in the picture too.
bool shootScreen(QWidget& window, const QSize& size, const QString& path) {
    settle(400);
    const QPoint at = window.frameGeometry().topLeft();
    return save(window.screen()->grabWindow(0, at.x(), at.y(), size.width(), size.height()), path);
}

// A photo of the given pixel size: a sky over a meadow, so rows have something to show.
QString makePhoto(const QDir& folder, const QString& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0.0, QColor(110, 170, 230));
    sky.setColorAt(0.6, QColor(200, 225, 245));
    sky.setColorAt(0.61, QColor(90, 160, 70));
    sky.setColorAt(1.0, QColor(50, 110, 40));
    painter.fillRect(image.rect(), sky);
    painter.end();
    const QString path = folder.filePath(name);
    if (name.endsWith(QLatin1String(".png"))) {
        image.save(path, "PNG");
        return path;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(artwork::encodeJpeg(image, 85));
    }
    return path;
}

// The pages the program opens stay closed: no browser comes up under the X server.
class NoBrowser final : public platform::UrlOpener {
public:
    void openUrl(const QString&) override {}
};

// The time of day the session stamps are made of, moved on by hand.
class StepClock final : public platform::Clock {
public:
    QDateTime now() const override { return now_; }
    QDateTime now_{QDate(2026, 12, 7), QTime(18, 42, 5)};
};

// The windows as the customer sees them, one step after the other on one program, each
// picture saved in out; ok turns false when one could not be saved.
class Shots {
public:
    Shots(Program& program, StepClock& clock, const QDir& out)
        : program_(program),
          form_(program.form1()),
          clock_(clock),
          out_(out),
          folder_(photos_.path()) {}

    bool ok() const { return ok_; }

    // The list of five photos, its popup menu, the red row's hint.
    void mainWindow() {
        ok_ &= shoot(form_, path("TForm1-empty.png"));
        form_.DropFiles(
            {makePhoto(folder_, QStringLiteral("Море.jpg"), 3000, 2000),
             makePhoto(folder_, QStringLiteral("Дача летом.jpg"), 2400, 1600),
             makePhoto(folder_, QStringLiteral("Старое фото.jpg"), 640, 480),
             makePhoto(folder_, QStringLiteral("Портрет.jpg"), 1600, 2400),
             makePhoto(folder_, QStringLiteral("Свадьба в саду у бабушки.jpg"), 3000, 2000)});
        form_.show();
        settle(300);
        ok_ &= shoot(form_, path("TForm1-list.png"));
        popupMenu();
        redRowHint();
    }

    // Thirty photos with camera names alike at their starts, one of them prepared; then
    // forty, and the pointer resting on a name: its hint with the photo's picture.
    void longLists() {
        form_.DropFiles(cameraPhotos(1, 25));
        program_.state().Data.first();
        program_.state().Data.setField(order::Field::Param, QStringLiteral("Подготовленный"));
        program_.state().Data.post();
        list()->clearSelection();
        list()->scrollToTop();
        ok_ &= shoot(form_, path("TForm1-list-30.png"));
        form_.DropFiles(cameraPhotos(26, 35));
        list()->clearSelection();
        list()->scrollToTop();
        restOn(list()->model()->index(3, 0), 1200);  // the picture is decoded meanwhile
        ok_ &= shootScreen(form_, QSize(900, 620), path("TForm1-name-hint.png"));
        QCursor::setPos(form_.mapToGlobal(QPoint(-50, -50)));
        settle(200);
    }

    // A folder dropped: its photos added (an editor's PNG among them); a text file in it
    // and a photo listed already counted in the note over the list.
    void folderNote() {
        folder_.mkpath(QStringLiteral("Отпуск"));
        const QDir trip(folder_.filePath(QStringLiteral("Отпуск")));
        makePhoto(trip, QStringLiteral("Пляж.png"), 2400, 1600);
        makePhoto(trip, QStringLiteral("Закат.jpg"), 3000, 2000);
        QFile notes(trip.filePath(QStringLiteral("список.txt")));
        if (notes.open(QIODevice::WriteOnly)) {
            notes.write("плёнка, рамки");
        }
        const QString sea = folder_.filePath(QStringLiteral("Море.jpg"));
        form_.DropFiles({sea});  // the list was sent and emptied before
        form_.DropFiles({trip.path(), sea});
        list()->clearSelection();
        list()->scrollToTop();
        settle(300);
        ok_ &= shoot(form_, path("TForm1-note.png"));
    }

    void help() {
        QTimer::singleShot(600, &program_.frmHelp(), [this] {
            ok_ &= shootScreen(program_.frmHelp(), program_.frmHelp().size(), path("TfrmHelp.png"));
            program_.frmHelp().reject();
        });
        form_.actShowHelpExecute();
    }

    // The viewer on the coarse photo (its red warning), that preview turned left, and on
    // a portrait photo.
    void viewer() {
        view("Старое фото.jpg", [this](TForm2& viewer) {
            ok_ &= shootScreen(viewer, viewer.size(), path("TForm2.png"));
            viewer.actRotateLeftExecute();
            ok_ &= shootScreen(viewer, viewer.size(), path("TForm2-turned.png"));
        });
        view("Портрет.jpg", [this](TForm2& viewer) {
            ok_ &= shootScreen(viewer, viewer.size(), path("TForm2-portrait.png"));
        });
        // A panorama printed without borders, its picture moved to its left edge.
        const QString panorama = makePhoto(folder_, QStringLiteral("Панорама.jpg"), 4000, 1500);
        form_.DropFiles({panorama});
        order::OrderTable& table = program_.state().Data;
        table.locate(panorama);
        table.edit();
        table.setField(order::Field::Param, QStringLiteral("Без полей"));
        table.post();
        program_.state().Crops.setPosition(table.current(), 0.0);
        view("Панорама.jpg", [this](TForm2& viewer) {
            ok_ &= shootScreen(viewer, viewer.size(), path("TForm2-crop.png"));
        });
        ok_ &= shoot(form_, path("TForm1-crop.png"));
    }

    // The progress window during a run, at its finished end, and after a cancel; then
    // the questions the worker asks over it: a row that did not go through, a send that
    // did not finish.
    void progress() {
        form_.N2Click();
        form_.DropFiles(photos3());
        upload(
            [this](TForm3& window) {
                // Drawn at once: the run goes on while the screen would be waited for.
                ok_ &= save(window.grab(), path("TForm3.png"));
            },
            "TForm3-finished.png");
        form_.DropFiles(photos3());
        upload([this](TForm3&) { cancel(); }, "TForm3-aborted.png");
        question("TransferFailed.png", [this](platform::Dialogs& boxes) {
            boxes.askAbortRetryIgnore(
                upload::messages::transferFailed(folder_.filePath(QStringLiteral("Море.jpg"))));
        });
        question("ContinueSend.png", [](platform::Dialogs& boxes) {
            boxes.askYesNo(upload::messages::continueQuestion(26, 30));
        });
    }

    // The session window with no stored session, then with three from the lab.
    void sessions() {
        form_.findChild<QAction*>(QStringLiteral("actSessOld"))->setEnabled(true);
        program_.formSession().N2Click();
        showSessions("TformSession-empty.png");
        for (int i = 0; i < 3; ++i) {
            clock_.now_ = clock_.now_.addSecs(3600 * 26 + 61);
            program_.GetNewSession();
        }
        showSessions("TformSession.png");
        program_.formSession().N2Click();
        // The prepared order is not the user's: leave the list empty again.
        form_.N2Click();
    }

private:
    QString path(const char* name) const { return out_.filePath(QString::fromLatin1(name)); }
    QTableView* list() { return form_.findChild<QTableView*>(QStringLiteral("DBGrid1")); }
    void cancel() { form_.findChild<QAction*>(QStringLiteral("actCancelProgress"))->trigger(); }

    QStringList cameraPhotos(int first, int last) {
        QStringList made;
        for (int i = first; i <= last; ++i) {
            made << makePhoto(folder_,
                              QStringLiteral("IMG_2024_0612_14%1.JPG").arg(i, 2, 10, QChar(u'0')),
                              1800, 1200);
        }
        return made;
    }
    QStringList photos3() {
        return {makePhoto(folder_, QStringLiteral("Море.jpg"), 3000, 2000),
                makePhoto(folder_, QStringLiteral("Дача летом.jpg"), 2400, 1600),
                makePhoto(folder_, QStringLiteral("Старое фото.jpg"), 640, 480)};
    }

    // The pointer resting on a cell: the hover's tool-tip request, as resting there gives it.
    void restOn(const QModelIndex& cell, int waitMs) {
        const QPoint spot = list()->visualRect(cell).center();
        QCursor::setPos(list()->viewport()->mapToGlobal(spot));
        settle(300);
        QHelpEvent rest(QEvent::ToolTip, spot, list()->viewport()->mapToGlobal(spot));
        QCoreApplication::sendEvent(list()->viewport(), &rest);
        settle(waitMs);
    }

    // Two rows selected and the popup menu open on the list, its format submenu too.
    void popupMenu() {
        auto* popup = form_.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        for (const int row : {0, 3}) {
            list()->selectionModel()->select(
                list()->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        popup->popup(list()->viewport()->mapToGlobal(QPoint(150, 40)));
        settle(300);
        if (QMenu* formats = popup->findChild<QMenu*>(QStringLiteral("N5"))) {
            popup->setActiveAction(formats->menuAction());
            formats->popup(popup->geometry().topRight());
        }
        ok_ &= shootScreen(form_, QSize(900, 620), path("TForm1-popup.png"));
        popup->close();
    }

    // The pointer resting on the red row: its hint tells why.
    void redRowHint() {
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            const QModelIndex cell = list()->model()->index(row, 2);
            if (!form_.DBGrid1ShowCellHint(cell).first.startsWith(QStringLiteral("Разрешение"))) {
                continue;
            }
            list()->clearSelection();
            restOn(cell, 500);
            ok_ &= shootScreen(form_, QSize(900, 620), path("TForm1-hint.png"));
            QCursor::setPos(form_.mapToGlobal(QPoint(-50, -50)));
            break;
        }
    }

    void view(const char* file, const std::function<void(TForm2&)>& shots) {
        program_.state().Data.locate(folder_.filePath(QString::fromUtf8(file)));
        QTimer::singleShot(800, &program_.form2(), [this, &shots] {
            while (program_.form2().opening()) {  // the photo decodes off the window's thread
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            }
            shots(program_.form2());
            program_.form2().reject();
        });
        form_.actShowImageExecute();
    }

    // A send of the order: during runs once the second row's turn has come; the window is
    // saved as endName once the run has ended, then closed.
    void upload(const std::function<void(TForm3&)>& during, const char* endName) {
        TForm3& window = program_.form3();
        bool shotDuring = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!window.isVisible()) {
                return;
            }
            if (!shotDuring && window.windowTitle().endsWith(QStringLiteral("2 из 3"))) {
                shotDuring = true;
                during(window);
            }
            if (program_.state().Upload.SendTask() != nullptr &&
                !program_.state().Upload.Sending()) {
                watch.stop();
                settle(300);
                ok_ &= shootScreen(window, window.size(), path(endName));
                cancel();
            }
        });
        watch.start(5);
        form_.actSendExecute();
    }

    // A message box the worker brings up, as the program shows it: over the progress
    // window, which stays on top, where the window manager stacks it; saved with it.
    void question(const char* name, const std::function<void(platform::Dialogs&)>& ask) {
        form_.DropFiles(photos3());
        upload(
            [&](TForm3& window) {
                platform::QtDialogs boxes(applicationTitle());
                QTimer::singleShot(800, [&] {
                    if (QWidget* box = QApplication::activeModalWidget()) {
                        const QRect both = window.frameGeometry().united(box->frameGeometry());
                        ok_ &= save(window.screen()->grabWindow(0, both.x(), both.y(), both.width(),
                                                                both.height()),
                                    path(name));
                        box->close();
                    }
                });
                ask(boxes);
                cancel();
            },
            "TForm3-aborted.png");
    }

    void showSessions(const char* name) {
        QTimer::singleShot(600, &program_.formSession(), [this, name] {
            ok_ &= shootScreen(program_.formSession(), program_.formSession().size(), path(name));
            program_.formSession().reject();
        });
        form_.actSessOldExecute();
    }

    Program& program_;
    TForm1& form_;
    StepClock& clock_;
    const QDir out_;
    QTemporaryDir photos_;
    const QDir folder_;
    bool ok_ = true;
};

// --single FILE: only the window with one photo, placed low on the screen, saved as the
// whole screen (the script's small screen, and its screen at twice the scale). A
// laptop's screen (the script's second X server is 1366 x 768): the empty layout placed
// low, then a photo added; the taller list layout stays on it.
int singleShot(Program& program, const QString& file) {
    TForm1& form = program.form1();
    QTemporaryDir photos;
    form.show();
    form.move(form.x(), form.screen()->availableGeometry().bottom() - 440);
    settle(300);
    form.DropFiles({makePhoto(QDir(photos.path()), QStringLiteral("IMG_0001.JPG"), 1800, 1200)});
    settle(600);
    const bool saved = save(form.screen()->grabWindow(0), file);
    program.state().Data.empty();
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QTextStream err(stderr);
    tool::PrintingDialogs dialogs(err);
    KorvellaApplication app(argc, argv, dialogs);
    QStringList args = app.arguments().mid(1);
    ProgramOptions options;
    StepClock clock;
    options.clock = &clock;
    NoBrowser noBrowser;
    options.urls = &noBrowser;
    QString single;
    if (const qsizetype at = args.indexOf(QStringLiteral("--single"));
        at >= 0 && at + 1 < args.size()) {
        single = args[at + 1];
        args.remove(at, 2);
    }
    if (args.size() == 3 && args[0] == QLatin1String("--host")) {
        options.serviceHost = args[1];
        args = args.mid(2);
    }
    if (args.size() != 1) {
        err << "usage: korvella-screenshot [--single FILE] [--host HOST] OUTDIR\n";
        return 2;
    }
    const QDir out(args[0]);
    QDir().mkpath(out.path());
    Program program(dialogs, options);
    if (!single.isEmpty()) {
        return singleShot(program, out.filePath(single));
    }
    Shots shots(program, clock, out);
    shots.mainWindow();
    shots.longLists();
    shots.help();
    shots.viewer();
    shots.progress();
    shots.sessions();
    shots.folderNote();
    return shots.ok() ? 0 : 1;
}
