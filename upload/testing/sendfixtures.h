#pragma once

#include <QString>
#include <atomic>
#include <vector>

#include "formats/formatsrecord.h"
#include "upload/sendfiles.h"

// What tests and benchmarks of one row's upload share.
namespace upload::testing {

// The 10x15 format as labd's sample catalogue has it.
inline formats::TFormatsRecord tenByFifteen() {
    return {QStringLiteral("10x15"), 12.5f, 152, 102, 1795, 1205, 150};
}

// A 10x15 row of a 3000 × 2000 photo.
inline SendRow sampleRow(const QString& file, qint32 count = 1) {
    return {file,
            count,
            QStringLiteral("10x15"),
            QStringLiteral("Без полей"),
            QStringLiteral("Глянцевая"),
            3000,
            2000,
            tenByFifteen()};
}

// A host for a run whose rows are sent one by one (SendRun::UploadFile): no order, no
// windows, no session.
class NoHost final : public SendHost {
public:
    std::vector<SendRow> rows() override { return {}; }
    void FirstRecord() override {}
    void UpdateProgress(const SendProgress&) override {}
    void NextRecord() override {}
    void SendFinished(const QString&, const std::vector<NotSent>&) override {}
    QString GetNewSession(const std::atomic<bool>&) override { return {}; }
};

}  // namespace upload::testing
