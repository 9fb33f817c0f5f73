/*
 * Builds and drives the upload progress dialog: a red status label, a row-counter label, two
 * progress bars (the second also on the taskbar), a read-only link field with a one-item copy
 * menu, and a cancel hot area. The closing_ flag separates a close ordered by closeWindow from
 * user attempts (Esc, the hot area, the window manager's close), which only emit cancelRequested
 * and leave the window open. Each showing resets the widgets and queues FormActivate.
 * UpdateProgress fills in the bars and texts during a run, and updateUi switches to the finished
 * or aborted look. A left click on the link opens it through the UrlOpener.
 */
#include "upload/progress.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include "platform/hotarea.h"
#include "platform/modalover.h"
#include "platform/urlopener.h"
#include "upload/dwProgressBar.h"
#include "upload/progressgeometry.h"
#include "upload/uploadmessages.h"

namespace {

namespace place = geometry::progress;

// The window's title until the run's first step names the row being sent.
const QString kTitle = QStringLiteral("Идет отправка файлов...");

}  // namespace

// Every widget is created with the dialog as parent, so Qt deletes them together with it.
TForm3::TForm3(platform::UrlOpener& urls, platform::Taskbar* taskbar, const QImage& picture,
               QWidget* parent)
    : QDialog(parent), urls_(urls) {
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    faceWindow(this, picture, place::kWindow, QColor(239, 243, 239));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(place::Label1);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPixelSize(13);
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label1->setPalette(red);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(place::Label2);
    QFont plain(QStringLiteral("MS Sans Serif"));
    plain.setPixelSize(12);
    Label2->setFont(plain);

    auto* cancel = new HotArea("JvTransparentButton4", place::JvTransparentButton4,
                               QStringLiteral("Отмена"), this);
    // The hot area only asks for cancelling; what happens next is decided by whoever handles
    // cancelRequested.
    connect(cancel, &HotArea::clicked, this, &TForm3::cancelRequested);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(place::Edit1);
    Edit1->setReadOnly(true);
    Edit1->setFrame(false);
    Edit1->setCursor(Qt::PointingHandCursor);
    QFont link(QStringLiteral("MS Sans Serif"));
    link.setPixelSize(11);
    link.setUnderline(true);
    Edit1->setFont(link);
    QPalette blue = Edit1->palette();
    blue.setColor(QPalette::Base, Qt::white);
    blue.setColor(QPalette::Text, QColor(0, 0, 255));
    Edit1->setPalette(blue);
    // The field's own editing menu is replaced by PopupMenu1, whose only action copies the link.
    Edit1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter turn a left-button release on the field into opening the link.
    Edit1->installEventFilter(this);
    Edit1->hide();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* N1 = PopupMenu1->addAction(QStringLiteral("Копировать"));
    N1->setObjectName(QStringLiteral("N1"));
    connect(N1, &QAction::triggered, this, &TForm3::N1Click);
    connect(Edit1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Edit1->mapToGlobal(at)); });

    ProgressBar2 = new TdwProgressBar(this);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar2->setGeometry(place::ProgressBar2);
    ProgressBar2->setTaskbar(taskbar);
    // The taskbar button shows the progress only while a send runs: the first
    // UpdateProgress turns it on, the end off.
    ProgressBar2->setMarqueeInterval(50);
    ProgressBar1 = new TdwProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(place::ProgressBar1);
    ProgressBar1->setMarqueeInterval(50);
}

void TForm3::showOver(QWidget* opener) {
    // Cleared before every showing, so a flag left from the last closeWindow cannot let Esc or the
    // window manager close this run's window.
    closing_ = false;
    platform::showModalOver(*this, opener);
}

void TForm3::closeWindow() {
    // Set first, so that reject and closeEvent, while it holds, perform a real close instead of
    // emitting cancelRequested again.
    closing_ = true;
    done(QDialog::Rejected);
}

void TForm3::reject() {
    if (closing_) {
        QDialog::reject();
        return;
    }
    Q_EMIT cancelRequested();
}

void TForm3::closeEvent(QCloseEvent* event) {
    if (closing_) {
        QDialog::closeEvent(event);
        return;
    }
    // The window manager's close asks for the cancel command like Esc.
    event->ignore();
    Q_EMIT cancelRequested();
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Edit1->hide();
    // A new send, never the last one's ending: the window as the run starts it.
    setWindowTitle(kTitle);
    Label2->clear();
    Label2->show();
    Label1->setText(upload::messages::sessionWanted());
    Label1->setToolTip(upload::messages::sessionWanted());
    // Both bars restart from zero, because the last run may have left them full.
    ProgressBar1->setPosition(0);
    ProgressBar2->setPosition(0);
    // The window itself holds the focus, never the cancel button: Enter or Space must
    // not end the upload; only Esc and a click do.
    setFocus(Qt::OtherFocusReason);
    // Once the window is up and the modal loop runs.
    QMetaObject::invokeMethod(this, &TForm3::FormActivate, Qt::QueuedConnection);
}

void TForm3::UpdateProgress(const upload::SendProgress& progress) {
    ProgressBar1->setPosition(progress.Progress1);
    // The taskbar progress is switched on at every update; only updateUi turns it off, once the
    // run has ended.
    ProgressBar2->setShowInTaskbar(true);
    ProgressBar2->setPosition(progress.Progress2);
    Label1->setText(progress.Caption);
    Label1->setToolTip(progress.Hint);
    setWindowTitle(progress.FormCaption);
    // The same caption goes to the title and to Label2, so the counter stays visible when the
    // title bar is not.
    Label2->setText(progress.FormCaption);
}

void TForm3::updateUi(upload::Phase phase, const QString& link) {
    // Only Finished and Aborted change the look. For any other phase the bars and Label2 stay
    // visible and Label1 keeps the worker's last text; for example, Aborted hides both bars,
    // Label2 and the link and shows the aborted texts.
    const bool ended = phase == upload::Phase::Finished || phase == upload::Phase::Aborted;
    ProgressBar1->setVisible(!ended);
    ProgressBar2->setVisible(!ended);
    Label2->setVisible(!ended);
    if (ended) {
        ProgressBar2->setShowInTaskbar(false);
    }
    Edit1->setVisible(phase == upload::Phase::Finished);
    if (phase == upload::Phase::Finished) {
        Label1->setText(upload::messages::finished());
        Label1->setToolTip(upload::messages::finishedHint());
        Edit1->setText(link);
        Edit1->setCursorPosition(0);  // the address from its start
    } else if (phase == upload::Phase::Aborted) {
        Label1->setText(upload::messages::aborted());
        Label1->setToolTip(upload::messages::abortedHint());
    }
}

void TForm3::Edit1Click() {
    urls_.openUrl(Edit1->text());
}

void TForm3::N1Click() {
    // copy() takes only the selected text, so the whole field is selected first and the selection
    // is cleared afterwards.
    Edit1->selectAll();
    Edit1->copy();
    Edit1->deselect();
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Edit1Click();
        // The release is consumed so the line edit does not handle it as well; the right button is
        // not matched, so it still reaches the context menu.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
