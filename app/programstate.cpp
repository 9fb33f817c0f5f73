/*
 * ProgramState wires the order table to the crop store and to a validator that checks edits
 * against the Format pick list. Orders are opened and saved by closing the table and reopening it
 * with order::openSettingAsideDamaged. addPhotos gathers paths, filters them and calls addFile for
 * each one, tallying the outcomes into an AddReport. updateFormats replaces the catalogue only
 * after a download and a load both succeed, then refills the pick list and refreshes the table.
 */
#include "app/programstate.h"

#include <QDir>
#include <QFileInfo>

#include "app/log.h"
#include "order/readjpeginfo.h"
#include "platform/dialogs.h"

ProgramState::ProgramState() {
    // A row whose format or fit changes has its picture in the centre again.
    QObject::connect(&Data, &order::OrderTable::dataChanged,
                     [this] { Crops.forgetChangedChoices(Data); });
    // The validator reads the pick list as it is when a value is set.
    Data.setValidator([this](order::Field field, const QVariant& value) {
        // formatPickList_ is read at each check, so a refill by updateFormatPickList applies to
        // every later edit.
        return order::acceptsValue(field, value, formatPickList_);
    });
}

void ProgramState::updateFormatPickList() {
    formatPickList_.clear();
    // Names are appended in catalogue order, so a name's index in the pick list is its record's
    // index in Formats.
    for (const formats::TFormatsRecord& format : Formats) {
        formatPickList_ << format.Name;
    }
}

platform::Done ProgramState::openOrder(const QString& fileName) {
    // A failed close of the earlier table is only logged, and the new file is opened anyway.
    if (const platform::Done closed = Data.close(); !closed) {
        qCWarning(lcApp) << "the order open before was not saved:" << closed.error();
    }
    Data.setFileName(fileName);
    // The ledger and crop store go beside the order's file before it opens: /work/Data.csv gives
    // /work/Data.upload and /work/Data.crop.
    Ledger.setPath(QFileInfo(fileName).absoluteDir().filePath(QStringLiteral("Data.upload")));
    Crops.open(QFileInfo(fileName).absoluteDir().filePath(QStringLiteral("Data.crop")));
    platform::Done opened = order::openSettingAsideDamaged(Data);
    // File is made read-only and the rows sorted whatever the open returned; its result is passed
    // back.
    Data.setReadOnly(order::Field::File, true);
    Data.sort(order::Field::File, true);
    return opened;
}

platform::Done ProgramState::saveOrder() {
    // When the close fails, the table is not reopened and the close's failure is returned.
    if (platform::Done closed = Data.close(); !closed) {
        return closed;
    }
    return order::openSettingAsideDamaged(Data);
}

platform::Done ProgramState::closeOrder() {
    platform::Done closed = Data.close();
    if (!closed) {
        qCWarning(lcApp) << "the order was not saved at the end:" << closed.error();
    }
    return closed;
}

order::AddReport ProgramState::addPhotos(const QStringList& paths, bool byExtension) {
    const order::GatheredPaths gathered = order::gatherPhotos(paths);
    order::AddReport report;
    report.cut = gathered.cut;
    for (const QString& skipped : gathered.skipped) {
        qCWarning(lcApp) << "not added, not a photo by its name:" << skipped;
    }
    report.notPhotos = static_cast<int>(gathered.skipped.size());
    for (const order::GatheredFile& file : gathered.files) {
        // The extension check applies only to files given directly; files found inside folders are
        // always read.
        if (byExtension && !file.inFolder && !order::hasPhotoExtension(file.path)) {
            qCWarning(lcApp) << "not added, not a photo by its name:" << file.path;
            ++report.notPhotos;
            continue;
        }
        try {
            switch (addFile(file.path)) {
                case order::AddOutcome::Added:
                    ++report.added;
                    break;
                case order::AddOutcome::AlreadyListed:
                    qCWarning(lcApp) << "not added, in the list already:" << file.path;
                    ++report.duplicates;
                    break;
                case order::AddOutcome::Refused:
                    // A refused path that exists counts as not a photo; one that does not exist
                    // counts as unreadable.
                    if (QFileInfo(file.path).isFile()) {
                        qCWarning(lcApp) << "not added, not a photo:" << file.path;
                        ++report.notPhotos;
                    } else {
                        qCWarning(lcApp) << "not added, no such file:" << file.path;
                        ++report.unreadable;
                    }
                    break;
            }
        } catch (const order::FileOpenError& e) {
            // For a file given directly, the error propagates and this report is lost, though
            // earlier adds stay in Data.
            if (!file.inFolder) {
                throw;
            }
            qCWarning(lcApp) << "not added, unreadable:" << file.path << e.text();
            ++report.unreadable;
        }
    }
    return report;
}

order::AddOutcome ProgramState::addFile(const QString& path) {
    // An empty catalogue gives rows an empty format name.
    const QString firstFormat = Formats.empty() ? QString() : Formats.front().Name;
    return order::addFile(Data, path, firstFormat, Sort.field, Sort.ascending);
}

bool ProgramState::updateFormats(const formats::CatalogueServices& catalogue) {
    if (!formats::DownloadFormats(catalogue)) {
        qCWarning(lcApp) << "the format update failed; the catalogue stays";
        return false;
    }
    formats::TFormats fresh;
    try {
        // Loading into a separate list leaves Formats untouched when the conversion throws.
        formats::LoadFormats(false, fresh, catalogue);
    } catch (const formats::ConversionError& e) {
        qCWarning(lcApp) << "the updated formats do not read:" << e.what();
        catalogue.dialogs.showError(e.text());
        return false;
    }
    if (fresh.empty()) {
        return false;  // the load has said why
    }
    // The catalogue is replaced first, so the pick list and the table refresh both see the new
    // formats.
    Formats = std::move(fresh);
    updateFormatPickList();
    Data.refresh();
    return true;
}

void ProgramState::sortByTitle(order::Field clicked) {
    Sort.titleClicked(clicked);
    Data.sort(Sort.field, Sort.ascending);
}
