/*
 * Loads an order file through OrderTable and prints its header and rows tab-separated, with every
 * field passed through escapeValue. With --total it also loads the stored catalogue, using a
 * fetcher that always fails, and appends each row's price and the order total. With --save it
 * writes the table afterwards. Usage errors return 2 and other failures return 1.
 */
#include "tools/csvcommand.h"

#include <QFileInfo>

#include "formats/catalogue.h"
#include "order/ordertable.h"
#include "order/price.h"
#include "platform/settingsstore.h"
#include "tools/printingdialogs.h"

namespace tool {

// Backslash is doubled as well as CR, LF and TAB being escaped, so the output reads back
// unambiguously. A field holding a backslash followed by "n" becomes "\\n", while a real line
// break becomes "\n". Without this, a field containing a tab or line break would split the row.
QString escapeValue(const QString& value) {
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
            case u'\\':
                escaped += QStringLiteral("\\\\");
                break;
            case u'\r':
                escaped += QStringLiteral("\\r");
                break;
            case u'\n':
                escaped += QStringLiteral("\\n");
                break;
            case u'\t':
                escaped += QStringLiteral("\\t");
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

int runCsvCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString file;
    QString saveTo;
    bool total = false;
    // Only the first argument not starting with "--" becomes the file; a second one gives usage. A
    // trailing "--save" with no value also falls through to usage, because it starts with "--".
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--save") && i + 1 < args.size()) {
            saveTo = args[++i];
        } else if (args[i] == QLatin1String("--total")) {
            total = true;
        } else if (file.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            file = args[i];
        } else {
            err << "usage: korvella-tool csv FILE [--save OUT] [--total]\n";
            return 2;
        }
    }
    if (file.isEmpty()) {
        err << "usage: korvella-tool csv FILE [--save OUT] [--total]\n";
        return 2;
    }
    if (!QFileInfo::exists(file)) {
        err << "No such file: " << file << "\n";
        return 1;
    }

    order::OrderTable table;
    table.setFileName(file);
    // The open failure goes to out, not err, in the same form the program would show it.
    if (const platform::Done opened = table.open(); !opened) {
        out << opened.error() << "\n";
        return 1;
    }
    // The prices from the stored catalogue, as the window shows them; nothing is fetched.
    formats::TFormats catalogue;
    // The catalogue is loaded only for --total. A thrown Error is printed and the run goes on with
    // the catalogue as LoadFormats left it.
    if (total) {
        PrintingDialogs dialogs(out);
        platform::QSettingsStore store;
        try {
            formats::LoadFormats(
                false, catalogue,
                {[](const QString&) -> platform::Result<QString> {
                     return platform::Failure{QStringLiteral("the stored catalogue only")};
                 },
                 store, dialogs, QString(), QString()});
        } catch (const platform::Error& e) {
            out << e.text() << "\n";
        }
    }
    out << escapeValue(table.header()) << "\n";
    for (int i = 0; i < table.rowCount(); ++i) {
        QStringList fields;
        for (const order::Field field : order::kAllFields) {
            fields << escapeValue(table.row(i).text(field));
        }
        if (total) {
            const std::optional<qint64> price = order::rowPrice(table.row(i), catalogue);
            // An unknown price still adds an empty field, so every row keeps the same number of
            // columns.
            fields << (price ? order::moneyText(*price) : QString());
        }
        out << fields.join(QLatin1Char('\t')) << "\n";
    }
    if (total) {
        out << order::totalText(order::orderTotal(table, catalogue)) << "\n";
    }
    if (!saveTo.isEmpty()) {
        // Saving happens after everything has been printed, so a failed save returns 1 with the
        // table already on out.
        if (const platform::Done saved = table.saveTo(saveTo); !saved) {
            out << saved.error() << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace tool
