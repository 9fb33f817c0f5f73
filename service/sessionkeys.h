#pragma once

#include <QString>

#include "platform/settingsstore.h"

namespace service {

// Where the sessions live in the settings store: one subkey per session, named by its
// stamp, holding the key as the string value "Session".
inline const QString SessionsKey = platform::ProgramKey + QStringLiteral("\\Sessions");

// One session's key path, as the store and the messages name it.
inline QString sessionKey(const QString& stamp) {
    return SessionsKey + u'\\' + stamp;
}

}  // namespace service
