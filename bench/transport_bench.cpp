// The lab over TLS against plain HTTP: the format list, a new session and 30 uploads
// of a 1 MB print through the program's HTTP client and the upload's requests, to a
// labd on loopback serving each (TLS with a certificate of an authority made here with
// openssl, trusted through SSL_CERT_FILE). Prints the median time of each, their ratio
// and the connections labd counted.
//   build-bench/bench/transport_bench LABD [RUNS [ROWS]]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <vector>

#include "platform/testing/jpegbytes.h"
#include "platform/testing/scripteddialogs.h"
#include "service/httpclient.h"
#include "service/labaddress.h"
#include "upload/sendfiles.h"
#include "upload/testing/sendfixtures.h"

namespace {

int rows = 30;

bool openssl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

// A labd on a free port, its log in a file (a pipe nobody reads would stop it once
// full); its address ("127.0.0.1:PORT"), empty when it did not start.
QString startLabd(QProcess& labd, const QString& program, const QString& data,
                  const QStringList& extra) {
    const QString log = data + QStringLiteral("/labd.log");
    labd.setStandardErrorFile(log);
    labd.start(program,
               QStringList{"--port", "0", "--data", data, "--sessions-per-minute", "0"} + extra);
    const QRegularExpression listening(QStringLiteral("listening on https?://([0-9.]+:[0-9]+)/"));
    for (int waited = 0; waited < 100 && labd.state() != QProcess::NotRunning; ++waited) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch match =
                listening.match(QString::fromUtf8(file.readAll()));
            if (match.hasMatch()) {
                return match.captured(1);
            }
        }
        QThread::msleep(100);
    }
    return {};
}

// One run: formats, session, the rows; milliseconds, or -1 when a step failed.
qint64 oneRun(const QString& lab, const QByteArray& picture) {
    testing_support::ScriptedDialogs dialogs;
    service::CredentialStore credentials;
    service::HttpClient http(dialogs, credentials);
    QElapsedTimer timer;
    timer.start();
    if (const auto formats = http.HttpGet(service::labFormatsAddress(lab));
        !formats || formats->isEmpty()) {
        return -1;
    }
    const QString key = http.HttpGet(service::labSessionAddress(lab)).value().trimmed();
    if (key.size() != 32) {
        return -1;
    }
    upload::testing::NoHost host;
    upload::SendRun run(host, {http, dialogs, {}, lab, QStringLiteral("http://lab.test/")});
    const upload::SendRow row = upload::testing::sampleRow(QStringLiteral("/bench/photo.jpg"));
    for (int i = 1; i <= rows; ++i) {
        if (run.UploadFile(picture, row, key, QString::number(i)) != upload::UploadOutcome::Sent) {
            return -1;
        }
    }
    return timer.elapsed();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        out << "usage: transport_bench LABD [RUNS [ROWS]]\n";
        return 2;
    }
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;
    rows = args.size() > 3 ? std::max(1, args[3].toInt()) : rows;
    QTemporaryDir dir;
    const QString ca = dir.filePath("ca.pem");
    const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    {
        QFile names(dir.filePath("lab.ext"));
        if (!names.open(QIODevice::WriteOnly)) {
            return 1;
        }
        names.write("subjectAltName=IP:127.0.0.1\n");
    }
    if (!openssl(QStringList{"req", "-x509"} + ec +
                 QStringList{"-keyout", dir.filePath("ca.key"), "-out", ca, "-days", "2", "-subj",
                             "/CN=Bench Authority"}) ||
        !openssl(QStringList{"req"} + ec +
                 QStringList{"-keyout", dir.filePath("lab.key"), "-out", dir.filePath("lab.csr"),
                             "-subj", "/CN=127.0.0.1"}) ||
        !openssl({"x509", "-req", "-in", dir.filePath("lab.csr"), "-CA", ca, "-CAkey",
                  dir.filePath("ca.key"), "-set_serial", "2", "-days", "2", "-extfile",
                  dir.filePath("lab.ext"), "-out", dir.filePath("lab.pem")})) {
        out << "openssl could not make the certificates\n";
        return 1;
    }
    qputenv("SSL_CERT_FILE", ca.toUtf8());
    qunsetenv("http_proxy");
    qunsetenv("https_proxy");
    qunsetenv("all_proxy");

    QDir().mkpath(dir.filePath("plain"));
    QDir().mkpath(dir.filePath("tls"));
    QProcess plainLabd;
    QProcess tlsLabd;
    const QString plain = startLabd(plainLabd, args[1], dir.filePath("plain"), {});
    const QString tls =
        startLabd(tlsLabd, args[1], dir.filePath("tls"),
                  {"--tls-cert", dir.filePath("lab.pem"), "--tls-key", dir.filePath("lab.key")});
    if (plain.isEmpty() || tls.isEmpty()) {
        out << "labd did not start\n";
        return 1;
    }
    // A real print's size: a small JPEG filled up to 1 MB with a comment.
    const QByteArray small = testing_support::encodedJpeg(64, 48);
    const int padding = 1024 * 1024 - static_cast<int>(small.size());
    QByteArray comment("\xFF\xFE", 2);
    comment.append(static_cast<char>(0xFF));
    comment.append(static_cast<char>(0xFF));
    comment.append(QByteArray(65533, 'c'));
    QByteArray picture = small.left(2);
    while (picture.size() + comment.size() < padding) {
        picture += comment;
    }
    picture += small.mid(2);

    std::vector<qint64> overPlain;
    std::vector<qint64> overTls;
    for (int i = 0; i < runs; ++i) {
        overPlain.push_back(oneRun(plain, picture));
        overTls.push_back(oneRun(QStringLiteral("https://") + tls, picture));
    }
    std::sort(overPlain.begin(), overPlain.end());
    std::sort(overTls.begin(), overTls.end());
    const qint64 p = overPlain[overPlain.size() / 2];
    const qint64 t = overTls[overTls.size() / 2];
    if (overPlain.front() < 0 || overTls.front() < 0) {
        out << "a run failed\n";
        return 1;
    }
    out << "formats + session + " << rows << " uploads of " << picture.size() / 1024
        << " KB, median of " << runs << ": HTTP " << p << " ms, TLS " << t << " ms, TLS ÷ HTTP "
        << QString::number(static_cast<double>(t) / static_cast<double>(p), 'f', 2) << "\n";
    plainLabd.terminate();
    tlsLabd.terminate();
    plainLabd.waitForFinished();
    tlsLabd.waitForFinished();
    return 0;
}
