#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTextStream>

// Runs one of korvella-tool's commands as main() does, with both of its streams caught.
struct CommandRun {
    int status = 0;
    QString out;
    QString err;
};

template <typename Command>
CommandRun runCommand(Command command, const QStringList& args) {
    CommandRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.status = command(args, out, err);
    out.flush();
    err.flush();
    return run;
}

// The environment of korvella-tool started as a process of its own by a test. Its leak
// check is the in-process tests' (the same commands): a child once reported an
// allocation of OpenSSL's own at its exit, under load, which no such test is about.
inline QProcessEnvironment toolProcessEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(
        QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    return environment;
}
