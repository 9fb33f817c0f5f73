/*
 * Builds the upload's user-facing Russian texts: error dialogs, questions about continuing an
 * unfinished send, the list of photos left unsent, and the progress window's texts. Connection
 * errors open with the service's connection header and end with its contact line followed by the
 * web address, while row errors end with the shared text offering retry, ignore or abort. Lines
 * inside a message are separated by CRLF.
 */
#include "upload/uploadmessages.h"

#include "service/connectionmessages.h"
#include "upload/sendrow.h"

namespace upload::messages {

namespace {

// These are computed once, during the program's static initialisation, by calling the service's
// message functions.
const QString kConnectionHeader = service::messages::connectionHeader();
const QString kContact = service::messages::contactUs();
const QString kChoices = QStringLiteral(
    "Вы можете повторить попытку отправки файла,\r\nпроигонорировать и продолжить загружать "
    "остальные файлы или прервать отправку");

}  // namespace

// The web address is appended directly after the contact line, with no separator added here.
QString proxyRefused(const QString& webAddress) {
    return kConnectionHeader +
           QStringLiteral(
               "Вы ввели неправильные логин и пароль для прокси сервера.\r\n"
               "Проверьте вводимые данные и после попробуйте.\r\n") +
           kContact + webAddress;
}

QString noConnection(const QString& webAddress) {
    return kConnectionHeader +
           QStringLiteral(
               "Вероятно у Вас проблемы с подключением к сети Интернет.\r\n"
               "Проверьте Ваше соединение и после попробуйте.\r\n") +
           kContact + webAddress;
}

QString transferFailed(const QString& file) {
    return QStringLiteral("ПРОИЗОШЛА ОШИБКА ПЕРЕДАЧИ ДАННЫХ!\r\nОшибка передачи файла ") + file +
           QStringLiteral("\r\n") + kChoices;
}

QString preparationFailed(const QString& file, const QString& reason) {
    return QStringLiteral("ПРОИЗОШЛА ОШИБКА ПОДГОТОВКИ ФАЙЛА!\r\nФайл ") + file +
           QStringLiteral(" не удалось подготовить к печати:\r\n") + reason +
           QStringLiteral("\r\n") + kChoices;
}

// %1 takes atLab and %2 rows: continueQuestion(3, 10) says the site already holds 3 of the order's
// 10 photos.
QString continueQuestion(int atLab, int rows) {
    return QStringLiteral(
               "ПРЕДЫДУЩАЯ ОТПРАВКА ФОТОГРАФИЙ НЕ БЫЛА ЗАВЕРШЕНА!\r\n"
               "На сайте уже есть %1 из %2 фотографий этого заказа.\r\n"
               "Продолжить отправку в ту же сессию, не отправляя их заново?\r\n"
               "Если Вы нажмете \"Нет\", все фотографии будут отправлены заново в новую сессию.")
        .arg(atLab)
        .arg(rows);
}

// Only the number of photos is shown; the photos themselves are not named.
QString continueBarred(int gone) {
    return QStringLiteral(
               "ПРЕДЫДУЩУЮ ОТПРАВКУ ФОТОГРАФИЙ НЕЛЬЗЯ ПРОДОЛЖИТЬ!\r\n"
               "Фотографии, которые уже есть на сайте (%1), удалены из списка, и их бы "
               "напечатали.\r\n"
               "Все фотографии будут отправлены заново в новую сессию.")
        .arg(gone);
}

QString sessionClosed() {
    return QStringLiteral(
        "ПРЕДЫДУЩУЮ ОТПРАВКУ ФОТОГРАФИЙ НЕЛЬЗЯ ПРОДОЛЖИТЬ!\r\n"
        "Сайт больше не принимает фотографии в ее сессию: заказ уже оформлен или сессия "
        "не найдена.\r\n"
        "Все фотографии будут отправлены заново в новую сессию.");
}

// With no rows the text is just the heading; each row adds one CRLF-led line, marked as not found
// when missing is set and as skipped otherwise.
QString notSent(const std::vector<NotSent>& rows) {
    QString text = QStringLiteral(
        "Не все фотографии отправлены!\r\nЭти фотографии не попали в заказ и остались в "
        "списке, их можно отправить ещё раз:");
    for (const NotSent& row : rows) {
        text += QStringLiteral("\r\n") + row.file +
                (row.missing ? QStringLiteral(" (файл не найден)") : QStringLiteral(" (пропущен)"));
    }
    return text;
}

QString sessionWanted() {
    return QStringLiteral("Получаем данные о сессии");
}

QString preparing(const QString& file) {
    return QStringLiteral("Подготавливается к отправке файл: \r\n") + file;
}

QString sending(const QString& file) {
    return QStringLiteral("Отправляется файл: \r\n") + file;
}

// rowOfRows(2, 5) reads "file 2 of 5".
QString rowOfRows(int position, int rows) {
    return QStringLiteral("Отправляется файл %1 из %2").arg(position).arg(rows);
}

QString finished() {
    return QStringLiteral(
        "Фотографии  успешно  закачаны для оформления заказа на печать фотографий нажмите "
        "кнопку \"Отправить заказ\"  в окне браузера!");
}

QString finishedHint() {
    return QStringLiteral(
        "Все файлы успешно отправлены!\r\nЕсли у Вас не открылось окно браузера, то Вы можете "
        "скопировать ссылку, кликнув по ней правой кнопкой мыши и выбрав \"Копировать\"");
}

// aborted and abortedHint differ only in the trailing exclamation mark.
QString aborted() {
    return QStringLiteral("Закачка фотографий прервана!");
}

QString abortedHint() {
    return QStringLiteral("Закачка фотографий прервана");
}

}  // namespace upload::messages
