/*
 * Serves the photo lab's pages and its upload protocol on top of HttpServer, and keeps sessions,
 * uploads and orders in a Store under dataDir. open() must run before handle(): it creates the
 * folders, loads the format catalogue that formats() sends and total() prices from, and opens the
 * store. Each request goes through handle(), which may record an upload and attach test faults,
 * and then through route(), which counts lab steps, tries the fixed answers and dispatches on path
 * and step. Uploads are checked in order (multipart form, JPEG header, session, open order, count,
 * hooks), then written to a randomly named file, and only then recorded, so a failed record leaves
 * no file.
 */
#include "labd/labservice.h"

#include <iconv.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

// libjpeg needs <cstdio> before it.
#include <jpeglib.h>

#include "labd/banner.h"
#include "labd/default_formats.h"
#include "labd/multipart.h"

namespace labd {

namespace fs = std::filesystem;

namespace {

// Sent before the catalogue text in formats(); these are the UTF-8 byte order mark's three bytes.
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// tolower() is given an unsigned char, because a negative char value would be outside its allowed
// range.
std::string lowerAscii(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Only the four characters that end text or a double-quoted attribute are escaped; everything
// else, including non-ASCII UTF-8 bytes, is copied as it is.
std::string html(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Letters, digits, '-', '_' and '.' stay; every other byte, each byte of a multibyte character
// included, becomes %XX in upper case: "a b" gives "a%20b".
std::string percentEncode(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.') {
            out += c;
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            out += code;
        }
    }
    return out;
}

// A bare answer with no Content-Type; the upload protocol reads its body as plain text.
Response text(int status, const std::string& body) {
    Response r;
    r.status = status;
    r.body = body;
    return r;
}

// The title is escaped here, but the body is inserted as HTML, so callers must escape whatever
// they put into it.
Response page(const std::string& title, const std::string& body) {
    Response r;
    r.headers["Content-Type"] = "text/html; charset=utf-8";
    r.body = "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\"><title>" +
             html(title) +
             "</title><style>"
             "body{font-family:sans-serif;margin:2em;color:#222;background:#f6f7f9}"
             "h1{color:#2d6b2d}table{border-collapse:collapse;background:#fff}"
             "th,td{border:1px solid #ccc;padding:6px 10px;text-align:left}"
             "td:last-child{white-space:nowrap}"
             "th{background:#399639;color:#fff}img{max-width:160px;max-height:120px}"
             ".total{font-size:1.3em;margin:1em 0}.placed{color:#2d6b2d;font-weight:bold}"
             "button{font-size:1.1em;padding:8px 20px;background:#6382ce;color:#fff;border:0}"
             "</style></head><body>\n" +
             body + "\n</body></html>\n";
    return r;
}

// Random characters from the system's random source: 32 of 62 letters and digits hold
// 190 bits, which no one guesses.
std::string randomKey(size_t length = 32) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned kLetters = sizeof kAlphabet - 1;
    std::string key;
    // getrandom may return fewer bytes than asked for, and rejected bytes add nothing, so the loop
    // runs until the key is full.
    while (key.size() < length) {
        unsigned char bytes[64];
        const ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
        // Zero bytes, or any error other than an interrupted call, throws instead of looping
        // forever.
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            throw std::runtime_error("no random bytes from the system");
        }
        for (ssize_t i = 0; i < got && key.size() < length; ++i) {
            // Bytes past the last whole multiple of 62 are dropped, so every letter is
            // equally likely.
            if (bytes[i] < 256 / kLetters * kLetters) {
                key += kAlphabet[bytes[i] % kLetters];
            }
        }
    }
    return key;
}

// A price text ("12.50", "12", "12.5") in whole kopecks; nothing when it does not read.
std::optional<int64_t> kopecks(const std::string& text) {
    // Only the first dot splits the text: in "1.2.3" the fraction is "2.3", which is three
    // characters long and is refused.
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    const auto digits = [](const std::string& t) {
        return std::all_of(t.begin(), t.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    };
    // At most 12 whole digits keeps stoll and the multiplication by 100 well inside 64 bits; an
    // empty whole part (".5") is refused, while an empty fraction ("12.") passes.
    if (whole.empty() || whole.size() > 12 || fraction.size() > 2 || !digits(whole) ||
        !digits(fraction)) {
        return std::nullopt;
    }
    // The fraction is padded on the right, so "12.5" gives 1200 + 50 = 1250 and "12" gives 1200.
    fraction.resize(2, '0');
    return std::stoll(whole) * 100 + std::stoll(fraction);
}

// A count as the upload sends it: a whole number from 1 to 2^31 - 1.
std::optional<int> positiveCount(const std::string& text) {
    // from_chars accepts no leading '+' or space; a number too large for int sets an error and is
    // refused, and "0" or "-3" parse but fail the check against 1.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

// The jump buffer follows the libjpeg error manager in one struct, so the manager pointer libjpeg
// passes back can be cast to the whole struct.
struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf back;
};

// libjpeg's default error_exit ends the process; jumping back to the setjmp in jpegHeaderReads
// turns any error into a false result.
[[noreturn]] void jumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1);
}

// Swallows libjpeg's warnings and traces so that bad client data writes nothing to stderr.
void quiet(j_common_ptr, int) {}

// Whether the bytes are a JPEG picture whose header libjpeg reads (its frame and the
// first scan's header).
bool jpegHeaderReads(std::string_view bytes) {
    // Zero-initialised, so that jpeg_destroy_decompress is called on a valid object whether or not
    // setjmp returned through an error.
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jumpBack;
    errors.pub.emit_message = quiet;
    jpeg_create_decompress(&info);
    // volatile, so the value written before a longjmp is not lost to a register when control
    // returns through setjmp.
    volatile bool read = false;
    if (setjmp(errors.back) == 0) {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
        read = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.image_width > 0 &&
               info.image_height > 0;
    }
    // Reached on both paths, the normal one and the one through longjmp, so the decompressor's
    // memory is released each time.
    jpeg_destroy_decompress(&info);
    return read;
}

// Maps the two known wire values to their display names; any other value is shown as it came.
std::string paperName(const std::string& wire) {
    if (wire == "matov")
        return "Матовая";
    if (wire == "glyanc")
        return "Глянцевая";
    return wire;
}

// The same mapping for the print mode; unknown values pass through unchanged.
std::string paramName(const std::string& wire) {
    if (wire == "WithBorder")
        return "С полями";
    if (wire == "WithoutBorder")
        return "Без полей";
    if (wire == "AsIs")
        return "Подготовленный";
    return wire;
}

// Pads the kopecks to two digits: 1205 gives "12.05" and 1250 gives "12.50".
std::string money(int64_t kopecks) {
    return std::to_string(kopecks / 100) + "." + (kopecks % 100 < 10 ? "0" : "") +
           std::to_string(kopecks % 100);
}

// A price as the page shows it, or what it says for one past 64 bits of kopecks.
std::string money(const std::optional<int64_t>& kopecks) {
    return kopecks ? money(*kopecks) + " руб." : std::string("сумма слишком велика");
}

// Reads the whole file as raw bytes; false only when it cannot be opened.
bool readFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

}  // namespace

// Takes three bytes at a time into 24 bits and emits four 6-bit characters; the remainder of one
// or two bytes is padded with "==" or "=": "M" gives "TQ==", and an empty input gives an empty
// string.
std::string base64Encode(const std::string& bytes) {
    static constexpr char kTable[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (static_cast<uint8_t>(bytes[i]) << 16) |
                           (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += {kTable[n >> 18], kTable[(n >> 12) & 63], kTable[(n >> 6) & 63], kTable[n & 63]};
    }
    // After the loop, i is at most size and size - i is 0, 1 or 2, so exactly one branch, or none,
    // applies.
    if (i + 1 == bytes.size()) {
        const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        out += {kTable[n >> 18], kTable[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const uint32_t n =
            (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
        out += {kTable[n >> 18], kTable[(n >> 12) & 63], kTable[(n >> 6) & 63], '='};
    }
    return out;
}

// Windows-1251 maps each byte to one character, so converting byte by byte is exact; if the
// converter cannot be opened the bytes are returned unconverted.
std::string windows1251ToUtf8(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return bytes;
    }
    std::string out;
    // A byte that fails to convert becomes a fixed three-byte marker, and the rest of the text
    // still goes through; eight bytes of output are more than one character needs.
    for (const char c : bytes) {
        char in = c;
        char buffer[8];
        char* inPtr = &in;
        char* outPtr = buffer;
        size_t inLeft = 1;
        size_t outLeft = sizeof buffer;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(buffer, sizeof buffer - outLeft);
        }
    }
    iconv_close(cd);
    return out;
}

// One format per line of seven ':'-separated fields; CR LF endings are accepted, blank lines and
// lines starting with '#' are skipped, and any line with another field count is dropped silently.
std::vector<PrintFormat> parseFormats(const std::string& text) {
    std::vector<PrintFormat> formats;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        // getline yields no empty last field, so a line that ends in ':' counts one field fewer
        // and is dropped.
        while (std::getline(parts, field, ':')) {
            fields.push_back(field);
        }
        if (fields.size() == 7) {
            formats.push_back(
                {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]});
        }
    }
    return formats;
}

// Built once on first use; initialising a function-local static is thread-safe.
const std::string& defaultFormatsText() {
    static const std::string text = kDefaultFormats;
    return text;
}

// Splits "path=NNN:body" at the first '=' followed by exactly three digits and a ':'. In
// "/p?a=b=404:gone" the '=' before "b" is skipped, giving path "/p?a=b", status 404 and body
// "gone".
std::optional<FixedAnswer> parseFixedAnswer(const std::string& text) {
    for (size_t eq = text.find('='); eq != std::string::npos; eq = text.find('=', eq + 1)) {
        size_t end = eq + 1;
        while (end < text.size() && end - eq <= 3 &&
               std::isdigit(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        // end - eq is 4 only when three digits were read; four digits stop the loop on a digit
        // rather than on ':', so that '=' is rejected.
        if (end - eq == 4 && end < text.size() && text[end] == ':') {
            return FixedAnswer{text.substr(0, eq), std::stoi(text.substr(eq + 1, 3)),
                               text.substr(end + 1)};
        }
    }
    return std::nullopt;
}

LabService::LabService(ServiceOptions options) : options_(std::move(options)) {}

// Returns false with a message when the folders cannot be created or the store cannot be opened;
// if the permission changes below fail, nothing is reported.
bool LabService::open(std::string* error) {
    std::error_code ec;
    fs::create_directories(fs::path(options_.dataDir) / "photos", ec);
    if (ec) {
        *error = "cannot create " + options_.dataDir + ": " + ec.message();
        return false;
    }
    const fs::path formatsFile = fs::path(options_.dataDir) / "formats.txt";
    std::string catalogue;
    // A missing catalogue is replaced with the built-in one and written out, so the lab can edit
    // the file for the next start.
    if (!readFile(formatsFile, catalogue)) {
        catalogue = defaultFormatsText();
        std::ofstream(formatsFile, std::ios::binary) << catalogue;
    }
    formats_ = parseFormats(catalogue);
    bannerGif();  // drawn once, before anyone waits for it
    const fs::path database = fs::path(options_.dataDir) / "labd.sqlite";
    // Opened only after the folders exist, because the database file lives in dataDir.
    if (!store_.open(database.string(), error)) {
        return false;
    }
    // Customers' photos and orders are for the lab alone.
    for (const fs::path& folder :
         {fs::path(options_.dataDir), fs::path(options_.dataDir) / "photos"}) {
        fs::permissions(folder, fs::perms::owner_all, ec);
    }
    // The store's companion files are tightened too, but only those that already exist.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path file = database.string() + suffix;
        if (fs::exists(file, ec)) {
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
        }
    }
    fs::permissions(formatsFile, fs::perms::owner_read | fs::perms::owner_write, ec);
    return true;
}

// A request counts as an upload only if it is a POST with a body whose target names the
// uploadprogs step; only such requests are recorded, and by default only they receive the
// configured faults.
Response LabService::handle(const Request& request) {
    const bool upload = request.method == "POST" && !request.body.empty() &&
                        request.originTarget().find("step=uploadprogs") != std::string::npos;
    // The counter numbers the files upload-1.http, upload-2.http and so on, each holding the head
    // exactly as received followed by the body, so it can be replayed.
    if (upload && !options_.recordDir.empty()) {
        const int n = ++recorded_;
        std::ofstream(fs::path(options_.recordDir) / ("upload-" + std::to_string(n) + ".http"),
                      std::ios::binary)
            << request.head << request.body;
    }
    Response response = route(request);
    // Faults are applied after routing, so the handler's answer is built first and then stalled or
    // cut off on the way out.
    if (upload || !options_.faultsOnUploadsOnly) {
        response.stallSeconds = options_.stallSeconds;
        response.dropAfterBytes = options_.dropAfterBytes;
    }
    return response;
}

// Lab steps live under /index.php with option=com_photoprint; any other option leaves step empty,
// and the request falls through to the not-found page.
Response LabService::route(const Request& request) {
    const std::string path = request.path();
    const auto query = request.query();
    const auto value = [&](const char* name) {
        const auto it = query.find(name);
        return it == query.end() ? std::string() : it->second;
    };
    const bool lab = path == "/index.php" && value("option") == "com_photoprint";
    const std::string step = lab ? value("step") : std::string();
    if (lab || path == "/banner.gif") {
        // Counted also when a fixed answer stands in for the step's own.
        std::lock_guard<std::mutex> lock(countsMutex_);
        ++requestsByStep_[lab ? step : "banner.gif"];
    }
    // A fixed answer matches either the full path with its query or the path alone, and the first
    // match in the options wins over every route below.
    for (const auto& [answerPath, answer] : options_.fixedAnswers) {
        if (answerPath == request.originTarget() || answerPath == path) {
            return text(answer.first, answer.second);
        }
    }
    if (path == "/") {
        return frontPage();
    }
    if (path == "/banner.gif") {
        Response r;
        r.headers["Content-Type"] = "image/gif";
        r.body = bannerGif();
        return r;
    }
    if (path == "/photo") {
        return photo(value("key"), value("file"));
    }
    // Each step is served only for its method; a wrong method gets the not-found page and not 405.
    // showprog is served for any method.
    if (lab) {
        if (step == "format" && request.method == "GET")
            return formats();
        if (step == "session" && request.method == "GET")
            return newSession(request.peer);
        if (step == "uploadprogs" && request.method == "POST")
            return upload(request);
        if (step == "showprog")
            return sessionPage(value("key"));
        if (step == "placeorder" && request.method == "POST")
            return placeOrder(value("key"));
    }
    return page("Страница не найдена", "<h1>Страница не найдена</h1>");
}

// Zero for a step never requested; the lock matches the increment in route().
int LabService::requests(const std::string& step) {
    std::lock_guard<std::mutex> lock(countsMutex_);
    const auto it = requestsByStep_.find(step);
    return it == requestsByStep_.end() ? 0 : it->second;
}

// Formats are joined with ';' and their fields with ':', so a field containing either of these
// characters would break the list for the client.
Response LabService::formats() {
    std::string body = kUtf8Bom;
    for (size_t i = 0; i < formats_.size(); ++i) {
        const PrintFormat& f = formats_[i];
        body += (i ? ";" : "") + f.name + ":" + f.cost + ":" + f.widthMm + ":" + f.heightMm + ":" +
                f.widthPx + ":" + f.heightPx + ":" + f.dpiMin;
    }
    return text(200, body);
}

// Keeps a one-minute window of session starts per peer; a refused request records no time, so a
// refused client is let in again a minute after its oldest accepted start.
bool LabService::sessionAllowed(const std::string& peer) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    // Addresses quiet for a minute are dropped, so the map holds only the last minute's.
    for (auto it = newSessionsByPeer_.begin(); it != newSessionsByPeer_.end();) {
        auto& times = it->second;
        while (!times.empty() && now - times.front() >= std::chrono::minutes(1)) {
            times.pop_front();
        }
        it = times.empty() ? newSessionsByPeer_.erase(it) : std::next(it);
    }
    auto& times = newSessionsByPeer_[peer];
    // A limit of zero or less means no limit.
    if (options_.sessionsPerMinute > 0 &&
        times.size() >= static_cast<size_t>(options_.sessionsPerMinute)) {
        return false;
    }
    times.push_back(now);
    // Sessions nobody uploaded to are forgotten, looked for at most once a minute.
    const auto every = std::chrono::seconds(std::min<int64_t>(60, options_.emptySessionSeconds));
    if (now - lastExpiry_ >= every) {
        lastExpiry_ = now;
        store_.forgetEmptySessions(options_.emptySessionSeconds);
    }
    return true;
}

// The 429 carries Retry-After: 60, matching the one-minute window in sessionAllowed.
Response LabService::newSession(const std::string& peer) {
    if (!sessionAllowed(peer)) {
        Response r = text(429, "Error: too many new sessions; try again in a minute");
        r.headers["Retry-After"] = "60";
        return r;
    }
    // A new key meets an old one only by a fault of the store (a full disk, say): a
    // few tries, then an answer, never a loop.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::string key = randomKey();
        if (store_.addSession(key)) {
            return text(200, key);
        }
    }
    return text(500, "Error: no session could be recorded");
}

// Every refusal is a 200 whose body starts with "Error:", which the upload client reads as text;
// only "Ok" means the photo was stored.
Response LabService::upload(const Request& request) {
    const auto contentType = request.headers.find("Content-Type");
    const std::string boundary = contentType == request.headers.end()
                                     ? std::string()
                                     : multipartBoundary(contentType->second);
    const auto parts = parseMultipart(request.body, boundary);
    if (!parts) {
        return text(200, "Error: the upload is not a multipart form");
    }
    // emplace keeps the first part under each name, so a repeated field cannot override an earlier
    // one.
    std::map<std::string, const FormPart*> byName;
    for (const FormPart& part : *parts) {
        byName.emplace(part.name, &part);
    }
    const auto field = [&](const char* name) {
        const auto it = byName.find(name);
        return it == byName.end() ? std::string()
                                  : windows1251ToUtf8(std::string(it->second->data));
    };
    const auto file = byName.find("file");
    // Only the header is parsed, not the full image, so a JPEG cut short after its first scan
    // header still passes.
    if (file == byName.end() || !jpegHeaderReads(file->second->data)) {
        return text(200, "Error: the upload holds no JPEG picture");
    }
    const std::string key = field("key");
    if (!store_.hasSession(key)) {
        return text(200, "Error: unknown session key");
    }
    if (store_.orderPlaced(key)) {
        return text(200, "Error: the order of this session has been placed");
    }
    // Hooks and the every-Nth refusal run only after all the validity checks, so invalid uploads
    // neither reach the hook nor advance the counter.
    const std::optional<int> count = positiveCount(field("Count"));
    if (!count) {
        return text(200, "Error: the count is not a positive whole number");
    }
    if (options_.beforeUpload) {
        if (std::optional<std::string> refusal = options_.beforeUpload(field("FileNumber"))) {
            return text(200, *refusal);
        }
    }
    // With failEveryNthUpload 3, the third, sixth and ninth valid uploads are refused; the counter
    // is incremented and read in a single expression.
    const int64_t seen = ++uploadsSeen_;
    if (options_.failEveryNthUpload > 0 && seen % options_.failEveryNthUpload == 0) {
        return text(200, "Error: this upload was refused for testing");
    }
    Upload u;
    u.key = key;
    u.fileNumber = field("FileNumber");
    u.filename = windows1251ToUtf8(file->second->filename.value_or(""));
    u.count = *count;
    u.format = field("Format");
    u.paper = field("Paper");
    u.param = field("Param");
    u.dpi = field("dpi");
    u.bytes = static_cast<int64_t>(file->second->data.size());
    // Photos are stored per session folder under a random 16-character name, so the client's file
    // name never becomes a path.
    const fs::path folder = fs::path(options_.dataDir) / "photos" / key;
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::permissions(folder, fs::perms::owner_all, ec);
    const fs::path stored = folder / (randomKey(16) + ".jpg");
    // Nothing half-written stays: a photo that could not be stored or recorded is
    // removed, and the client is told.
    const auto refuse = [&](const char* why) {
        fs::remove(stored, ec);
        return text(200, why);
    };
    {
        std::ofstream out(stored, std::ios::binary);
        // Permissions are narrowed before any photo bytes are written.
        fs::permissions(stored, fs::perms::owner_read | fs::perms::owner_write, ec);
        out.write(file->second->data.data(), static_cast<std::streamsize>(u.bytes));
        out.close();
        if (!out) {
            return refuse("Error: the photo could not be stored");
        }
    }
    u.storedPath = stored.string();
    std::string replaced;
    // Recorded only after the file is complete: the store reports a placed order with
    // kOrderPlaced, a failure with 0, and a replaced earlier upload with its file path.
    const int64_t id = store_.addUpload(u, &replaced);
    if (id == Store::kOrderPlaced) {
        return refuse("Error: the order of this session has been placed");
    }
    if (id == 0) {
        return refuse("Error: the upload could not be recorded");
    }
    // The old file is removed only after the new row is in, so a failed record never takes the
    // earlier photo with it.
    if (!replaced.empty()) {
        fs::remove(replaced, ec);  // a retried upload: the earlier photo is gone with its row
    }
    return text(200, "Ok");
}

// Prices each upload at its format's cost times its count; formats match regardless of ASCII
// letter case, and the first one that matches is used. An unknown format, or a cost that does not
// read, adds 0. For a cost of "12.50" and a count of 3, the line adds 3750 kopecks. An overflow in
// either the product or the sum returns nothing.
std::optional<int64_t> LabService::total(const std::vector<Upload>& uploads) const {
    int64_t sum = 0;
    for (const Upload& u : uploads) {
        for (const PrintFormat& f : formats_) {
            if (lowerAscii(f.name) == lowerAscii(u.format)) {
                int64_t price = 0;
                if (__builtin_mul_overflow(kopecks(f.cost).value_or(0), int64_t{u.count}, &price) ||
                    __builtin_add_overflow(sum, price, &sum)) {
                    return std::nullopt;
                }
                break;
            }
        }
    }
    return sum;
}

// Every value that comes from the client is escaped; the file number is percent-encoded for the
// URL before it is escaped for the attribute.
Response LabService::sessionPage(const std::string& key) {
    if (!store_.hasSession(key)) {
        return page("Заказ не найден", "<h1>Заказ не найден</h1><p>Такой загрузки у нас нет.</p>");
    }
    const std::vector<Upload> uploads = store_.uploads(key);
    const std::optional<std::string> placed = store_.orderPlaced(key);
    std::string body =
        "<h1>Ваш заказ</h1>\n<p>Загружено фотографий: " + std::to_string(uploads.size()) +
        "</p>\n<table>\n<tr><th>Фото</th><th>Файл</th><th>Формат</th>"
        "<th>Количество</th><th>Бумага</th><th>Как печатать</th><th>dpi</th><th>Цена</th></tr>\n";
    // Each row is priced by total() on a list of one upload, so the row prices and the total
    // follow the same rules.
    for (const Upload& u : uploads) {
        std::vector<Upload> one{u};
        body += "<tr><td><img alt=\"\" src=\"/photo?key=" + html(key) +
                "&amp;file=" + html(percentEncode(u.fileNumber)) + "\"></td><td>" +
                html(u.filename) + "</td><td>" + html(u.format) + "</td><td>" +
                std::to_string(u.count) + "</td><td>" + html(paperName(u.paper)) + "</td><td>" +
                html(paramName(u.param)) + "</td><td>" + html(u.dpi) + "</td><td>" +
                money(total(one)) + "</td></tr>\n";
    }
    // A placed order shows the total it was placed with.
    const std::optional<int64_t> sum = placed ? store_.orderTotal(key) : total(uploads);
    body += "</table>\n<p class=\"total\">Итого: " + money(sum) + "</p>\n";
    if (placed) {
        body += "<p class=\"placed\">Заказ отправлен в печать (" + html(*placed) + " UTC).</p>";
    } else if (!uploads.empty() && sum) {
        body +=
            "<form method=\"post\" "
            "action=\"/index.php?option=com_photoprint&amp;step=placeorder&amp;key=" +
            html(key) + "\"><button type=\"submit\">Отправить заказ</button></form>";
    }
    return page("Ваш заказ", body);
}

// The store is passed total() and computes the order's sum itself; the 303 then sends the browser
// to the order page with a GET, so reloading that page does not post again.
Response LabService::placeOrder(const std::string& key) {
    if (!store_.hasSession(key)) {
        return page("Заказ не найден", "<h1>Заказ не найден</h1>");
    }
    store_.placeOrder(key, [this](const std::vector<Upload>& uploads) { return total(uploads); });
    Response r;
    r.status = 303;
    r.headers["Location"] = "/index.php?option=com_photoprint&step=showprog&key=" + key;
    return r;
}

// An empty key is answered 404 without asking the store.
Response LabService::photo(const std::string& key, const std::string& fileNumber) {
    // Only under its session's key: the key is what a customer holds, and nothing in
    // a photo's address can be counted through.
    const std::optional<Upload> upload =
        key.empty() ? std::nullopt : store_.uploadOf(key, fileNumber);
    if (!upload) {
        return text(404, "no such photo");
    }
    Response r;
    r.bodyFile = upload->storedPath;  // streamed from disk, never held whole
    r.headers["Content-Type"] = "image/jpeg";
    return r;
}

// A fixed page with no client data in it, so nothing in it needs escaping.
Response LabService::frontPage() {
    return page(
        "Фотолаборатория",
        "<h1>Фотолаборатория</h1><p><img alt=\"\" src=\"/banner.gif\" style=\"max-width:100%\"></p>"
        "<p>Печать фотографий форматов от 9x13 до 30x45 на матовой и глянцевой бумаге.</p>");
}

}  // namespace labd
