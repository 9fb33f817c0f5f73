/*
 * Builds the text of the lab's multipart upload body around one picture: uploadHead gives the
 * bytes before the JPEG data and uploadTail the form fields after it, so a sender writes head,
 * picture, tail in that order. Both are joined and escaped as QString and only then converted to
 * Windows-1251.
 */
#include "upload/uploadbody.h"

#include "order/choices.h"
#include "platform/windows1251.h"

namespace upload {

namespace {

// Each part opens with "--" plus kBoundary; kClose adds the trailing "--" of a closing delimiter.
const QString kDelimiter = QStringLiteral("--") + QLatin1String(kBoundary);
const QString kClose = kDelimiter + QStringLiteral("--");
const QString kLine = QStringLiteral("\r\n");

QString partHead(const char* name) {
    return kDelimiter + kLine + QStringLiteral("Content-Disposition: form-data; name=\"") +
           QLatin1String(name) + u'"' + kLine + kLine;
}

}  // namespace

// Only the first paper choice maps to "matov"; any other text, including an empty or unknown one,
// becomes "glyanc".
QString paperValue(const QString& paper) {
    return paper == order::paperChoices().constFirst() ? QStringLiteral("matov")
                                                       : QStringLiteral("glyanc");
}

QString paramValue(const QString& param) {
    if (param == order::paramPrepared()) {
        return QStringLiteral("AsIs");
    }
    if (param == order::paramBorderless()) {
        return QStringLiteral("WithoutBorder");
    }
    return QStringLiteral("WithBorder");
}

QString escapedFilename(const QString& file) {
    QString escaped = file;
    escaped.replace(u'"', QStringLiteral("%22"))
        .replace(u'\r', QStringLiteral("%0D"))
        .replace(u'\n', QStringLiteral("%0A"));
    // The boundary's own text in a name would end the part there: its first letter is
    // escaped too. Every other name keeps its bytes.
    const QString boundary = QString::fromLatin1(kBoundary).mid(2);
    // mid(2) drops the boundary's leading "--", so each match in the name becomes
    // "%52IRIDO-REZ-AVAZ".
    return escaped.replace(boundary, QStringLiteral("%") +
                                         QString::number(boundary.at(0).unicode(), 16).toUpper() +
                                         boundary.mid(1));
}

QString sentName(const QString& path, bool jpeg) {
    if (jpeg) {
        return path;
    }
    // With no '/' the name starts at 0. "/photos/a.heic" gives name 8 and dot 9, so
    // "/photos/a.jpg"; "/photos/.hidden" gives 8 and 8, so "/photos/.hidden.jpg".
    const qsizetype name = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot that begins the name (".hidden") starts no extension.
    const qsizetype end = dot > name ? dot : path.size();
    return path.first(end) + QStringLiteral(".jpg");
}

QByteArray uploadHead(const QString& file) {
    return platform::toWindows1251(
        kDelimiter + kLine + QStringLiteral("Content-Disposition: form-data; name=\"file\"; ") +
        QStringLiteral("filename=\"") + escapedFilename(file) + u'"' + kLine +
        QStringLiteral("Content-Type: image/jpeg") + kLine + kLine);
}

QByteArray uploadTail(const UploadFields& f) {
    // A closing delimiter line and an empty line come before Count; each later field, and the
    // body's end, also follow a closing delimiter line, in the fixed order of parts.
    QString tail = kClose + kLine + kLine + partHead("Count") + f.count;
    const std::pair<const char*, const QString*> parts[] = {
        {"Format", &f.format}, {"Paper", &f.paper},           {"key", &f.key},
        {"dpi", &f.dpi},       {"FileNumber", &f.fileNumber}, {"Param", &f.param}};
    for (const auto& [name, value] : parts) {
        tail += kLine + kClose + kLine + partHead(name) + *value;
    }
    tail += kLine + kClose;
    return platform::toWindows1251(tail);
}

}  // namespace upload
