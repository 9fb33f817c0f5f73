/*
 * Builds the help dialog: a fixed-size window faced with its picture, two word-wrapped rich-text
 * labels placed where the picture leaves room, and a hot area over the drawn close button. The
 * first label names the service's web address and the second warns about red rows and lists the
 * keys. showOver then opens the dialog modally over the window that asked for it.
 */
#include "app/help.h"

#include <QLabel>
#include <QPalette>

#include "app/artwork/jpegcodec.h"
#include "app/artwork/windowgeometry.h"
#include "app/markup.h"
#include "platform/hotarea.h"
#include "platform/modalover.h"
#include "platform/windowfont.h"

namespace {

// Each label takes its rectangle from the geometry file, so its text lands on the panel the
// picture draws. The markup is converted by markupToHtml and shown as rich text, wrapping inside
// that rectangle.
QLabel* richLabel(QWidget* parent, const char* name, const QRect& place, const QString& markup) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(platform::windowFont("Verdana", 13, false));
    label->setText(markupToHtml(markup));
    return label;
}

}  // namespace

// The address is appended as given, and a full stop closes the sentence.
QString TfrmHelp::noteText(const QString& serviceWebAddress) {
    return QStringLiteral(
               "Программа КОРВЕЛЛА Davuzoro 3.0 предназначена для упрощенной закачки и печати "
               "фотографий через сайт ") +
           serviceWebAddress + QLatin1Char('.');
}

// Written in the markup that richLabel converts, with a colour tag of its own around the warning.
QString TfrmHelp::keysText() {
    return QStringLiteral(
        "<color=clRed><b>Внимание!</b><br>\r\nЕсли строка одного из файлов в списке окрашена в "
        "красный цвет, то это означает что разрешение файла мало и притензии после печати "
        "приниматься не будут!</color><br><br>\r\n<b>Горячие клавиши:</b><br>\r\n <i>F1</i> - "
        "вызвать это окно<br>\r\n <i>Ins</i> - Добавить файлы в список.<br>\r\n <i>Del</i> - "
        "удалить выбранные файлы <br>\r\n <i>Enter или двойной клик по по строке</i> - просмотр "
        "файла<br>\r\n <i>Ctrl + A</i> - выделить все файлы в списке<br>\r\n <i>Home</i> - "
        "перейти  к первому файлу в списке<br>\r\n <i>End</i> - перейти к последнему файлу в "
        "списке<br>");
}

TfrmHelp::TfrmHelp(const QString& serviceWebAddress, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmHelp"));
    setWindowTitle(QStringLiteral("Информация"));
    faceWindow(this, artwork::picture(QStringLiteral("help")), geometry::kHelpWindow,
               QColor(239, 243, 239), "Image2");

    JvLinkLabel2 =
        richLabel(this, "JvLinkLabel2", geometry::JvLinkLabel2, noteText(serviceWebAddress));
    JvLinkLabel1 = richLabel(this, "JvLinkLabel1", geometry::JvLinkLabel1, keysText());

    // The close button is drawn in the picture.
    auto* close = new HotArea("JvTransparentButton2", geometry::helpCloseButton,
                              QStringLiteral("Закрыть окно подсказок"), this);
    // A click rejects the dialog, which ends its modal loop just as closing the window would.
    connect(close, &HotArea::clicked, this, &QDialog::reject);
}

void TfrmHelp::showOver(QWidget* opener) {
    platform::showModalOver(*this, opener);
}
