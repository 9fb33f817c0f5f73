#pragma once

#include <QString>

#include "platform/settingsstore.h"

namespace formats {

// Where the catalogue lives in the settings store: one subkey per format, named by
// the format, holding its seven fields as strings exactly as the lab sent them.
inline const QString FormatsKey = platform::ProgramKey + QStringLiteral("\\Formats");

// One format's key path, as the store and the messages name it.
inline QString formatKey(const QString& name) {
    return FormatsKey + u'\\' + name;
}

}  // namespace formats
