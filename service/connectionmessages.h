#pragma once

#include <QString>

// The messages about the connection to the lab that more than one step shows.
namespace service::messages {

// The first line of every message about the connection.
QString connectionHeader();
// "If it happens again, contact us at" before the lab's web address.
QString contactUs();

// The connection to the lab's host could not be made safe: its certificate did not
// verify, or no TLS both sides accept could be agreed. Nothing was sent.
QString unsafeConnection(const QString& host, const QString& webAddress);

}  // namespace service::messages
