#pragma once

#include <QString>

// Every address of the lab's service that the program requests, shows or opens, built
// from the lab's address (the build's KORVELLA_SERVICE_HOST: "https://host[:port]" for
// a lab over TLS, "host[:port]" or "http://host[:port]" for plain HTTP) here and
// nowhere else.
namespace service {

// The lab's site: "http://host" or "https://host", no slash at the end.
QString labSite(const QString& host);
// A step of the lab's service: ".../index.php?option=com_photoprint&step=STEP".
QString labStep(const QString& host, const QString& step);
// The format list, a new session key, the upload, and the banner.
QString labFormatsAddress(const QString& host);
QString labSessionAddress(const QString& host);
QString labUploadAddress(const QString& host);
QString labBannerAddress(const QString& host);
// The lab's host as the user is shown it: "host" or "host:port", without the scheme.
QString labHostShown(const QString& host);

}  // namespace service
