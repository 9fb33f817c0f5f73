// labd: the reference lab service. See docs/labd.md for its switches.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "labd/httpserver.h"
#include "labd/labservice.h"

namespace {

// Prints the switches to stderr; main shows it for --help (exit 0) and for any switch it cannot
// take (exit 2).
void usage() {
    std::cerr << "usage: labd --port PORT --data DIR [--host ADDRESS]\n"
                 "            [--sessions-per-minute N]  new sessions per client address\n"
                 "                                       a minute (default 120; 0: no bound)\n"
                 "  test switches (all off by default):\n"

                 "  --server-auth USER:PASSWORD  answer 401 until these credentials come\n"
                 "  --auth-scheme Basic|Digest   how it asks for them (Basic)\n"
                 "  --per-address N              connections one client address may hold at\n"
                 "                               once (16); more are refused\n"
                 "  --tls-cert FILE --tls-key FILE  serve HTTPS with this certificate chain\n"
                 "                               and key (PEM files)\n"
                 "  --answer PATH=STATUS:BODY    answer PATH (path, or path and query) so\n"
                 "  --stall SECONDS              wait this long before every answer\n"
                 "  --drop-after BYTES           close the connection after this many bytes\n"
                 "  --fail-upload-every N        refuse every Nth upload with an error text\n"
                 "  --faults-on-uploads 1        stall and cut only uploads with a body\n"
                 "  --record DIR                 write every upload as received into DIR\n";
}

// The current UTC time to the second, e.g. "2024-01-31T09:05:00Z". That is 20 characters and a
// terminator, so 32 bytes leave room.
std::string timestamp() {
    char buffer[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    labd::ServiceOptions options;
    labd::ServerLimits limits;
    std::string host = "127.0.0.1";
    int port = -1;
    std::string certificateFile;
    std::string keyFile;
    // Every switch but --help takes the next argument as its value, and i steps past it, so
    // "--port 8080 --data d" reads as two pairs.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : "";
        if (arg == "--help") {
            usage();
            return 0;
        }
        // This runs before the switch is recognised, so any last argument without a value exits
        // with 2, whether or not the switch is known.
        if (!hasValue) {
            usage();
            return 2;
        }
        ++i;
        // atoi reads a non-number as 0. Only a port that stays negative, because it was never
        // given, is refused by the check after the loop.
        if (arg == "--port") {
            port = std::atoi(value.c_str());
        } else if (arg == "--data") {
            options.dataDir = value;
        } else if (arg == "--host") {
            host = value;
        } else if (arg == "--server-auth") {
            options.serverCredentials = value;
        } else if (arg == "--auth-scheme") {
            if (value != "Basic" && value != "Digest") {
                usage();
                return 2;
            }
            options.authScheme = value;
        } else if (arg == "--per-address") {
            limits.maxConnectionsPerAddress = std::atoi(value.c_str());
            // Zero, a negative number and a non-number all end the program here.
            if (limits.maxConnectionsPerAddress < 1) {
                usage();
                return 2;
            }
        } else if (arg == "--tls-cert") {
            certificateFile = value;
        } else if (arg == "--tls-key") {
            keyFile = value;
        } else if (arg == "--answer") {
            const std::optional<labd::FixedAnswer> answer = labd::parseFixedAnswer(value);
            if (!answer) {
                usage();
                return 2;
            }
            // The answers are kept in a map keyed by path, so a second --answer for the same path
            // replaces the first.
            options.fixedAnswers[answer->path] = {answer->status, answer->body};
        } else if (arg == "--stall") {
            options.stallSeconds = std::atoi(value.c_str());
        } else if (arg == "--drop-after") {
            options.dropAfterBytes = std::atoll(value.c_str());
        } else if (arg == "--fail-upload-every") {
            options.failEveryNthUpload = std::atoi(value.c_str());
        } else if (arg == "--faults-on-uploads") {
            // Any value other than exactly "1" leaves the switch off.
            options.faultsOnUploadsOnly = value == "1";
        } else if (arg == "--record") {
            options.recordDir = value;
        } else if (arg == "--sessions-per-minute") {
            options.sessionsPerMinute = std::atoi(value.c_str());
        } else {
            usage();
            return 2;
        }
    }
    // The port and data folder must be given, and the certificate and key must come together or
    // not at all. One without the other exits with 2.
    if (port < 0 || options.dataDir.empty() || certificateFile.empty() != keyFile.empty()) {
        usage();
        return 2;
    }

    // A write past a file-size limit fails with an error the upload reports, rather
    // than ending the service.
    ::signal(SIGXFSZ, SIG_IGN);
    // The signals are taken by sigwait below, not by a handler on some thread.
    sigset_t signals;
    // Threads inherit the signal mask of the thread that creates them. Blocking SIGTERM and SIGINT
    // before the service and server start their threads means neither signal is delivered to a
    // handler anywhere; both wait for sigwait.
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    labd::LabService service(options);
    std::string error;
    // A store or formats file that will not open ends the program with 1 before anything listens.
    if (!service.open(&error)) {
        std::cerr << "labd: " << error << "\n";
        return 1;
    }
    limits.spoolDir = options.dataDir;  // large uploads stream to the lab's own disk
    // The first callback answers each request through the service. The second logs one line per
    // answered request. The method and target are passed through escapedForLog before printing, as
    // they come from the client.
    labd::HttpServer server([&](const labd::Request& r) { return service.handle(r); },
                            [](const labd::Request& r, const labd::Response& response) {
                                std::fprintf(stderr, "%s %s %s %s -> %d, %zu bytes\n",
                                             timestamp().c_str(), r.peer.c_str(),
                                             labd::escapedForLog(r.method).c_str(),
                                             labd::escapedForLog(r.target).c_str(), response.status,
                                             response.body.size());
                            },
                            limits);
    // HTTPS is set up only when a certificate was given; the check above ensures a key is there
    // too.
    if (!certificateFile.empty() && !server.useTls(certificateFile, keyFile)) {
        std::cerr << "labd: " << server.errorString() << "\n";
        return 1;
    }
    // The credentials are installed before start, so the first request is already checked against
    // them.
    server.useAuth(service.auth());
    if (!server.start(host, port)) {
        std::cerr << "labd: cannot listen on " << host << ":" << port << ": "
                  << server.errorString() << "\n";
        return 1;
    }
    // server.port() is printed rather than port, so the log shows the port actually bound.
    std::fprintf(stderr, "%s labd listening on %s://%s:%d/, data in %s\n", timestamp().c_str(),
                 certificateFile.empty() ? "http" : "https", host.c_str(), server.port(),
                 options.dataDir.c_str());
    int received = 0;
    // Blocks until SIGTERM or SIGINT arrives. The service is stopped first so that whatever waits
    // inside it ends before the server shuts its connections.
    sigwait(&signals, &received);
    service.stop();
    server.stop();
    std::fprintf(stderr, "%s labd stopped\n", timestamp().c_str());
    return 0;
}
