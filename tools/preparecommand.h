#pragma once

#include <QStringList>
#include <QTextStream>
#include <optional>

namespace tool {

// korvella-tool prepare IN OUT WIDTH_PX HEIGHT_PX HOW [--crop T]: makes the print the
// upload would send for photo IN on a canvas of WIDTH_PX x HEIGHT_PX with the
// how-to-print choice HOW ("С полями", "Без полей" or anything else for as is), a
// borderless picture kept at T (0 to 1; 0.5, the centre, when not given), and writes
// the JPEG to OUT. Prints nothing on out; exit status 0 on success, 1 with the error
// text on err otherwise.
int runPrepareCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// Takes "--crop T" out of the arguments: T, the centre when there is none, nothing
// when T is not a number from 0 to 1.
std::optional<double> takeCrop(QStringList& args);

}  // namespace tool
