#pragma once

#include <QString>
#include <optional>

#include "formats/formatsrecord.h"

// The rows of an upload as its run, its ledger and its messages see them.
namespace upload {

// One row of the order as the worker sends it, read for it where the order lives.
struct SendRow {
    QString file;
    std::optional<qint32> count;
    QString format;
    QString param;
    QString paper;
    std::optional<qint32> width;
    std::optional<qint32> height;
    // The row's format: a copy of the catalogue's first entry of that name (letter
    // case ignored); none when the catalogue has no such format.
    std::optional<formats::TFormatsRecord> record;
    // Where a borderless print keeps its picture (0 to 1; 0.5, the centre).
    double crop = 0.5;
};

// A row the run did not send: its photo was gone at its turn, or the customer skipped
// it (Ignore). Such rows stay in the order after a finished run.
struct NotSent {
    int position = 0;  // 0-based, in the order as the run found it
    QString file;
    bool missing = false;  // the photo was gone; otherwise skipped
};

}  // namespace upload
