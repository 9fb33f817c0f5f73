/*
 * Compares and folds order texts with only ASCII a-z upper-cased, so results do not depend on
 * locale. foldedKey and compareKeys share foldLatin and therefore agree on which texts are equal.
 */
#include "order/keyrule.h"

#include <QFileInfo>
#include <algorithm>

namespace order {

namespace {

char16_t foldLatin(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

}  // namespace

QString foldedKey(QStringView key) {
    QString folded = key.toString();
    for (QChar& c : folded) {
        c = QChar(foldLatin(c.unicode()));
    }
    return folded;
}

int compareKeys(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = foldLatin(a[i].unicode());
        const char16_t y = foldLatin(b[i].unicode());
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    // When the folded common part is equal, the shorter text sorts first, for example "A.JP"
    // before "a.jpg".
    return a.size() < b.size() ? -1 : 1;
}

QString foldedExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : foldedKey(QStringView(name).sliced(dot));
}

}  // namespace order
