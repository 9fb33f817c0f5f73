/*
 * Builds the error texts that the session functions show. Each text starts with one of two
 * headers. Texts that name a stored session then add that session's key path from sessionKey, a CR
 * LF, the contactUs() text and the given web address. S1 and T1 take no address, and T3 gives
 * exactly the text of S2.
 */
#include "service/sessionmessages.h"

#include "service/connectionmessages.h"
#include "service/sessionkeys.h"

namespace service::messages {

namespace {

const QString kSessionsHeader = QStringLiteral("ПРОИЗОШЛА ОШИБКА ПОЛУЧЕНИЯ ДАННЫХ О СЕССИЯХ!\r\n");
const QString kSessionHeader = QStringLiteral("ПРОИЗОШЛА ОШИБКА ПОЛУЧЕНИЯ ДАННЫХ О СЕССИИ!\r\n");

// The web address follows contactUs()'s text directly, with no separator added here.
QString contactTail(const QString& webAddress) {
    return QStringLiteral("\r\n") + contactUs() + webAddress;
}

}  // namespace

QString S1() {
    return QStringLiteral(
        "ПРОИЗОШЛА ОШИБКА ПОЛУЧЕНИЯ ДАННЫХ ИЗ ИНЕТРНЕТА!\r\nОшибка получения сессии.\r\n"
        "Проверьте Ваше соединение с интернетом и попробуйте еще раз.");
}

QString S2(const QString& stamp, const QString& webAddress) {
    return kSessionHeader +
           QStringLiteral("Ошибка чтения параметра Session из реестра по адресу \r\n") +
           sessionKey(stamp) + contactTail(webAddress);
}

QString T1() {
    return kSessionsHeader + QStringLiteral("Ошибка чтения данных из реестра");
}

QString T2(const QString& stamp, const QString& webAddress) {
    return kSessionsHeader + QStringLiteral("Ошибка чтения параметров из реестра по адресу \r\n") +
           sessionKey(stamp) + contactTail(webAddress);
}

QString T3(const QString& stamp, const QString& webAddress) {
    return S2(stamp, webAddress);
}

QString T4(const QString& stamp, const QString& webAddress) {
    return kSessionHeader +
           QStringLiteral("Ошибка удаления параметра Session из реестра по адресу \r\n") +
           sessionKey(stamp) + contactTail(webAddress);
}

// Names the whole SessionsKey path rather than one stamp's path, since it reports a failure to
// delete every session at once.
QString T5(const QString& webAddress) {
    return kSessionHeader +
           QStringLiteral("Ошибка удаления параметра Session из реестра по адресу \r\n") +
           SessionsKey + contactTail(webAddress);
}

}  // namespace service::messages
