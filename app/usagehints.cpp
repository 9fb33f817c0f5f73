/*
 * Creates the main window's hint label, its information label and two timers, and rotates the
 * texts. Every 30 s Timer1 puts a random one of the first kHints help strings into Label2.
 * showNextInfo picks one of the first kInfos information texts. showNote covers both labels with a
 * note, and Timer1 stays stopped while the note shows. noteTimer_ fires once: it puts back the
 * information text saved before the note, picks a fresh hint and restarts Timer1. The labels are
 * parented to the window and the timers to this object, so Qt deletes them with those parents.
 */
#include "app/usagehints.h"

#include <QLabel>
#include <QPalette>
#include <QRandomGenerator>
#include <QTimer>

#include "app/artwork/windowgeometry.h"
#include "platform/hotarea.h"
#include "platform/windowfont.h"

namespace {

// These counts must not exceed the entries filled below: bounded(n) returns 0 to n-1, and an entry
// that was never filled would show as an empty label.
constexpr int kHints = 5;
constexpr int kInfos = 2;

// The first usage hint, also the first information text.
QString choosingFilesText() {
    return QStringLiteral(
        "Для выбора файлов Вы можете нажать кнопку \"Выбрать файлы\", нажать кнопку Ins на "
        "клавиатуре или просто перетащить файлы из проводника на окно программы");
}

void fillHelpStrings(std::array<QString, 31>& help) {
    help[0] = choosingFilesText();
    help[1] = QStringLiteral("Для просмотра файла кликните на нем 2 раза.");
    help[2] = QStringLiteral("Чтобы удалить файл из списка нажмите Delete");
    help[3] = QStringLiteral(
        "Нажмите правую кнопку мышки над списком файлов для дополнительных возможностей.");
    help[4] = QStringLiteral("Нажмите F1 для инфорамции");
}

void fillInfoStrings(std::array<QString, 31>& info) {
    info[0] = choosingFilesText();
    info[1] = QStringLiteral(
        "Фотокнига (или евроальбом) – это совершенно уникальный способ оформления "
        "фотографий!\r\nФотокнига (или евроальбом) – это совершенно уникальный способ "
        "оформления фотографий. Теперь Вы можете самостоятельно выбирать формат альбома, "
        "выбрать обложку и количество страниц. С фотографиями будут работать "
        "профессиональные дизайнеры. В итоге Вы получите неповторимую книгу, "
        "наполненнуюсамыми любимыми фотографиями. Каждая книга изготавливается вручную, по "
        "индивидуальному заказу – Вы не сможете купить ничего подобного в магазине. "
        "Уникальным есть и то, что каждый разворот книги – это цельная композиция, состоящая "
        "из нескольких фотографий. Наиболее популярны – Свадебная книга, Семейная книга, "
        "Портретная книга. Так же Вы можете оформить фотографии с различных семейных "
        "торжеств – рождения ребенка, юбилея, Вы можете создать иллюстрированный альбом "
        "путешествий. Это несомненно, бесценный подарок.");
}

void setTextColour(QLabel* label, const QColor& colour) {
    // The label's palette is copied and only WindowText is changed, so the label's other colour
    // roles stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

UsageHints::UsageHints(QWidget& window) : QObject(&window) {
    fillHelpStrings(HelpString);
    fillInfoStrings(InfoString);

    Label2 = new QLabel(HelpString[0], &window);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(geometry::Label2);
    Label2->setFont(platform::windowFont("MS Sans Serif", 11, true));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColour(Label2, QColor(0, 147, 221));

    Label3 = new ClickableLabel("Label3", geometry::Label3, &window);
    Label3->setText(InfoString[0]);
    Label3->setFont(platform::windowFont("Verdana", 12, true));
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The list layout's "?" and "X" lie in the information panel's corner: its text
    // keeps clear of it, and a long text is set smaller rather than cut.
    Label3->keepClear(
        geometry::kPanelCorner.translated(-geometry::Label3.topLeft()).adjusted(-8, 0, 0, 6));
    Label3->setShrinkToFit(true);
    setTextColour(Label3, Qt::white);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(30000);
    connect(Timer1, &QTimer::timeout, this, &UsageHints::showNextHint);
    Timer1->start();

    noteTimer_ = new QTimer(this);
    noteTimer_->setSingleShot(true);
    noteTimer_->setInterval(kNoteShown);
    // Only Label3 gets its earlier text back. Label2 gets a new random hint instead of the one
    // that showed before the note.
    connect(noteTimer_, &QTimer::timeout, this, [this] {
        Label3->setText(infoBeforeNote_);
        showNextHint();
        Timer1->start();
    });
}

void UsageHints::showNote(const QString& note) {
    // Only the first of several back-to-back notes saves the information text. Otherwise a second
    // note would save the first note and later restore it. Restarting the timer gives the latest
    // note the full kNoteShown.
    if (!noteTimer_->isActive()) {
        infoBeforeNote_ = Label3->text();
    }
    // Timer1 is stopped so that a rotation cannot replace the note in Label2 before the note timer
    // ends.
    Timer1->stop();
    Label2->setText(note);
    Label3->setText(note);
    noteTimer_->start();
}

void UsageHints::showNextHint() {
    // bounded(kHints) yields 0 to 4, so only the five filled hints are picked. The same hint may
    // come up twice in a row.
    Label2->setText(HelpString[QRandomGenerator::global()->bounded(kHints)]);
}

QString UsageHints::showNextInfo() {
    // The label's own text is read back after it is set, which with kInfos of 2 is entry 0 or
    // entry 1.
    Label3->setText(InfoString[QRandomGenerator::global()->bounded(kInfos)]);
    return Label3->text();
}
