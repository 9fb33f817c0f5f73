#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "formats/catalogue.h"
#include "formats/formatsrecord.h"
#include "order/addfile.h"
#include "order/autosave.h"
#include "order/cropstore.h"
#include "order/deletionundo.h"
#include "order/listrules.h"
#include "order/ordertable.h"
#include "order/photofolder.h"
#include "upload/runningupload.h"
#include "upload/sendledger.h"

// The program's data, apart from its windows: the order table, the print formats
// catalogue with the order list's Format pick list, the list's sort state and the
// running upload. Program makes it before any window and hands it to the windows that
// work on it; it outlives them all. Nothing here needs a widget.
//
// Threads: it lives on the user-interface thread, which alone changes it. While an
// upload runs, its worker takes a copy of the order's rows as it starts, and moves the
// cursor only through steps the user-interface thread runs for it, while that thread
// waits in the modal progress window. The upload's senders write the ledger (Ledger),
// which has its own lock; nothing else crosses threads.
class ProgramState {
public:
    ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    // The order, kept in Data.csv in the working folder once opened.
    order::OrderTable Data;
    // Saves Data soon after every change.
    order::AutoSave autoSave{Data};
    // The list's deletions, the last of which can be undone until the order changes.
    order::DeletionUndo Undo{Data};
    // Where each row's borderless print keeps its picture, kept as Data.crop beside
    // the order's file. Set with the order's file.
    order::CropStore Crops;
    // The print formats catalogue, in the order the settings store lists them.
    formats::TFormats Formats;
    // The list's sort field and direction.
    order::SortState Sort;
    // The running upload: its worker (SendTask) and its phase (Sending while it runs).
    upload::RunningUpload Upload;
    // Each row's upload state (which session, which FileNumber, answered "Ok" or not),
    // kept beside the order's file as Data.upload, so that a send interrupted in any
    // way continues into its session. Set with the order's file.
    upload::SendLedger Ledger;
    // Whether the program was asked to end (it does once the message loop runs).
    bool terminateRequested = false;

    // The Format pick list: the catalogue's names in catalogue order, so that a name's
    // position is its record's index in Formats. Refilled by updateFormatPickList().
    const QStringList& FormatPickList() const { return formatPickList_; }
    void updateFormatPickList();

    // Opens the order table from its file at start-up: any open table is closed first,
    // File is made read-only, edits are checked against the pick lists, and the rows
    // are sorted by File ascending. A file that cannot be read is set aside (see
    // order::openSettingAsideDamaged); the failure's text is for the user.
    platform::Done openOrder(const QString& fileName);
    // Saves the order by closing and reopening the table, as after every add; fails
    // with the message for the user when either fails.
    platform::Done saveOrder();
    // Closes the order table at the end, saving it when changed; fails with the
    // message for the user when the save failed, the rows kept.
    platform::Done closeOrder();

    // Adds one photo (see order::addFile) with the catalogue's first format, sorted by
    // the sort state. Throws the errors of order::addFile.
    order::AddOutcome addFile(const QString& path);
    // Adds the photos of the paths given (see order::gatherPhotos); with byExtension (a
    // drop, a hand-over) a file given whose name is not a photo's is not read and counts
    // as not a photo. Each file refused is named in the log. A file given itself that
    // cannot be opened stops the add there with order::addFile's error (the files added
    // before it stay); one found in a folder counts as unreadable and the add goes on.
    order::AddReport addPhotos(const QStringList& paths, bool byExtension);
    // Downloads the formats anew and, when they read, puts them in the catalogue's place
    // (the pick list and the rows' verdicts follow). A failed update has told the
    // customer once, by its failing step's message, and leaves the catalogue as it was.
    // True when the catalogue was replaced.
    bool updateFormats(const formats::CatalogueServices& catalogue);
    // A click on a column title: the sort state turns (see order::SortState) and the
    // table is sorted by it.
    void sortByTitle(order::Field clicked);

private:
    QStringList formatPickList_;
};
