/*
 * Builds the Russian texts about connection failures. unsafeConnection joins the header, a
 * paragraph naming the host, and the contact line, and ends with the web address. Lines end in
 * "\r\n".
 */
#include "service/connectionmessages.h"

namespace service::messages {

QString connectionHeader() {
    return QStringLiteral("ПРОИЗОШЛА ОШИБКА СОЕДИНЕНИЯ С ИНТЕРНЕТОМ!\r\n");
}

QString contactUs() {
    // The trailing space separates this text from the address appended after it.
    return QStringLiteral("Если ошибка повторится еще раз, то свяжитесь с нами ");
}

QString unsafeConnection(const QString& host, const QString& webAddress) {
    return connectionHeader() +
           QStringLiteral(
               "Не удалось установить защищённое соединение с сервером %1: его сертификат не "
               "прошёл проверку. Данные не отправлены.\r\n"
               "Проверьте дату и время на компьютере и после попробуйте.\r\n")
               .arg(host) +
           contactUs() + webAddress;
}

}  // namespace service::messages
