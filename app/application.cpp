#include "app/application.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>

#include "app/Unit1.h"
#include "app/artwork/jpegcodec.h"
#include "app/help.h"
#include "app/log.h"
#include "images/ShowImage.h"
#include "images/prepare.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/signalclose.h"
#include "platform/urlopener.h"
#include "platform/waitnote.h"
#include "platform/workfolder.h"
#include "service/Session.h"
#include "service/sessions.h"
#include "upload/progress.h"

QString applicationTitle() {
    return QStringLiteral("\"КОРВЕЛЛА\" - Отправка файлов на печать");
}

KorvellaApplication::KorvellaApplication(int& argc, char** argv, platform::Dialogs& dialogs)
    : QApplication(argc, argv), dialogs_(dialogs) {
    // The windows name the fonts of their original look; where those are missing, the
    // free fonts of the same build and width stand in.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Consolas"), {QStringLiteral("Liberation Mono"),
                                                            QStringLiteral("DejaVu Sans Mono")});
    // The desktop knows the program by its id (taskbar, dock, window icon).
    QGuiApplication::setDesktopFileName(QString::fromUtf8(korvella::ApplicationId));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/%2.png")
                         .arg(size)
                         .arg(QString::fromUtf8(korvella::ApplicationId)),
                     QSize(size, size));
    }
    setWindowIcon(QIcon::fromTheme(QString::fromUtf8(korvella::ApplicationId), icon));
    // Qt's own texts (message box buttons, the file dialog) in the system's language,
    // Russian where it is another: the program's own texts are Russian only, and a box
    // should not ask in two languages.
    QLocale language = QLocale::system();
    if (language.language() != QLocale::Russian) {
        language = QLocale(QLocale::Russian, QLocale::Russia);
    }
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(qtTexts);
    } else {
        qCWarning(lcApp) << "Qt's own Russian texts are missing (qt6-translations-l10n)";
    }
}

bool KorvellaApplication::notify(QObject* receiver, QEvent* event) {
    // The last net: handlers catch their own errors, so reaching here is a fault.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        const QString text = platform::errorText(e);
        qCCritical(lcApp) << "an error reached the event loop:" << text;
        dialogs_.showError(text);
    }
    return false;
}

Program::Program(platform::Dialogs& dialogs, const ProgramOptions& options)
    : dialogs_(dialogs), http_(dialogs, credentials_, {}, options.serviceWebAddress) {
    // No private working folder, no run: the order is never kept anywhere else.
    try {
        platform::GetTempFolder();
    } catch (const platform::WorkFolderError& e) {
        qCWarning(lcApp) << "no working folder:" << e.what();
        dialogs.showError(e.text());
        return;
    }
    platform::UrlOpener* urls = options.urls;
    if (urls == nullptr) {
        desktopUrls_ = std::make_unique<platform::DesktopUrlOpener>();
        urls = desktopUrls_.get();
    }
    clock_ = options.clock != nullptr ? options.clock : &systemClock_;
    serviceHost_ = options.serviceHost;
    serviceWebAddress_ = options.serviceWebAddress;
    const platform::Clock& clock = *clock_;
    // The main window first: its start-up sequence runs before the others exist.
    form1_ = std::make_unique<TForm1>(
        state_,
        MainWindowServices{
            dialogs, http_, store_, *urls, options.serviceHost, options.serviceWebAddress,
            formats::CatalogueServices{[this](const QString& url) { return fetchFormats(url); },
                                       store_, dialogs, options.serviceHost,
                                       options.serviceWebAddress},
            upload::SendServices{http_, dialogs, &images::preparePrint, options.serviceHost,
                                 options.serviceWebAddress, options.rowsInFlight, &state_.Ledger},
            [this](const std::atomic<bool>& stop) { return GetNewSession(&stop); }});
    form1_->setWindowTitle(applicationTitle());
    form2_ =
        std::make_unique<TForm2>(ViewerServices{state_.Data, state_.Formats,
                                                state_.FormatPickList(), dialogs, &state_.Crops},
                                 artwork::picture(QStringLiteral("viewer")));
    form3_ =
        std::make_unique<TForm3>(*urls, &taskbar_, artwork::picture(QStringLiteral("progress")));
    formSession_ = std::make_unique<TformSession>(
        service::SessionServices{[this](const QString& url) { return http_.HttpGet(url); }, store_,
                                 dialogs, clock, options.serviceHost, options.serviceWebAddress},
        artwork::picture(QStringLiteral("session")));
    frmHelp_ = std::make_unique<TfrmHelp>(options.serviceWebAddress);
    form1_->setHelpWindow(frmHelp_.get());
    form1_->setSessionWindow(formSession_.get());
    form1_->setProgressWindow(form3_.get());
    form1_->setViewerWindow(form2_.get());
    // A kill, Ctrl+C or a logout ends the program as its close does, whatever window is
    // open: the modal windows' loops end first (the progress window's with the upload,
    // through the main window's close), then the main window closes.
    signals_ = std::make_unique<platform::CloseOnSignals>([this] {
        endModalWindows();
        form1_->close();
    });
}

void Program::endModalWindows() {
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == form3_.get()) {
            return;  // the upload's window: the main window's close ends it
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->done(QDialog::Rejected);  // a message box answers as if closed
        } else {
            modal->close();
        }
        if (QApplication::activeModalWidget() == modal) {
            qCWarning(lcApp) << "a modal window would not close:" << modal->objectName();
            return;
        }
    }
}

platform::Result<QString> Program::fetchFormats(const QString& url) {
    // The lab is asked with a note shown; closing it gives the download up, as a
    // failed one.
    return platform::fetchShowingNote(
        {applicationTitle(), QStringLiteral("Загрузка форматов печати из фотолаборатории…\n"
                                            "Закройте это окно, чтобы прервать загрузку.")},
        [this, &url](const std::atomic<bool>& cancelled) {
            return http_.HttpGet(url, &cancelled);
        });
}

QString Program::GetNewSession(const std::atomic<bool>* cancelled) {
    return service::GetNewSession(
        {[this, cancelled](const QString& url) { return http_.HttpGet(url, cancelled); }, store_,
         dialogs_, *clock_, serviceHost_, serviceWebAddress_},
        cancelled);
}

Program::~Program() {
    shutdown();
}

int Program::exec() {
    if (!form1_) {
        return 1;
    }
    form1_->show();
    const int code = QApplication::exec();
    shutdown();
    return code;
}

void Program::shutdown() {
    if (std::exchange(shutDown_, true) || !form1_) {
        return;
    }
    form1_->stopUpload();
    form1_->FormDestroy();
    if (const platform::Done closed = state_.closeOrder(); !closed) {
        dialogs_.showError(closed.error());
    }
}
