/*
 * Implements the upload worker's host on the order. rows copies every order row into a send row,
 * adding the crop position and, when the catalogue knows the format, its record. The cursor and
 * progress calls pass straight to the table and the progress window. SendFinished opens the
 * session page, cuts the table down to the rows reported as not sent, returns the list to editing
 * and names those rows. keepOnlyRowsNotSent takes the NotSent positions as row indexes in the
 * table as it stood during the run.
 */
#include "app/uploadsteps.h"

#include "order/ordertable.h"
#include "order/resolution.h"
#include "platform/dialogs.h"
#include "platform/urlopener.h"
#include "service/sessions.h"
#include "upload/progress.h"
#include "upload/uploadmessages.h"

namespace {

upload::SendRow sendRow(const order::OrderRow& row, const formats::TFormats& formats,
                        const order::CropStore& crops) {
    // The record starts empty and is filled only when the catalogue has the row's format name;
    // otherwise the row is sent without one.
    upload::SendRow send{row.file,  row.count,  row.format,   row.param,          row.paper,
                         row.width, row.height, std::nullopt, crops.position(row)};
    // The catalogue's first entry of that name, as the pick list's position gives it.
    if (const formats::TFormatsRecord* format = order::findFormat(formats, row.format)) {
        send.record = *format;
    }
    return send;
}

}  // namespace

std::vector<upload::SendRow> OrderUploadSteps::rows() {
    std::vector<upload::SendRow> rows;
    rows.reserve(static_cast<size_t>(s_.order.rowCount()));
    for (int i = 0; i < s_.order.rowCount(); ++i) {
        rows.push_back(sendRow(s_.order.row(i), s_.formats, s_.crops));
    }
    return rows;
}

void OrderUploadSteps::FirstRecord() {
    s_.order.first();
}

void OrderUploadSteps::UpdateProgress(const upload::SendProgress& progress) {
    s_.progress.UpdateProgress(progress);
}

void OrderUploadSteps::NextRecord() {
    s_.order.next();
}

void OrderUploadSteps::SendFinished(const QString& session,
                                    const std::vector<upload::NotSent>& notSent) {
    s_.urls.openUrl(service::sessionPageAddress(s_.serviceHost, session));
    // The table is cut down before the list is returned to editing and refreshed, so the refreshed
    // view shows only the rows kept.
    keepOnlyRowsNotSent(s_.order, notSent);
    s_.setListEditing(true);
    s_.order.refresh();
    if (!notSent.empty()) {
        s_.dialogs.showError(upload::messages::notSent(notSent));
    }
}

QString OrderUploadSteps::GetNewSession(const std::atomic<bool>& stop) {
    return s_.newSession(stop);
}

void OrderUploadSteps::focusProgress() {
    s_.progress.activateWindow();
}

void keepOnlyRowsNotSent(order::OrderTable& table, const std::vector<upload::NotSent>& notSent) {
    // An empty list means every row went, so the table is emptied at once without walking it.
    if (notSent.empty()) {
        table.empty();
        return;
    }
    std::vector<bool> keep(static_cast<size_t>(table.rowCount()), false);
    for (const upload::NotSent& row : notSent) {
        // Positions outside the table are ignored, and a duplicate position only marks the same
        // row again.
        if (row.position >= 0 && row.position < table.rowCount()) {
            keep[static_cast<size_t>(row.position)] = true;
        }
    }
    // Runs of rows to remove, from the end, so positions before them stay.
    for (int to = table.rowCount() - 1; to >= 0;) {
        if (keep[static_cast<size_t>(to)]) {
            --to;
            continue;
        }
        int from = to;
        // Example: with 6 rows and only row 2 kept, to=5 and from walks down to 3, giving
        // deleteRows(3, 5); row 2 is kept; then to=1 and from reaches 0, giving deleteRows(0, 1).
        // Row 2 is left as the only row.
        while (from > 0 && !keep[static_cast<size_t>(from - 1)]) {
            --from;
        }
        table.deleteRows(from, to);
        to = from - 1;
    }
    table.first();
}
