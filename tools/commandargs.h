#pragma once

#include <QString>
#include <QStringList>

namespace tool {

// Reads the arguments of a command that takes one switch and --host HOST, in any
// order: set tells whether the switch was given, host is left as it is unless named.
// False on any other argument.
inline bool readSwitchAndHost(const QStringList& args, const QString& name, bool& set,
                              QString& host) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            set = true;
        } else if (args[i] == QLatin1String("--host") && i + 1 < args.size()) {
            host = args[++i];
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace tool
