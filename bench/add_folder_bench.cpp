// Adds a folder of COUNT photos as a drop of the folder does (the walk, then each photo
// probed and added), once for JPEGs alone and once for a mix of kinds: a fifth each JPEG,
// PNG, WebP, TIFF and HEIC. The files are copies of small pictures made here, freshly
// written and so in the page cache.
//   build-bench/bench/add_folder_bench [COUNT]      (default 1000)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "images/testing/picturefiles.h"
#include "order/addfile.h"
#include "order/ordertable.h"
#include "order/photofolder.h"

namespace {

// Milliseconds to add the folder's photos; -1 when not all of them were taken.
qint64 addFolder(const QString& folder, int count) {
    order::OrderTable table;
    table.setFileName(folder + QStringLiteral(".csv"));
    if (!table.open()) {
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    const order::GatheredPaths gathered = order::gatherPhotos({folder});
    for (const order::GatheredFile& file : gathered.files) {
        order::addFile(table, file.path, QStringLiteral("10x15"), order::Field::File, true);
    }
    const qint64 ms = timer.elapsed();
    if (table.rowCount() != count) {
        QTextStream(stderr) << table.rowCount() << " of " << count << " taken\n";
        return -1;
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;

    QTemporaryDir dir;
    const vips::VImage picture = testing_support::patchPicture(640, 480);
    const QStringList kinds = {"jpg", "png", "webp", "tif", "heic"};
    for (const QString& kind : kinds) {
        const QString path = dir.filePath("sample." + kind);
        const bool made = kind == QLatin1String("heic")
                              ? testing_support::writeHeic(dir.filePath("sample.png"), path)
                              : testing_support::writePicture(path, picture);
        if (!made) {
            out << "cannot make a " << kind << " picture\n";
            return 1;
        }
    }
    for (const char* name : {"jpegs", "mixed"}) {
        const QString folder = dir.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            const QString kind = QLatin1String(name) == QLatin1String("jpegs")
                                     ? kinds.front()
                                     : kinds[i % kinds.size()];
            QFile::copy(dir.filePath("sample." + kind),
                        folder + QStringLiteral("/IMG_%1.").arg(i, 5, 10, QLatin1Char('0')) + kind);
        }
        const qint64 ms = addFolder(folder, count);
        if (ms < 0) {
            out << "the " << name << " folder was not added whole\n";
            return 1;
        }
        out << "add a folder of " << count << " photos (" << name << "): " << ms << " ms\n";
    }
    return 0;
}
