/*
 * Builds the lab's web addresses from its host setting: labSite turns the host into a site with a
 * scheme, and the other functions add a fixed page or a photoprint step to that site. labHostShown
 * gives the site without its scheme.
 */
#include "service/labaddress.h"

namespace service {

QString labSite(const QString& host) {
    // The lab's address may carry its scheme; without one it is plain HTTP.
    if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
        host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        QString site = host;
        while (site.endsWith(u'/')) {
            site.chop(1);
        }
        return site;
    }
    return QStringLiteral("http://") + host;
}

QString labStep(const QString& host, const QString& step) {
    return labSite(host) + QStringLiteral("/index.php?option=com_photoprint&step=") + step;
}

QString labFormatsAddress(const QString& host) {
    return labStep(host, QStringLiteral("format"));
}

QString labSessionAddress(const QString& host) {
    return labStep(host, QStringLiteral("session"));
}

QString labUploadAddress(const QString& host) {
    return labStep(host, QStringLiteral("uploadprogs"));
}

QString labBannerAddress(const QString& host) {
    return labSite(host) + QStringLiteral("/banner.gif");
}

QString labHostShown(const QString& host) {
    QString shown = labSite(host);
    shown.remove(0, shown.indexOf(QLatin1String("://")) + 3);
    return shown;
}

}  // namespace service
