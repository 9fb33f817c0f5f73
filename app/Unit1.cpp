// The main window: its controls and commands (the Part's names), its start-up, and its
// handlers, each short: the order list (OrderListPanel), the banner (LabBanner), the
// layouts (WindowLayouts), the list's viewport (ListViewportEvents) and the upload's
// steps (OrderUploadSteps) are classes of their own.
#include "app/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWindow>
#include <utility>
#include <vector>

#include "app/artwork/jpegcodec.h"
#include "app/artwork/windowgeometry.h"
#include "app/help.h"
#include "app/labbanner.h"
#include "app/lastfolder.h"
#include "app/log.h"
#include "app/mainwindowface.h"
#include "app/orderlistpanel.h"
#include "app/uploadsteps.h"
#include "app/usagehints.h"
#include "formats/catalogue.h"
#include "formats/messages.h"
#include "images/ShowImage.h"
#include "order/addfile.h"
#include "order/orderlistmodel.h"
#include "order/photofolder.h"
#include "order/price.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/hotarea.h"
#include "platform/urlopener.h"
#include "platform/windowfont.h"
#include "platform/workfolder.h"
#include "service/Session.h"
#include "service/labaddress.h"
#include "upload/progress.h"
#include "upload/sendtask.h"

// References into the program state are bound first, so Data, Formats, Sort and Upload stay shared
// with the other windows rather than copied.
TForm1::TForm1(ProgramState& state, const MainWindowServices& services, QWidget* parent)
    : QWidget(parent),
      state_(state),
      services_(services),
      dialogs_(services.dialogs),
      Data(state.Data),
      Formats(state.Formats),
      Sort(state.Sort),
      Upload(state.Upload) {
    setObjectName(QStringLiteral("TForm1"));

    // CreateShell builds the face around list_->view(), so CreateList has to run before it.
    // FormCreate uses the commands, the list and the face, so it runs after all three.
    CreateCommands();
    CreateList();
    CreateShell();
    // After every change of the order table, the count, total, send command and navigation
    // commands are recomputed. Each cursor move puts the list's current row on the table's cursor.
    connect(&Data, &order::OrderTable::dataChanged, this, &TForm1::DataSource1DataChange);
    connect(&Data, &order::OrderTable::afterScroll, this, &TForm1::FollowCursor);
    FormCreate();
}

// Calls the member handler through its pointer. Only errors derived from std::exception are
// caught, turned into text by platform::errorText, logged and shown in an error box; any other
// exception type passes on.
void TForm1::runHandler(void (TForm1::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& e) {
        const QString text = platform::errorText(e);
        qCWarning(lcApp) << "a command failed:" << text;
        dialogs_.showError(text);
    }
}

void TForm1::connectHandler(QAction* action, void (TForm1::*handler)()) {
    // The lambda keeps its own copy of the member pointer, so each action runs its own handler,
    // always through runHandler.
    connect(action, &QAction::triggered, this, [this, handler] { runHandler(handler); });
}

void TForm1::FormCreate() {
    try {
        // With the filter on qApp, every event of the application passes through eventFilter. This
        // is how drops on child widgets and presses on the drag strip reach this window.
        qApp->installEventFilter(this);
        setAcceptDrops(true);

        // Send stays disabled until DataSource1DataChange finds rows.
        actSend->setEnabled(false);
        // The list starts sorted on the File field.
        Sort = order::SortState{order::Field::File, true};

        // Without Force, a stored catalogue that reads is used as it is.
        LoadFormats(false);
        RefreshBanner();

        // Terminate only queues the quit, so the remaining start-up steps still run on an empty
        // catalogue before the loop ends the program.
        if (Formats.empty()) {
            dialogs_.showError(formats::messages::B1(services_.serviceWebAddress));
            Terminate();
        }

        BuildFormatChoices();
        BuildCountChoices();
        // The list's cell hints show even while the window is not the active one.
        list_->view()->viewport()->setAttribute(Qt::WA_AlwaysShowToolTips);

        // The table opens after the formats, so the total computed by DataSource1DataChange uses
        // the catalogue just loaded.
        OpenOrderTable();
        DataSource1DataChange();
        // At start-up the list takes the focus when it has rows, and the banner's animation is
        // rewound or stopped.
        SwitchLayout(true);
    } catch (const std::exception& e) {
        // A failing step ends the sequence. The program still ends when it has no
        // format, and keeps the order it has.
        const QString text = platform::errorText(e);
        qCWarning(lcApp) << "start-up stopped:" << text;
        dialogs_.showError(text);
        // The terminateRequested check keeps the no-formats message from being shown a second time
        // when Terminate already ran before the failing step.
        if (Formats.empty() && !state_.terminateRequested) {
            dialogs_.showError(formats::messages::B1(services_.serviceWebAddress));
            Terminate();
        }
        // The table is opened here only when the failure came before OpenOrderTable or the open
        // failed. Either way the window then reflects whatever order could be read.
        if (!Data.isOpen()) {
            OpenOrderTable();
            DataSource1DataChange();
        }
        SwitchLayout(true);
    }
    // A missing primary screen leaves the window where it is. For example, an available area of
    // 1920x1040 has its centre at (960,520), and an 800x600 rect() has its centre at (399,299), so
    // the window moves to (561,221).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// The flag is set before the quit is queued, so FormCreate's error path can see that the end was
// already requested. Because the call is queued, quit runs only once the event loop processes it.
void TForm1::Terminate() {
    state_.terminateRequested = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

// The result replaces Formats, a reference into the program state, so the list and the upload see
// the new catalogue.
void TForm1::LoadFormats(bool Force) {
    // A stored catalogue that does not read is fetched anew, as at a first start; one
    // that still does not read leaves none, and the program ends as without formats.
    Formats = formats::LoadFormatsForStart(Force, services_.catalogue);
}

void TForm1::actUpdateFormatsExecute() {
    // A failed update has told the customer once; the program goes on with the
    // catalogue it had.
    if (state_.updateFormats(services_.catalogue)) {
        // Only a successful update rebuilds the format choices; otherwise they keep those of the
        // catalogue still in use.
        BuildFormatChoices();
    }
}

// The banner fetch is stopped so nothing arrives at a window being torn down, and the
// application-wide filter is removed so no more events are routed to eventFilter.
void TForm1::FormDestroy() {
    StopBannerFetch();
    setAcceptDrops(false);
    qApp->removeEventFilter(this);
}

// GetTempFolder signals failure by throwing WorkFolderError. The order file is Data.csv in that
// folder.
void TForm1::OpenOrderTable() {
    QString folder;
    try {
        folder = platform::GetTempFolder();
    } catch (const platform::WorkFolderError& e) {
        // The table stays closed: nothing is taken that could not be kept.
        dialogs_.showError(e.text());
        return;
    }
    // openOrder reports through a Done: a false value carries the error text, which is shown.
    // Start-up goes on either way.
    if (const platform::Done opened = state_.openOrder(folder + QStringLiteral("Data.csv"));
        !opened) {
        dialogs_.showError(opened.error());
    }
}

void TForm1::ReopenOrderTable() {
    // A failed save is only shown; callers carry on after it.
    if (const platform::Done saved = state_.saveOrder(); !saved) {
        dialogs_.showError(saved.error());
    }
}

void TForm1::DataSource1DataChange() {
    // The row count is read once before SwitchLayout and FollowCursor, and that value drives the
    // list and the send command.
    const bool rows = Data.rowCount() > 0;
    // Passing false means this is not start-up: the list takes the focus only when the list layout
    // has just appeared.
    SwitchLayout(false);
    FollowCursor();
    face_->count().setText(QString::number(Data.rowCount()));
    face_->total().setText(order::totalText(order::orderTotal(Data, Formats)));
    list_->rowsChanged(rows);
    actSend->setEnabled(rows);
    // The navigation commands are set only while the window is visible, and showEvent runs this
    // method again on showing. For example, 3 rows at position 0 disable previous and first and
    // enable next and last; 1 row at position 0 disables all four.
    if (isVisible()) {
        actPrev->setEnabled(Data.position() != 0);
        actFirst->setEnabled(Data.position() != 0);
        actNext->setEnabled(Data.position() != Data.rowCount() - 1);
        actLast->setEnabled(Data.position() != Data.rowCount() - 1);
    }
}

void TForm1::AddFile(const QString& FileName) {
    state_.addFile(FileName);
}

void TForm1::actAddExecute() {
    // Both letter cases: the desktop's dialogs match patterns with case, and cameras
    // name their files IMG_0001.JPG.
    QStringList patterns;
    for (const QString& extension : order::photoExtensions()) {
        // Each extension gives two patterns: one as listed and one in upper case.
        patterns << u'*' + extension << u'*' + extension.toUpper();
    }
    // The dialog opens in the folder kept from the last add. An empty result means the dialog was
    // cancelled.
    const QStringList files =
        dialogs_.getOpenFileNames({QStringLiteral("jpeg"), patterns, QStringLiteral("jpg"), true,
                                   openFolder(services_.store)});
    if (files.isEmpty()) {
        return;
    }
    // Only the first chosen file's path is kept; the next dialog opens in its folder.
    keepOpenFolder(services_.store, files.first());
    // With false, the chosen files are not filtered by extension. Only drops pass true.
    AddPhotos(files, false);
}

void TForm1::actAddFolderExecute() {
    const QString folder = dialogs_.getExistingFolder(openFolder(services_.store));
    if (folder.isEmpty()) {
        return;
    }
    // The next dialog opens in the folder chosen.
    keepOpenFolder(services_.store, QDir(folder).filePath(QStringLiteral(".")));
    AddPhotos({folder}, false);
}

void TForm1::AddPhotos(const QStringList& paths, bool byExtension) {
    order::AddReport report;
    try {
        report = state_.addPhotos(paths, byExtension);
    } catch (const platform::Error& e) {
        // The files added so far stay in the table and are saved at the next close.
        qCWarning(lcApp) << "a photo given was refused:" << e.text();
        dialogs_.showError(e.text());
        FocusList();
        return;
    }
    // The table is saved only after a complete add; a refused photo returns before this point.
    ReopenOrderTable();
    FocusList();
    // A note appears only when the report has something that was not added.
    if (const QString note = order::addNote(report); !note.isEmpty()) {
        face_->hints().showNote(note);
    }
}

void TForm1::FocusList() {
    // With no rows, the focus stays where it is.
    if (Data.rowCount() > 0) {
        list_->view()->setFocus(Qt::OtherFocusReason);
    }
}

void TForm1::DropFiles(const QStringList& paths) {
    // Dropped paths are filtered by extension, unlike paths from the file dialogs.
    AddPhotos(paths, true);
}

namespace {

// Only local files are kept. Other URLs are skipped, and a null mime gives an empty list.
QStringList localFiles(const QMimeData* mime) {
    QStringList files;
    if (mime != nullptr) {
        for (const QUrl& url : mime->urls()) {
            if (url.isLocalFile()) {
                files << url.toLocalFile();
            }
        }
    }
    return files;
}

}  // namespace

void TForm1::AppMessage(QObject* receiver, QEvent* event, bool& Handled) {
    Handled = false;
    // Only drops are taken, and only while drops are accepted; FormDestroy turns that off.
    if (event->type() != QEvent::Drop || !acceptDrops()) {
        return;
    }
    auto* widget = qobject_cast<QWidget*>(receiver);
    // The receiver must be a widget inside this window, so drops on the viewer, progress or
    // session windows pass on unhandled.
    if (widget == nullptr || widget->window() != this) {
        return;
    }
    // The cast relies on the Drop type checked above.
    auto* drop = static_cast<QDropEvent*>(event);
    drop->acceptProposedAction();
    // Handled makes eventFilter return true, so the widget under the pointer never receives the
    // drop itself.
    Handled = true;
    DropFiles(localFiles(drop->mimeData()));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    bool handled = false;
    AppMessage(watched, event, handled);
    if (handled) {
        return true;
    }
    // Double clicks are caught as well, so a double click on the strip also never reaches the
    // control beneath.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // A press on the drag strip moves the window and reaches nothing beneath.
            auto* widget = qobject_cast<QWidget*>(watched);
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (widget != nullptr && widget->window() == this &&
                mouse->button() == Qt::LeftButton &&
                DragStripHitTest(mouse->globalPosition().toPoint())) {
                // The move is handed to the window system, since the borderless window has no
                // title bar. The press is consumed even when there is no window handle.
                if (windowHandle() != nullptr) {
                    windowHandle()->startSystemMove();
                }
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting the drag makes the pointer show that a drop is possible. The drop itself is taken
    // by the event filter.
    if (!localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The navigation commands depend on visibility, so they are recomputed on every showing.
    DataSource1DataChange();
    // std::exchange returns the old flag and sets it, so FormShow runs on the first showing only.
    if (!std::exchange(shown_, true)) {
        FormShow();
    }
}

void TForm1::FormShow() {
    // Nothing is read until setSessionWindow has been called.
    if (sessionWindow_ != nullptr) {
        sessionWindow_->UpdateList();
    }
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

// The order list (see OrderListPanel): its widgets keep the names the window gives them.
void TForm1::CreateList() {
    // The list exists before CreateShell, which builds the face around its view.
    list_ = new OrderListPanel(*this, state_, dialogs_);
}

void TForm1::BuildFormatChoices() {
    list_->buildFormatChoices();
}

void TForm1::BuildCountChoices() {
    list_->buildCountChoices();
}

void TForm1::DBGrid1TitleClick(int column) {
    list_->titleClick(column);
}

void TForm1::actDelExecute() {
    list_->deleteSelected();
}

void TForm1::actSelAllExecute() {
    list_->selectAll();
}

void TForm1::N2Click() {
    list_->clear();
}

void TForm1::actPrevExecute() {
    list_->move(OrderListPanel::Move::Prior);
}

void TForm1::actNextExecute() {
    list_->move(OrderListPanel::Move::Next);
}

void TForm1::actFirstExecute() {
    list_->move(OrderListPanel::Move::First);
}

void TForm1::actLastExecute() {
    list_->move(OrderListPanel::Move::Last);
}

void TForm1::FollowCursor() {
    list_->followCursor();
}

void TForm1::SetListEditing(bool editing) {
    list_->setEditing(editing);
}

std::pair<QString, int> TForm1::DBGrid1ShowCellHint(const QModelIndex& cell) const {
    return list_->cellHint(cell);
}

// The image viewer: the show-file command and the viewer following the table's cursor.

void TForm1::setViewerWindow(TForm2* viewer) {
    viewerWindow_ = viewer;
    // The viewer runs this window's navigation and delete commands. Its help callback shows the
    // help window over the viewer, and only once one has been set.
    viewer->setCommands({actPrev, actNext, actFirst, actLast, actDel, [this] {
                             if (helpWindow_ != nullptr) {
                                 helpWindow_->showOver(viewerWindow_);
                             }
                         }});
    // The show-file command's row in CreateCommands has no handler, so it is connected here, once
    // the viewer it opens exists.
    connect(actShowImage, &QAction::triggered, this,
            [this] { runHandler(&TForm1::actShowImageExecute); });
    // A double click triggers the action, so it takes the same checked path as Enter.
    connect(list_->view(), &QAbstractItemView::doubleClicked, actShowImage, &QAction::trigger);
    // This second cursor connection, added to FollowCursor, keeps the open viewer on the table's
    // current row.
    connect(&Data, &order::OrderTable::afterScroll, this, &TForm1::DataAfterScroll);
}

// Nothing happens with an empty order or before setViewerWindow.
void TForm1::actShowImageExecute() {
    if (Data.rowCount() == 0 || viewerWindow_ == nullptr) {
        return;
    }
    // Row selection is switched on and the selection cleared before the viewer opens. Editing
    // comes back only after showOver returns, once the modal viewer has closed.
    SetListEditing(false);
    list_->view()->clearSelection();
    viewerWindow_->showOver(this);
    SetListEditing(true);
    // The table is refreshed after the viewer closes, so the list shows what changed while it was
    // open.
    Data.refresh();
}

void TForm1::DataAfterScroll() {
    if (!isVisible() || viewerWindow_ == nullptr) {
        return;
    }
    // A visible viewer shows the new row, or closes when the order has become empty. A hidden
    // viewer is left alone.
    if (viewerWindow_->isVisible() && Data.rowCount() > 0) {
        viewerWindow_->UpdateForm(false);
    } else if (viewerWindow_->isVisible()) {
        viewerWindow_->reject();
    }
}

// The upload: the send and cancel commands, and the worker's start and end (the steps
// it has this thread run are OrderUploadSteps).

TForm1::~TForm1() {
    // The worker is waited for before any member it uses goes away.
    stopUpload();
    StopBannerFetch();
    // The state outlives this window: its notices must not reach it any more.
    Data.disconnect(this);
}

void TForm1::setProgressWindow(TForm3* progress) {
    progressWindow_ = progress;
    // The upload's steps are made here because they need the progress window. The callback lets
    // them switch the list's editing from this thread.
    uploadSteps_ = std::make_unique<OrderUploadSteps>(OrderUploadSteps::Services{
        Data, Formats, state_.Crops, *progress, services_.urls, dialogs_, services_.serviceHost,
        [this](bool editing) { SetListEditing(editing); }, services_.newSession});
    // Each activation of the progress window tries to start a worker, through runHandler so that
    // an error is shown.
    connect(progress, &TForm3::FormActivate, this,
            [this] { runHandler(&TForm1::StartSendThread); });
    // The window's cancel goes through actCancelProgress, the same path as the command.
    connect(progress, &TForm3::cancelRequested, actCancelProgress, &QAction::trigger);
    connect(&Upload, &upload::RunningUpload::phaseChanged, this, &TForm1::UploadPhaseChanged);
}

void TForm1::actSendExecute() {
    // Nothing happens with no rows, before setProgressWindow, or while a worker exists. Otherwise
    // the worker starts from the window's activation, not here.
    if (Data.rowCount() == 0 || progressWindow_ == nullptr || SendTask() != nullptr) {
        return;
    }
    progressWindow_->showOver(this);
}

void TForm1::StartSendThread() {
    // One worker for each showing of the window.
    if (!Upload.start(*uploadSteps_, services_.send)) {
        return;
    }
    list_->view()->clearSelection();
    qCDebug(lcApp) << "upload started with" << Data.rowCount() << "rows";
}

void TForm1::UploadPhaseChanged(upload::Phase phase) {
    // The progress window is updated first, with the phase and the link Upload holds, before the
    // list is adjusted.
    if (progressWindow_ != nullptr) {
        progressWindow_->updateUi(phase, Upload.link());
    }
    switch (phase) {
        case upload::Phase::Running:
            // No red rows while the run lasts, and the list in whole-row selection.
            list_->model()->setWarningsShown(false);
            SetListEditing(false);
            break;
        case upload::Phase::Aborted:
            // The list may be edited again (the run changed nothing in it).
            SetListEditing(true);
            break;
        case upload::Phase::Idle:
            list_->model()->setWarningsShown(true);
            break;
        case upload::Phase::Stopping:
        case upload::Phase::Finished:
            break;  // a finished run's steps set the list (OrderUploadSteps)
    }
}

void TForm1::actCancelProgressExecute() {
    // While cancel reports a run being stopped, the window stays, and the run's end brings a later
    // phase change.
    if (Upload.cancel()) {
        return;  // the window stays until the run has ended
    }
    if (progressWindow_ != nullptr) {
        progressWindow_->closeWindow();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The window closes only after the worker has stopped and been waited for.
    if (SendTask() != nullptr) {
        stopUpload();
        progressWindow_->closeWindow();
    }
    QWidget::closeEvent(event);
}

// Blocks the user-interface thread until the worker has ended.
void TForm1::stopUpload() {
    Upload.stopAndWait();
}

// The window's face: the layout pictures with their hot areas, the labels, the usage
// and information texts, the site links, the drag strip, and the commands.

void TForm1::CreateCommands() {
    // Every command of the main window, one row each: its member, name, caption, hint,
    // keys and handler (none where the window that runs it connects it: the viewer's).
    struct Row {
        // A pointer to member, so the loop below can store each action into its own field.
        QAction* TForm1::*member;
        const char* name;
        const char* caption;
        const char* hint;
        QList<QKeySequence> keys;
        // A null handler means the row is not connected here.
        void (TForm1::*handler)();
    };
    const Row rows[] = {
        {&TForm1::actSend,
         "actSend",
         "Отправить файлы",
         "Отправить файлы на сайт",
         {},
         &TForm1::actSendExecute},
        {&TForm1::actAdd,
         "actAdd",
         "Выбрать файлы",
         "Выбрать файлы для отправки",
         {QKeySequence(Qt::Key_Insert)},
         &TForm1::actAddExecute},
        {&TForm1::actAddFolder,
         "actAddFolder",
         "Выбрать папку",
         "Добавить фотографии из папки и её вложенных папок",
         {QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
         &TForm1::actAddFolderExecute},
        {&TForm1::actUpdateFormats,
         "actUpdateFormats",
         "",
         "Обновить данные о форматах печати",
         {},
         &TForm1::actUpdateFormatsExecute},
        {&TForm1::actShowImage,
         "actShowImage",
         "Просмотр файла",
         "Посмотреть картинку",
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
         nullptr},
        {&TForm1::actSessOld,
         "actSessOld",
         "Старые сессии",
         "Просмотр старых сессий",
         {},
         &TForm1::actSessOldExecute},
        {&TForm1::actCancelProgress,
         "actCancelProgress",
         "Прервать",
         "",
         {},
         &TForm1::actCancelProgressExecute},
        {&TForm1::actSessSelect,
         "actSessSelect",
         "Перейти",
         "Перейти на сайт для просмотра выбранной сессии",
         {},
         &TForm1::actSessSelectExecute},
        {&TForm1::actSessClose,
         "actSessClose",
         "Закрыть",
         "Закрыть окно",
         {},
         &TForm1::actSessCloseExecute},
        {&TForm1::actShowHelp,
         "actShowHelp",
         "?",
         "",
         {QKeySequence(Qt::Key_F1)},
         &TForm1::actShowHelpExecute},
        {&TForm1::actDel,
         "actDel",
         "Удалить файлы",
         "Удалить выбранные файлы из списка",
         {QKeySequence(QKeySequence::Delete)},
         &TForm1::actDelExecute},
        {&TForm1::actSelAll,
         "actSelAll",
         "Выделить всё",
         "Выделить все файлы в списке",
         {},
         &TForm1::actSelAllExecute},
        {&TForm1::actPrev,
         "actPrev",
         "<",
         "Перейти к предыдущему файлу в списке",
         {},
         &TForm1::actPrevExecute},
        {&TForm1::actNext,
         "actNext",
         ">",
         "Перейти к следующему файлу в списке",
         {},
         &TForm1::actNextExecute},
        {&TForm1::actFirst,
         "actFirst",
         "<<",
         "Перейти к первому файлу в списке",
         {QKeySequence(Qt::Key_Home)},
         &TForm1::actFirstExecute},
        {&TForm1::actLast,
         "actLast",
         ">>",
         "Перейти к последнему файлу в списке",
         {QKeySequence(Qt::Key_End)},
         &TForm1::actLastExecute},
    };
    for (const Row& row : rows) {
        // Captions are UTF-8 text. The window is the parent, so every action goes with the window.
        auto* action = new QAction(QString::fromUtf8(row.caption), this);
        action->setObjectName(QString::fromLatin1(row.name));
        action->setToolTip(QString::fromUtf8(row.hint));
        // The status tip repeats the tool tip.
        action->setStatusTip(action->toolTip());
        action->setShortcuts(row.keys);
        // Adding the action to the window is what makes its keys work while the window has the
        // focus.
        addAction(action);
        // The field named by the row receives the action, so the handlers can reach it later.
        this->*row.member = action;
        if (row.handler != nullptr) {
            connectHandler(action, row.handler);
        }
    }
}

void TForm1::CreateShell() {
    using namespace geometry;
    using Shown = MainWindowFace::Shown;
    // A hot area runs its command's handler; made in the order Tab visits them.
    const auto run = [this](void (TForm1::*handler)()) {
        return [this, handler] { runHandler(handler); };
    };
    const std::vector<MainWindowFace::HotAreaRow> areas = {
        {"JvTransparentButton8", JvTransparentButton8, "Выбрать файлы для отправки",
         run(&TForm1::actAddExecute), Shown::Welcome},
        // No hint of its own: screen readers read its caption.
        {"JvTransparentButton9", JvTransparentButton9, "", run(&TForm1::actShowHelpExecute),
         Shown::Welcome, "Подсказки"},
        {"JvTransparentButton10", JvTransparentButton10, "Просмотр старых сессий",
         run(&TForm1::actSessOldExecute), Shown::Welcome},
        {"JvTransparentButton11", JvTransparentButton11, "Закрыть программу",
         run(&TForm1::JvTransparentButton6Click), Shown::Welcome},
        // The bar along the top, in both layouts: help before close.
        {"JvTransparentButton7", JvTransparentButton7, "Показать подсказки по программе",
         run(&TForm1::actShowHelpExecute), Shown::Both},
        {"JvTransparentButton6", JvTransparentButton6, "Закрыть программу",
         run(&TForm1::JvTransparentButton6Click), Shown::Both},
        {"JvTransparentButton12", JvTransparentButton12, "Ещё информации!",
         run(&TForm1::JvTransparentButton12Click), Shown::Both},
        {"JvTransparentButton13", JvTransparentButton13, "Ещё информации!",
         run(&TForm1::Timer1Timer), Shown::Both},
        {"btnInfo", btnInfo, "Ещё информации!", run(&TForm1::JvTransparentButton12Click),
         Shown::Both},
        {"btnHelp", btnHelp, "Показать подсказки по программе", run(&TForm1::actShowHelpExecute),
         Shown::Both},
        {"btnClose", btnClose, "Закрыть программу", run(&TForm1::JvTransparentButton6Click),
         Shown::Both},
        {"JvTransparentButton1", JvTransparentButton1, "Выбрать файлы для отправки",
         run(&TForm1::actAddExecute), Shown::List},
        {"JvTransparentButton2", JvTransparentButton2, "Выделить все файлы в списке",
         run(&TForm1::actSelAllExecute), Shown::List},
        {"JvTransparentButton3", JvTransparentButton3, "Отправить файлы на сайт",
         run(&TForm1::actSendExecute), Shown::List},
        {"JvTransparentButton4", JvTransparentButton4, "Обновить данные о форматах печати",
         run(&TForm1::actUpdateFormatsExecute), Shown::List},
        {"JvTransparentButton5", JvTransparentButton5, "Просмотр старых сессий",
         run(&TForm1::actSessOldExecute), Shown::List},
    };
    // The banner is given a check on the current row count, so it can tell which layout is shown.
    face_ = std::make_unique<MainWindowFace>(
        *this, *list_->view(),
        MainWindowFace::BannerServices{services_.http, services_.serviceHost,
                                       [this] { return Data.rowCount() > 0; }},
        areas);
    // The information label and the banner both open the lab's site.
    connect(&face_->infoLabel(), &ClickableLabel::clicked, this, &TForm1::Label3Click);
    connect(&face_->bannerLabel(), &ClickableLabel::clicked, this, &TForm1::bannerClick);
}

void TForm1::SwitchLayout(bool startUp) {
    const bool rows = Data.rowCount() > 0;
    face_->showLayout(rows);
    // The list takes the focus as it appears, so the first key reaches it (not a
    // button of the welcome screen that has just gone).
    if (rows && (startUp || !listLayoutShown_)) {
        FocusList();
    }
    // Remembered so the next call can tell whether the list layout has just appeared.
    listLayoutShown_ = rows;
    face_->banner().layoutShown(rows, startUp);
}

void TForm1::RefreshBanner() {
    face_->banner().refresh();
}

void TForm1::StopBannerFetch() {
    face_->banner().stopFetch();
}

void TForm1::Timer1Timer() {
    // The JvTransparentButton13 hot area calls this as well as the timer.
    face_->hints().showNextHint();
}

void TForm1::JvTransparentButton12Click() {
    const QString info = face_->hints().showNextInfo();
    // In the list layout the panel is hidden: the text shows beside the "i" instead.
    if (Data.rowCount() > 0 && isVisible()) {
        // The tip appears 4 pixels below the lower-left corner of btnInfo. It lasts at most 20000
        // ms and closes once the pointer leaves that rect.
        QToolTip::showText(mapToGlobal(geometry::btnInfo.bottomLeft() + QPoint(0, 4)), info, this,
                           geometry::btnInfo, 20000);
    }
}

void TForm1::bannerClick() {
    services_.urls.openUrl(service::labSite(services_.serviceHost));
}

void TForm1::Label3Click() {
    services_.urls.openUrl(service::labSite(services_.serviceHost));
}

void TForm1::JvTransparentButton6Click() {
    // Goes through closeEvent, which stops a running upload first.
    close();
}

void TForm1::setSessionWindow(TformSession* sessions) {
    sessionWindow_ = sessions;
    sessions->setCommands(actSessSelect, actSessClose);
    // The command follows whether sessions are stored; the hot areas stay usable.
    connect(sessions, &TformSession::listUpdated, actSessOld, &QAction::setEnabled);
}

void TForm1::actSessOldExecute() {
    if (sessionWindow_ != nullptr) {
        sessionWindow_->showOver(this);
    }
}

void TForm1::actSessSelectExecute() {
    if (sessionWindow_ == nullptr || !sessionWindow_->isVisible()) {
        return;
    }
    // Nothing opens when no row is selected.
    const QString stamp = sessionWindow_->selectedStamp();
    if (stamp.isEmpty()) {
        return;
    }
    // The stored key for the chosen stamp makes up the session page's address.
    const QString key = sessionWindow_->GetOldSession(stamp);
    services_.urls.openUrl(service::sessionPageAddress(services_.serviceHost, key));
}

void TForm1::actSessCloseExecute() {
    if (sessionWindow_ != nullptr) {
        sessionWindow_->reject();
    }
}

void TForm1::actShowHelpExecute() {
    if (helpWindow_ != nullptr) {
        helpWindow_->showOver(this);
    }
}

bool TForm1::DragStripHitTest(const QPoint& globalPosition) const {
    // The point is made relative to the frame's top-left corner. For example, a frame at (100,50)
    // and a press at (130,60) give (30,10) to inDragStrip.
    const QPoint at = globalPosition - frameGeometry().topLeft();
    return geometry::inDragStrip(at.x(), at.y());
}
