/*
 * Drives a whole labd over HTTP with libcurl, each test on its own Lab fixture in its own
 * temporary folder. A test usually gets a session key from the session step, posts multipart
 * uploads through `upload`, then checks both the HTTP reply and, through `lab.store()`, what was
 * actually recorded. `fetch` makes one easy handle per call, so no two calls share a connection.
 * Fault switches, server credentials and an upload hook are set through `ServiceOptions` before
 * the Lab is built.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "labd/httpserver.h"
#include "labd/labservice.h"
#include "labd/tests/labfixture.h"
#include "labd/tests/uploadbody.h"

namespace {

// `code` is the transfer's result and `status` stays 0 when no response arrived; `headers` holds
// every raw header line, the status line included, run together.
struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string headers;
};

// Serves as both body and header callback for libcurl; returning fewer bytes than `size * count`
// would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

struct Call {
    Call(std::string address, std::string verb = "GET", std::string content = {},
         std::vector<std::string> extra = {})
        : url(std::move(address)),
          method(std::move(verb)),
          body(std::move(content)),
          headers(std::move(extra)) {}
    std::string url;
    std::string method;
    std::string body;
    std::vector<std::string> headers;
    std::string proxy;
    std::string proxyCredentials;
    std::string serverCredentials;
    // The limit covers the whole transfer; FaultSwitches lowers it to 300 ms so that a stalled
    // answer shows up as a timeout.
    long timeoutMs = 10000;
};

// Without a method of "POST" the request is a plain GET; the easy handle is released by the
// unique_ptr when the function returns.
Reply fetch(const Call& call) {
    Reply reply;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply.headers);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, call.timeoutMs);
    curl_easy_setopt(h, CURLOPT_PROXY, call.proxy.c_str());
    if (!call.proxyCredentials.empty()) {
        curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, call.proxyCredentials.c_str());
    }
    if (!call.serverCredentials.empty()) {
        curl_easy_setopt(h, CURLOPT_USERPWD, call.serverCredentials.c_str());
    }
    curl_slist* headers = nullptr;
    for (const std::string& header : call.headers) {
        headers = curl_slist_append(headers, header.c_str());
    }
    // The list must stay alive through `curl_easy_perform`, so it is freed only after the
    // transfer.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    if (call.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, call.body.data());
        // The size is given explicitly because the multipart body carries JPEG bytes that may
        // include NUL, which a string-length count would stop at.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body.size()));
    }
    reply.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(headers);
    return reply;
}

using labd::testing::Lab;

// Every step goes through the same index.php path, chosen by the `step` query parameter; `kShow`
// ends in `key=` so that a session key can be appended.
const std::string kFormats = "/index.php?option=com_photoprint&step=format";
const std::string kSession = "/index.php?option=com_photoprint&step=session";
const std::string kUpload = "/index.php?option=com_photoprint&step=uploadprogs";
const std::string kShow = "/index.php?option=com_photoprint&step=showprog&key=";
// A small 16x12 JPEG, compared byte for byte with the file the lab stores.
const std::string kPicture = labd::testing::jpegPicture(16, 12);

// The default filename carries non-ASCII bytes; StoresUploadsAndShowsThemPricedOnTheSessionPage
// expects them stored and shown in a different text form.
Reply upload(Lab& lab, const std::string& key, const std::string& format, const std::string& count,
             const std::string& filename = "C:\\\xD4\xEE\xF2\xEE\\IMG_1.jpg",
             const std::string& fileNumber = "1") {
    return fetch(
        {lab.url(kUpload),
         "POST",
         labd::testing::clientUploadBody(kPicture, filename, count, format, "matov", key, "300",
                                         fileNumber, "AsIs"),
         {std::string("Content-Type: ") + labd::testing::kUploadContentType, "Accept: */*"}});
}

}  // namespace

TEST(Labd, PublishesTheShippedFormatCatalogue) {
    Lab lab;
    const Reply reply = fetch({lab.url(kFormats)});
    EXPECT_EQ(reply.status, 200);
    // The body must open with a three-byte mark, stripped before the records are counted.
    ASSERT_EQ(reply.body.rfind("\xEF\xBB\xBF", 0), 0u);
    const std::string records = reply.body.substr(3);
    EXPECT_EQ(records.substr(0, records.find(';')), "9x13:11.00:127:89:1500:1051:150");
    // Five separators mean six records, and 36 colons over six records mean six colons, so seven
    // fields, in each.
    EXPECT_EQ(std::count(records.begin(), records.end(), ';'), 5);
    EXPECT_EQ(std::count(records.begin(), records.end(), ':'), 6 * 6);
}

TEST(Labd, HandsOutNewRecordedSessionKeys) {
    Lab lab;
    const std::string a = fetch({lab.url(kSession)}).body;
    const std::string b = fetch({lab.url(kSession)}).body;
    // A key is exactly 32 letters or digits; two requests must give different keys, and the first
    // must be in the store.
    EXPECT_TRUE(std::regex_match(a, std::regex("[A-Za-z0-9]{32}"))) << a;
    EXPECT_NE(a, b);
    EXPECT_TRUE(lab.store().hasSession(a));
}

TEST(Labd, StoresUploadsAndShowsThemPricedOnTheSessionPage) {
    Lab lab;
    const std::string key = fetch({lab.url(kSession)}).body;
    EXPECT_EQ(upload(lab, key, "10x15", "2").body, "Ok");
    EXPECT_EQ(upload(lab, key, "30x45", "1", "/home/u/b.jpg", "2").body, "Ok");

    const auto uploads = lab.store().uploads(key);
    // Uploads come back in the order of their file numbers, 1 then 2.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].filename, "C:\\Фото\\IMG_1.jpg");
    EXPECT_EQ(uploads[0].count, 2);
    EXPECT_EQ(uploads[0].paper, "matov");
    EXPECT_EQ(uploads[0].param, "AsIs");
    std::ifstream stored(uploads[0].storedPath, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), kPicture);

    const Reply page = fetch({lab.url(kShow + key)});
    EXPECT_NE(page.body.find("C:\\Фото\\IMG_1.jpg"), std::string::npos);
    EXPECT_NE(page.body.find("/home/u/b.jpg"), std::string::npos);
    EXPECT_NE(page.body.find("Итого: 225.00 руб."), std::string::npos);  // 2 x 12.50 + 200.00
    EXPECT_NE(page.body.find("Отправить заказ"), std::string::npos);
    EXPECT_NE(page.body.find("Подготовленный"), std::string::npos);

    // Photos only under their session's key.
    EXPECT_NE(page.body.find("/photo?key=" + key + "&amp;file=2"), std::string::npos);
    EXPECT_EQ(fetch({lab.url("/photo?key=" + key + "&file=2")}).body, kPicture);
    // A photo is reachable only by its session key and file number: the row id alone, another
    // session's key, or no key all give 404.
    EXPECT_EQ(fetch({lab.url("/photo?id=" + std::to_string(uploads[1].id))}).status, 404);
    const std::string other = fetch({lab.url(kSession)}).body;
    EXPECT_EQ(fetch({lab.url("/photo?key=" + other + "&file=2")}).status, 404);
    EXPECT_EQ(fetch({lab.url("/photo?file=2")}).status, 404);
}

TEST(Labd, PlacingTheOrderIsShownAndRecorded) {
    Lab lab;
    const std::string key = fetch({lab.url(kSession)}).body;
    ASSERT_EQ(upload(lab, key, "9x13", "3").body, "Ok");
    const Reply placed =
        fetch({lab.url("/index.php?option=com_photoprint&step=placeorder&key=" + key), "POST"});
    // The order POST answers with a 303 redirect, and the store records the order before the page
    // is fetched again.
    EXPECT_EQ(placed.status, 303);
    EXPECT_TRUE(lab.store().orderPlaced(key));
    const Reply page = fetch({lab.url(kShow + key)});
    EXPECT_NE(page.body.find("Заказ отправлен в печать"), std::string::npos);
    // Once the order is placed, the page shows the sent notice and no longer offers the send
    // button.
    EXPECT_EQ(page.body.find("Отправить заказ"), std::string::npos);
}

TEST(Labd, RefusesUploadsItCannotTake) {
    Lab lab;
    EXPECT_EQ(upload(lab, "unknownunknownunknownunknown0000", "10x15", "1").body,
              "Error: unknown session key");
    const Reply notMultipart =
        fetch({lab.url(kUpload), "POST", "Count=1", {"Content-Type: text/plain"}});
    EXPECT_EQ(notMultipart.body, "Error: the upload is not a multipart form");
    // Neither refused request may leave a stored upload behind.
    EXPECT_EQ(lab.store().uploadCount(), 0);
}

TEST(Labd, ServesAnAnimatedBannerAndTheFrontPage) {
    Lab lab;
    const Reply banner = fetch({lab.url("/banner.gif")});
    QByteArray bytes = QByteArray::fromStdString(banner.body);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    EXPECT_TRUE(reader.supportsAnimation());
    EXPECT_EQ(reader.size(), QSize(640, 200));
    int frames = 0;
    // Frames are counted by reading until an empty image comes back; on a wrong count the reader's
    // error text is printed.
    while (!reader.read().isNull()) {
        ++frames;
    }
    EXPECT_EQ(frames, 12) << reader.errorString().toStdString();
    EXPECT_EQ(fetch({lab.url("/")}).status, 200);
}

TEST(Labd, DemandsServerCredentials) {
    labd::ServiceOptions options;
    options.serverCredentials = "anna:pw";
    Lab lab(options);
    const Reply refused = fetch({lab.url(kFormats)});
    // Without credentials the answer is 401 with a Basic challenge; libcurl then sends Basic
    // credentials by default once `CURLOPT_USERPWD` is set.
    EXPECT_EQ(refused.status, 401);
    EXPECT_NE(refused.headers.find("WWW-Authenticate: Basic"), std::string::npos);
    Call call{lab.url(kFormats)};
    call.serverCredentials = "anna:pw";
    EXPECT_EQ(fetch(call).status, 200);
}

TEST(Labd, FaultSwitches) {
    labd::ServiceOptions fixed;
    // Each Lab below turns on a single switch, so every failure is seen on its own.
    fixed.fixedAnswers["/banner.gif"] = {500, "broken"};
    Lab answering(fixed);
    const Reply answer = fetch({answering.url("/banner.gif")});
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, "broken");

    labd::ServiceOptions dropping;
    dropping.dropAfterBytes = 120;
    Lab dropper(dropping);
    const Reply cut = fetch({dropper.url(kFormats)});
    EXPECT_NE(cut.code, CURLE_OK);
    // The lab cuts the connection after 120 bytes, so headers and body together can hold at most
    // that many.
    EXPECT_LE(cut.body.size() + cut.headers.size(), 120u);

    labd::ServiceOptions stalling;
    stalling.stallSeconds = 2;
    Lab staller(stalling);
    Call impatient{staller.url(kFormats)};
    impatient.timeoutMs = 300;
    // A 2 s stall against a 300 ms limit must end as a timeout, not as a slow success.
    EXPECT_EQ(fetch(impatient).code, CURLE_OPERATION_TIMEDOUT);

    labd::ServiceOptions failing;
    failing.failEveryNthUpload = 2;
    Lab failer(failing);
    const std::string key = fetch({failer.url(kSession)}).body;
    EXPECT_EQ(upload(failer, key, "10x15", "1").body, "Ok");
    // With every second upload refused, the first is Ok, the second refused and the third Ok
    // again.
    EXPECT_EQ(upload(failer, key, "10x15", "1").body, "Error: this upload was refused for testing");
    EXPECT_EQ(upload(failer, key, "10x15", "1").body, "Ok");
}

// A client that retries after a lost reply sends the same key and file number again:
// the lab keeps the later upload only, so nothing is printed twice.
TEST(Labd, AnUploadSentAgainReplacesTheEarlierOne) {
    Lab lab;
    // Only the first 32 characters are kept as the key.
    const std::string key = fetch({lab.url(kSession)}).body.substr(0, 32);
    EXPECT_EQ(upload(lab, key, "10x15", "1").body, "Ok");
    // The first stored path is kept so that the replaced upload's file can be shown to be deleted.
    const std::string first = lab.store().uploads(key).at(0).storedPath;
    // Same key and default file number "1", now with count 3, so the later row is the one kept.
    EXPECT_EQ(upload(lab, key, "10x15", "3").body, "Ok");
    const auto uploads = lab.store().uploads(key);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].count, 3);
    EXPECT_FALSE(std::filesystem::exists(first));
    const Reply page =
        fetch({lab.url("/index.php?option=com_photoprint&step=showprog&key=" + key)});
    EXPECT_EQ(page.status, 200);
}

// Rows of one session sent at once, answered out of their order (the lower numbers held
// longest), and one row sent twice at once: every row is stored once, its photo beside
// it and no other, and the session lists them in FileNumber order (10 after 9).
TEST(Labd, ConcurrentUploadsOfOneSessionAreStoredInTheirOrder) {
    constexpr int kRows = 12;
    labd::ServiceOptions options;
    // Row n sleeps 20 * (12 - n) ms: row 1 waits 220 ms and row 12 not at all, so the later rows
    // are stored first.
    options.beforeUpload = [](const std::string& fileNumber) -> std::optional<std::string> {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(20 * (kRows - std::stoi(fileNumber))));
        return std::nullopt;
    };
    Lab lab(options);
    const std::string key = fetch({lab.url(kSession)}).body.substr(0, 32);
    std::vector<std::thread> senders;
    // One slot per row plus a last one for the second copy of row 3.
    std::vector<std::string> answers(kRows + 1);
    for (int n = 1; n <= kRows; ++n) {
        // `n` is captured by value and each thread writes only its own slot of `answers`.
        senders.emplace_back([&, n] {
            answers[n - 1] = upload(lab, key, "10x15", std::to_string(n),
                                    "IMG_" + std::to_string(n) + ".jpg", std::to_string(n))
                                 .body;
        });
    }
    senders.emplace_back(
        [&] { answers[kRows] = upload(lab, key, "10x15", "3", "IMG_3.jpg", "3").body; });
    for (std::thread& sender : senders) {
        sender.join();
    }
    for (const std::string& answer : answers) {
        EXPECT_EQ(answer, "Ok");
    }
    const std::vector<labd::Upload> uploads = lab.store().uploads(key);
    // Twelve rows, not thirteen: the duplicate of row 3 replaces its twin instead of adding a row.
    ASSERT_EQ(uploads.size(), static_cast<size_t>(kRows));
    size_t photos = 0;
    // Counting the regular files in photos/<key> shows that the replaced duplicate left no photo
    // without a row.
    for (const auto& entry :
         std::filesystem::directory_iterator(lab.dataDir() + "/photos/" + key)) {
        photos += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(photos, static_cast<size_t>(kRows)) << "a photo without its row, or a row without";
    for (int n = 1; n <= kRows; ++n) {
        const labd::Upload& u = uploads[static_cast<size_t>(n - 1)];
        EXPECT_EQ(u.fileNumber, std::to_string(n));
        // Each row's count was sent equal to its number, both copies of row 3 included.
        EXPECT_EQ(u.count, n);
        EXPECT_TRUE(std::filesystem::exists(u.storedPath)) << n;
    }
    const std::string page = fetch({lab.url(kShow + key)}).body;
    // IMG_9 before IMG_10 shows that rows are ordered by number, not as text.
    EXPECT_LT(page.find("IMG_9.jpg"), page.find("IMG_10.jpg"));
    EXPECT_LT(page.find("IMG_1.jpg"), page.find("IMG_2.jpg"));
}
