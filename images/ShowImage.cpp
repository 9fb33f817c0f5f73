/*
 * A modal viewer for the order's current photo. It shows the photo laid out for the chosen format
 * and how-to-print choice, and lets the customer change the count, format, how-to-print and paper
 * or move between rows with the main window's commands. UpdateForm fills the controls from the
 * row, then either OpenBitmap decodes the file in a background computation into CacheBitmap or
 * UpdateBitmap rebuilds shown_ from that cache. opened() accepts a result only while it matches
 * opening_, so dropOpening, called before a new decode and on close, makes a late result be
 * ignored. Choices reach the order table through writeChoice and saveCount. An event filter on
 * every child lets the window's keys act before the focused control's.
 */
#include "images/ShowImage.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QWindow>
#include <optional>

#include "images/layout.h"
#include "images/log.h"
#include "images/prepare.h"
#include "images/viewergeometry.h"
#include "order/choices.h"
#include "order/cropstore.h"
#include "order/ordertable.h"
#include "order/price.h"
#include "order/resolution.h"
#include "platform/background.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/hotarea.h"
#include "platform/modalover.h"
#include "platform/windowfont.h"

namespace {

namespace place = geometry::viewer;

// Set by every turn of a preview, never cleared: from the second turn of a run on,
// the preview is rebuilt from the cache before it is turned, so turns never add up.
bool PreviewTurned = false;

// The hourglass while a picture is decoded or rebuilt, restored on every path.
using platform::BusyCursor;

QFont bold(const char* family, int pixelSize) {
    return platform::windowFont(family, pixelSize, true);
}

// A fixed caption sized to its text and placed at a point; the parent widget owns it.
QLabel* label(QWidget* parent, const char* name, QPoint at, const char* text, const char* hint) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(bold("Verdana", 13));
    l->setToolTip(QString::fromUtf8(hint));
    l->adjustSize();
    l->move(at);
    return l;
}

}  // namespace

// The preview box: the picture over the whole box, or one of another size scaled down
// in proportion and centred (a turned preview, 304 × 460, shows as 200 × 304 at 130).
class TForm2::PreviewBox final : public QWidget {
public:
    // Holds a reference to the dialog's shown_, so it always paints whatever the dialog set last;
    // the dialog must call update() after changing it.
    PreviewBox(const images::Picture24& picture, QWidget* parent)
        : QWidget(parent), picture_(picture) {}

    // A drag over the picture by this many pixels; an arrow key's direction.
    std::function<void(QPoint)> dragged;
    std::function<void(QPoint)> stepped;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            // The press point is the origin of the first drag step.
            last_ = event->position().toPoint();
            dragging_ = true;
            setCursor(Qt::ClosedHandCursor);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (dragging_ && dragged) {
            const QPoint at = event->position().toPoint();
            // Each move reports the change since the previous event, not since the press, so
            // moveCrop adds many small changes.
            dragged(at - last_);
            last_ = at;
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        // Any button's release ends the drag.
        dragging_ = false;
        unsetCursor();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // The arrow keys become unit steps. Any other key goes to QWidget's handler, which passes
        // it on to the parent dialog.
        const std::pair<int, QPoint> keys[] = {{Qt::Key_Left, {-1, 0}},
                                               {Qt::Key_Right, {1, 0}},
                                               {Qt::Key_Up, {0, -1}},
                                               {Qt::Key_Down, {0, 1}}};
        for (const auto& [key, direction] : keys) {
            if (event->key() == key && stepped) {
                stepped(direction);
                return;
            }
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (picture_.isNull()) {
            return;
        }
        // The QImage wraps the picture's bytes in place, 3 bytes per pixel in BGR order with the
        // picture's own stride, so picture_ must stay unchanged while painting.
        const QImage image(reinterpret_cast<const uchar*>(picture_.bytes.constData()),
                           picture_.width, picture_.height, picture_.stride, QImage::Format_BGR888);
        // A picture of exactly the box's size is drawn pixel for pixel, without smoothing.
        if (picture_.width == width() && picture_.height == height()) {
            painter.drawImage(0, 0, image);
            return;
        }
        int w = width();
        int h = height();
        // The aspect ratios are compared by cross-multiplying, to stay in integers. A relatively
        // wider picture fills the width and gets a smaller height, otherwise the height is filled;
        // the division rounds the scaled side down.
        if (picture_.width * height() > picture_.height * width()) {
            h = picture_.height * width() / picture_.width;
        } else {
            w = picture_.width * height() / picture_.height;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The scaled picture is centred, leaving white bands on the two sides it does not fill.
        painter.drawImage(QRect((width() - w) / 2, (height() - h) / 2, w, h), image);
    }

private:
    const images::Picture24& picture_;
    QPoint last_;
    bool dragging_ = false;
};

// The children are all created before the filter loop below, so each one gets the event filter; a
// widget added later would not. The watcher's finished signal is the only way a decode reaches
// opened().
TForm2::TForm2(const ViewerServices& services, const QImage& picture, QWidget* parent)
    : QDialog(parent), services_(services) {
    setObjectName(QStringLiteral("TForm2"));
    setWindowTitle(QStringLiteral("Просмотр изображений"));
    faceWindow(this, picture, place::kWindow, QColor(192, 192, 192));
    createLabels();
    createChoices();
    createButtons();
    connect(&openingWatch_, &QFutureWatcher<Opened>::finished, this, &TForm2::opened);

    // Window keys come before the focused control's.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

void TForm2::createLabels() {
    auto* title = new QLabel(QStringLiteral("ПРОСМОТР ФОТОГРАФИЙ"), this);
    title->setObjectName(QStringLiteral("Label10"));
    title->setFont(bold("Verdana", 24));
    title->adjustSize();
    title->move(place::Label10);

    // The box paints shown_ by reference: assigning shown_ and calling update() is how the preview
    // changes.
    Image2 = new PreviewBox(shown_, this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(place::Image2);
    // A drag moves the crop by pointer pixels; an arrow key moves it by fixed steps (step = true).
    Image2->dragged = [this](QPoint drag) { moveCrop(drag, false); };
    Image2->stepped = [this](QPoint direction) { moveCrop(direction, true); };

    Label9 = new QLabel(this);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setFont(bold("MS Sans Serif", 16));
    // Without auto-fill the palette's red Window colour would not be painted behind the text.
    Label9->setAutoFillBackground(true);
    QPalette warning = Label9->palette();
    warning.setColor(QPalette::Window, QColor(255, 0, 0));
    warning.setColor(QPalette::WindowText, Qt::white);
    Label9->setPalette(warning);
    Label9->move(place::Label9);
    // It stays hidden until UpdateForm finds a resolution warning.
    Label9->hide();

    LabelPrice = new QLabel(this);
    LabelPrice->setObjectName(QStringLiteral("LabelPrice"));
    LabelPrice->setGeometry(place::LabelPrice);
    LabelPrice->setFont(bold("Verdana", 13));
    LabelPrice->setAlignment(Qt::AlignCenter);
    LabelPrice->setToolTip(QStringLiteral("Цена печати этой фотографии"));

    // The photo's name: the title line names it on a desktop with window frames only.
    FileName = new QLabel(this);
    FileName->setObjectName(QStringLiteral("FileName"));
    FileName->setGeometry(place::kFileName);
    FileName->setFont(bold("Verdana", 12));
    FileName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Plain text, so a file name containing markup characters shows literally.
    FileName->setTextFormat(Qt::PlainText);

    label(this, "Label2", place::Label2, "Количество:", "Количество фотографий");
    label(this, "Label3", place::Label3, "Формат:", "Формат (размер) фотографий в сантиметрах");
    label(this, "Label4", place::Label4, "Как печатать:",
          "При выборе пункта \"Как есть\" изображение будет печататься так как есть, то есть с "
          "размерами которые оно имеет\r\nПри выборе пункта \"С полями\" изображение будет "
          "напечатано на фотобумаге целиком, но с белыми полями.\r\nПри выборе пункта  \"Без "
          "полей\" никаких полей на напечатанной фотографии не будет, но небольшая часть "
          "изображения на фотобумаге не поместится.");
    label(this, "Label5", place::Label5, "Тип бумаги:",
          "Выберите тип бумаги.\r\nНа глянцевой бумаге цвета получаются ярче.\r\nНа матовой "
          "бумаге не остаются отпечатки пальцев.");
}

void TForm2::createChoices() {
    JvDBSpinEdit1 = new QSpinBox(this);
    JvDBSpinEdit1->setObjectName(QStringLiteral("JvDBSpinEdit1"));
    JvDBSpinEdit1->setGeometry(place::JvDBSpinEdit1);
    // 1 to 999 is the range a customer can enter; UpdateForm lowers the minimum to 0 for a count
    // it cannot show.
    JvDBSpinEdit1->setRange(1, 999);
    JvDBSpinEdit1->setAlignment(Qt::AlignRight);
    JvDBSpinEdit1->setToolTip(QStringLiteral("Количество фотографий"));
    connect(JvDBSpinEdit1, &QSpinBox::valueChanged, this, [this] {
        // filling_ mutes the changes UpdateForm makes itself, so only the customer's changes mark
        // the count as changed.
        if (!filling_) {
            countChanged_ = true;
            showPrice();
        }
    });

    // activated fires only on the user's pick, not on setCurrentIndex, so refilling a list writes
    // nothing to the table.
    const auto list = [this](const char* name, QRect at, const char* hint, order::Field field) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(at);
        box->setToolTip(QString::fromUtf8(hint));
        connect(box, &QComboBox::activated, this,
                [this, box, field] { writeChoice(static_cast<int>(field), box->currentText()); });
        return box;
    };
    DBComboBox1 =
        list("DBComboBox1", place::DBComboBox1, "Формат (размер) фотографии", order::Field::Format);
    DBComboBox2 = list("DBComboBox2", place::DBComboBox2, "Как напечатать", order::Field::Param);
    DBComboBox3 = list("DBComboBox3", place::DBComboBox3, "Тип бумаги", order::Field::Paper);
    // The lists are narrow: their letters are set narrower until the longest fixed
    // choice ("Подготовленный") shows whole; the drop-downs are as wide as their choices.
    QFont narrow = DBComboBox2->font();
    narrow.setPixelSize(11);
    QStyleOptionComboBox option;
    option.initFrom(DBComboBox2);
    option.rect = QRect(QPoint(0, 0), place::DBComboBox2.size());
    // The room for text is the width of the edit field at the list's fixed geometry, less a
    // 2-pixel margin.
    const int room = style()
                         ->subControlRect(QStyle::CC_ComboBox, &option,
                                          QStyle::SC_ComboBoxEditField, DBComboBox2)
                         .width() -
                     2;
    // The stretch is tried from 100 down to 60 in steps of 5, and the first that fits is kept. If
    // none fits, the font stays at 60.
    for (int stretch = 100; stretch >= 60; stretch -= 5) {
        narrow.setStretch(stretch);
        int longest = 0;
        // Only the fixed how-to-print and paper choices are measured; format names from the lab
        // are not.
        for (const QString& choice : order::paramChoices() + order::paperChoices()) {
            longest = std::max(longest, QFontMetrics(narrow).horizontalAdvance(choice));
        }
        if (longest <= room) {
            break;
        }
    }
    // The counter and all three lists share the narrowed font.
    for (QWidget* field :
         std::initializer_list<QWidget*>{JvDBSpinEdit1, DBComboBox1, DBComboBox2, DBComboBox3}) {
        field->setFont(narrow);
    }
}

void TForm2::createButtons() {
    const auto button = [this](const char* name, QRect at, const char* hint,
                               std::function<void()> click) {
        auto* area = new HotArea(name, at, QString::fromUtf8(hint), this);
        connect(area, &HotArea::clicked, this, std::move(click));
        return area;
    };
    button("JvTransparentButton9", place::JvTransparentButton9,
           "Повернуть изображение на 90 градусов против часовой стрелки",
           [this] { actRotateLeftExecute(); });
    button("JvTransparentButton10", place::JvTransparentButton10,
           "Повернуть изображение на 90 градусов по часовой стрелке",
           [this] { actRotateRightExecute(); });
    button("JvTransparentButton11", place::JvTransparentButton11,
           "Перейти к первому файлу в списке", [this] {
               // The changed count is written to the current row before the command moves to
               // another row.
               saveCount();
               run(commands_.actFirst);
           });
    button("JvTransparentButton5", place::JvTransparentButton5,
           "Перейти к предыдущему файлу в списке", [this] {
               saveCount();
               run(commands_.actPrev);
           });
    button("JvTransparentButton7", place::JvTransparentButton7, "Удалить файл из списка", [this] {
        // Deletion runs only on a yes; the dialogs' answer decides, and the counter is not saved
        // first.
        if (services_.dialogs.askYesNo(
                QStringLiteral("Вы действительно хотите удалить этот файл?"))) {
            run(commands_.actDel);
        }
    });
    button("JvTransparentButton8", place::JvTransparentButton8,
           "Перейти к следующему файлу в списке", [this] {
               saveCount();
               run(commands_.actNext);
           });
    button("JvTransparentButton12", place::JvTransparentButton12,
           "Перейти к последнему файлу в списке", [this] {
               saveCount();
               run(commands_.actLast);
           });
    button("JvTransparentButton6", place::JvTransparentButton6,
           "Сохранить все изменения и закрыть окно просмотра фотографии",
           [this] { saveAndClose(); });
    button("JvTransparentButton1", place::JvTransparentButton1, "Показать подсказки по программе",
           [this] {
               if (commands_.showHelp) {
                   // The existing inline comments cover this step.
                   saveCount();  // the refresh after help must not lose a changed count
                   commands_.showHelp();
                   UpdateForm(false);  // a turned preview returns unturned
               }
           });
    button("JvTransparentButton2", place::JvTransparentButton2, "Закрыть окно просмотра фотографии",
           [this] { saveAndClose(); });

    // The viewer's own first-row command is off, so Home does nothing here; the
    // first-row button runs the main window's command.
    actFirst = new QAction(this);
    actFirst->setObjectName(QStringLiteral("actFirst"));
    actFirst->setEnabled(false);
}

TForm2::~TForm2() {
    dropOpening();
}

void TForm2::setCommands(const ViewerCommands& commands) {
    commands_ = commands;
}

void TForm2::showOver(QWidget* opener) {
    platform::showModalOver(*this, opener);
}

// A null or disabled command does nothing, which is how the disabled actFirst makes Home inert.
void TForm2::run(QAction* command) {
    if (command != nullptr && command->isEnabled()) {
        command->trigger();
    }
}

// The format list's position indexes Formats directly, since the pick list follows the catalogue's
// order. Null when nothing is selected (the row's format is not in the list) or when the position
// is past the catalogue's end.
const formats::TFormatsRecord* TForm2::selectedFormat() const {
    const int at = DBComboBox1->currentIndex();
    if (at < 0 || static_cast<size_t>(at) >= services_.Formats.size()) {
        return nullptr;
    }
    return &services_.Formats[static_cast<size_t>(at)];
}

void TForm2::UpdateForm(bool upd) {
    const order::OrderRow& row = services_.Data.current();
    // filling_ stays set while the lists and counter are refilled, so their signals neither write
    // to the table nor mark the count as changed.
    filling_ = true;
    const auto fill = [](QComboBox* box, const QStringList& items, const QString& value) {
        box->clear();
        box->addItems(items);
        // MatchFixedString compares without regard to case. A value not in the list gives −1 and
        // leaves the list with no selection.
        box->setCurrentIndex(box->findText(value, Qt::MatchFixedString));
        // The drop-down is made at least as wide as its widest entry plus 24 pixels, even though
        // the box itself is narrow.
        box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
    };
    fill(DBComboBox1, services_.FormatPickList, row.format);
    fill(DBComboBox2, order::paramChoices(), row.param);
    fill(DBComboBox3, order::paperChoices(), row.paper);
    // A count the counter cannot hold (none, or past its range) shows as the row has it
    // at a step below the range, and stays as it is unless the customer changes it.
    const bool showable = row.count && *row.count >= 1 && *row.count <= 999;
    JvDBSpinEdit1->setMinimum(showable ? 1 : 0);
    JvDBSpinEdit1->setSpecialValueText(
        showable ? QString() : (row.count ? QString::number(*row.count) : QStringLiteral(" ")));
    JvDBSpinEdit1->setValue(showable ? *row.count : 0);
    // The count as shown is not a change; only a later edit by the customer sets countChanged_
    // again.
    countChanged_ = false;
    filling_ = false;

    // The title holds the row's full path; turn and moveCrop read it back as the file to show.
    setWindowTitle(row.file);
    showPrice();
    Image2->setToolTip(
        row.param == order::paramBorderless()
            ? row.file + QStringLiteral("\r\nПеретащите снимок мышью или нажимайте стрелки, "
                                        "чтобы выбрать, какая его часть попадёт на отпечаток")
            : row.file);
    FileName->setToolTip(row.file);

    // The warning is hidden first and shown again only when this row and format still call for it.
    Label9->hide();
    const formats::TFormatsRecord* format = selectedFormat();
    if (format != nullptr) {
        // The list's own rule: the verdict of the row as it stands, with this format.
        const std::optional<order::PrintResolution> resolution =
            order::printResolution(row, *format);
        if (resolution && resolution->warning) {
            Label9->setText(QStringLiteral("Разрешение файла: %1 dpi").arg(resolution->dpi));
            Label9->setToolTip(QStringLiteral(
                "Этого разрешения недостаточно для печати фотографии в этом формате!"));
            Label9->adjustSize();
            Label9->show();
        }
    }
    // The name beside the warning, cut in the middle when it does not fit.
    QRect namePlace = place::kFileName;
    if (Label9->isVisible()) {
        // The name starts 12 pixels right of the warning, but never left of its usual place.
        namePlace.setLeft(std::max(namePlace.left(), Label9->geometry().right() + 12));
    }
    FileName->setGeometry(namePlace);
    // Only the file name, not the path, is elided in the middle to fit the width left.
    FileName->setText(FileName->fontMetrics().elidedText(QFileInfo(row.file).fileName(),
                                                         Qt::ElideMiddle, namePlace.width()));
    if (!upd) {
        // The cache is the last photo's: a preview made later (a format picked) must not
        // show it. A decode of another row is dropped.
        CacheBitmap = images::PreviewCache();
        // A decode of the same file is kept, since OpenBitmap returns early for it.
        if (opening_ != nullptr && opening_->file != row.file) {
            dropOpening();
        }
    }
    // No format or how-to-print choice of today's lists: no preview to make.
    if (format == nullptr || DBComboBox2->currentIndex() < 0) {
        shown_ = images::Picture24();
        Image2->update();
        return;
    }
    // upd rebuilds from the cached photo; otherwise the file is opened, and the cache was cleared
    // just above.
    if (upd) {
        UpdateBitmap(windowTitle(), *format, DBComboBox2->currentText());
    } else {
        OpenBitmap(windowTitle(), *format, DBComboBox2->currentText());
    }
}

void TForm2::OpenBitmap(const QString& FileName, const formats::TFormatsRecord& Format,
                        const QString& How) {
    // The viewer closes with reject when the row's file no longer exists.
    if (!QFileInfo::exists(FileName)) {
        dropOpening();
        reject();
        return;
    }
    if (opening_ != nullptr && opening_->file == FileName) {
        return;  // on its way; it is laid out with the lists' choices as they are then
    }
    // Any other decode is dropped, and the cache and preview are cleared, so the box stays white
    // until the new result arrives.
    dropOpening();
    CacheBitmap = images::PreviewCache();
    shown_ = images::Picture24();
    Image2->update();

    // The Opening is shared with the background task. It records the format, how-to-print choice
    // and crop as they were when the request was made, so opened() can tell whether the finished
    // preview still applies.
    auto opening = std::make_shared<Opening>();
    opening->file = FileName;
    opening->format = Format;
    opening->how = How;
    opening->crop = crop();
    opening_ = opening;
    // The hourglass stays until opened() takes the result or dropOpening drops it.
    busy_.emplace();
    openingWatch_.setFuture(platform::runComputation([opening, ahead = ahead_] {
        Opened result;
        result.opening = opening;
        // wanted is checked only when the task starts; a drop during the decode is caught in
        // opened() instead.
        if (!opening->wanted) {
            return result;  // dropped before it began
        }
        try {
            // A neighbour decoded ahead by prepareNeighbours is taken when it is this file; only
            // otherwise is the file decoded here.
            if (std::optional<images::PreviewCache> ready = ahead->take(opening->file)) {
                result.cache = std::move(*ready);
            } else {
                result.cache = images::openPreviewCache(opening->file);
            }
            result.preview =
                images::previewOf(result.cache, opening->format, opening->how, true, opening->crop);
        } catch (const images::PrepareError& e) {
            result.cache = images::PreviewCache();
            result.error = e.text();
        }
        return result;
    }));
}

void TForm2::opened() {
    Opened result = openingWatch_.result();
    if (result.opening == nullptr || result.opening != opening_) {
        return;  // dropped: the window closed or moved on meanwhile
    }
    opening_.reset();
    busy_.reset();
    // The neighbours are prepared after every finished decode, a failed one included.
    prepareNeighbours();
    // On failure the box stays white, because OpenBitmap cleared shown_, and the message names the
    // file.
    if (result.error) {
        qCWarning(lcImages) << "no preview:" << *result.error;
        Image2->update();
        services_.dialogs.showError(
            QStringLiteral("Файл %1 не удалось открыть для просмотра:\r\n%2")
                .arg(result.opening->file, *result.error));
        return;
    }
    CacheBitmap = std::move(result.cache);
    // The lists may have changed while the photo was decoded.
    const formats::TFormatsRecord* format = selectedFormat();
    if (format == nullptr || DBComboBox2->currentIndex() < 0) {
        shown_ = images::Picture24();
    } else if (*format == result.opening->format &&
               DBComboBox2->currentText() == result.opening->how &&
               crop() == result.opening->crop) {
        shown_ = std::move(result.preview);
    } else {
        try {
            shown_ =
                images::previewOf(CacheBitmap, *format, DBComboBox2->currentText(), true, crop());
        } catch (const images::PrepareError& e) {
            qCWarning(lcImages) << "no preview:" << e.text();
            shown_ = images::Picture24();
        }
    }
    Image2->update();
}

void TForm2::dropOpening() {
    if (opening_ != nullptr) {
        // A task that has not begun skips its work; once opening_ is reset, opened() no longer
        // matches and ignores the result.
        opening_->wanted = false;
        opening_.reset();
    }
    busy_.reset();
}

void TForm2::done(int result) {
    // accept and reject both go through done, so every close drops a running decode.
    dropOpening();
    QDialog::done(result);
}

void TForm2::prepareNeighbours() {
    const order::OrderTable& table = services_.Data;
    const int at = table.position();
    QStringList around;
    // The next row is prepared first, then the previous one; rows out of the table's range are
    // skipped.
    for (const int other : {at + 1, at - 1}) {
        if (other >= 0 && other < table.rowCount()) {
            around << table.row(other).file;
        }
    }
    ahead_->prepare(around);
}

void TForm2::UpdateBitmap(const QString& FileName, const formats::TFormatsRecord& Format,
                          const QString& How) {
    // With no cache, after a change of photo or a failed decode, the photo is opened anew instead.
    if (CacheBitmap.isNull()) {
        OpenBitmap(FileName, Format, How);
        return;
    }
    const BusyCursor busy;
    try {
        shown_ = images::previewOf(CacheBitmap, Format, How, false, crop());
    } catch (const images::PrepareError& e) {
        qCWarning(lcImages) << "no preview:" << e.text();
        shown_ = images::Picture24();
    }
    Image2->update();
}

void TForm2::turn(bool left) {
    const BusyCursor busy;
    // While nothing is selected in either list, a turn does nothing, not even to the preview
    // shown.
    if (PreviewTurned) {
        const formats::TFormatsRecord* format = selectedFormat();
        if (format == nullptr || DBComboBox2->currentIndex() < 0) {
            return;
        }
        UpdateBitmap(windowTitle(), *format, DBComboBox2->currentText());
    }
    // There is nothing to turn while no preview is shown.
    if (shown_.isNull()) {
        return;
    }
    shown_ = images::turned(shown_, left);
    PreviewTurned = true;
    Image2->update();
}

void TForm2::actRotateLeftExecute() {
    turn(true);
}

void TForm2::actRotateRightExecute() {
    turn(false);
}

void TForm2::writeChoice(int field, const QString& value) {
    if (filling_) {
        return;
    }
    // A pending count change is stored before the choice, in its own edit, so neither is lost.
    saveCount();
    order::OrderTable& table = services_.Data;
    table.edit();
    table.setField(static_cast<order::Field>(field), value);
    table.post();
    // The format and how-to-print choices change the verdict and the preview.
    const auto changed = static_cast<order::Field>(field);
    // A paper change alters neither the verdict nor the layout, so it causes no refresh.
    if (changed == order::Field::Format || changed == order::Field::Param) {
        UpdateForm(true);
    }
}

void TForm2::saveCount() {
    order::OrderTable& table = services_.Data;
    // Nothing is written when the table is empty, the customer has not changed the count, the
    // counter is at 0 (a count it cannot show), or the row already holds the value.
    if (table.rowCount() == 0 || !countChanged_ || JvDBSpinEdit1->value() < 1 ||
        table.current().count == JvDBSpinEdit1->value()) {
        return;
    }
    table.edit();
    table.setField(order::Field::Count, JvDBSpinEdit1->value());
    table.post();
}

double TForm2::crop() const {
    // With no crop store or no rows, the crop is centred.
    if (services_.crops == nullptr || services_.Data.rowCount() == 0) {
        return images::kCropCentre;
    }
    return services_.crops->position(services_.Data.current());
}

void TForm2::moveCrop(QPoint drag, bool step) {
    const formats::TFormatsRecord* format = selectedFormat();
    // Only a borderless layout has an overhang to move, and only an unturned preview, whose width
    // equals kPreviewWidth, maps the drag's axis correctly.
    if (services_.crops == nullptr || services_.Data.rowCount() == 0 || CacheBitmap.isNull() ||
        format == nullptr || DBComboBox2->currentText() != order::paramBorderless() ||
        shown_.width != images::kPreviewWidth) {
        return;  // nothing overhangs, or the preview is turned
    }
    // The overhang in the preview's pixels, on the axis the picture overhangs.
    const images::TScaleSize canvas = images::canvasSize(*format, CacheBitmap.proportion);
    const images::Placement place =
        images::placePicture(canvas, CacheBitmap.picture.width, CacheBitmap.picture.height,
                             DBComboBox2->currentText(), crop());
    // A placement wider than the canvas overhangs across, otherwise it overhangs up and down. The
    // overhang is converted from canvas pixels to preview pixels: for example 200 canvas pixels on
    // a 1000-pixel-wide canvas are 200·kPreviewWidth/1000 preview pixels.
    const bool across = place.w > canvas.Width;
    const double overhang =
        across ? double(place.w - canvas.Width) * images::kPreviewWidth / canvas.Width
               : double(place.h - canvas.Height) * images::kPreviewHeight / canvas.Height;
    if (overhang <= 0) {
        return;
    }
    const int moved = across ? drag.x() : drag.y();
    // The picture follows the pointer: dragged right, more of its left shows.
    const double change = step ? -moved / 20.0 : -moved / overhang;
    if (change == 0) {
        return;
    }
    services_.crops->setPosition(services_.Data.current(), crop() + change);
    UpdateBitmap(windowTitle(), *format, DBComboBox2->currentText());
}

void TForm2::showPrice() {
    // A copy, so the counter's unsaved value is priced without being written to the table.
    order::OrderRow row = services_.Data.current();
    if (countChanged_) {
        row.count = JvDBSpinEdit1->value();
    }
    const std::optional<qint64> price = order::rowPrice(row, services_.Formats);
    LabelPrice->setText(price ? QStringLiteral("Цена: ") + order::moneyText(*price)
                              : QStringLiteral("Цена неизвестна"));
}

void TForm2::saveAndClose() {
    accept();
    // The dialog is accepted first, then the pending count is saved, and an edit and post with no
    // field set follows on the current row.
    saveCount();
    order::OrderTable& table = services_.Data;
    if (table.rowCount() > 0) {
        table.edit();
        table.post();
    }
}

std::optional<TForm2::WindowKey> TForm2::windowKeyOf(const QKeyEvent* key) const {
    // The keypad's 9 and 3 page with Num Lock on (off, they come as PgUp, PgDn).
    const bool keypad = (key->modifiers() & Qt::KeypadModifier) != 0;
    // The paging keys save the count before moving. Home (the disabled actFirst) and Delete do
    // not.
    switch (key->key()) {
        case Qt::Key_PageUp:
            return WindowKey{commands_.actPrev, true};
        case Qt::Key_PageDown:
            return WindowKey{commands_.actNext, true};
        case Qt::Key_9:
            return keypad ? std::optional(WindowKey{commands_.actPrev, true}) : std::nullopt;
        case Qt::Key_3:
            return keypad ? std::optional(WindowKey{commands_.actNext, true}) : std::nullopt;
        case Qt::Key_Home:
            return WindowKey{actFirst, false};  // off: Home does nothing here
        case Qt::Key_End:
            return WindowKey{commands_.actLast, true};
        case Qt::Key_Delete:
            return WindowKey{commands_.actDel, false};
        default:
            return std::nullopt;
    }
}

bool TForm2::windowKey(QKeyEvent* key) {
    const std::optional<WindowKey> found = windowKeyOf(key);
    if (!found) {
        return false;
    }
    if (found->savesCount) {
        saveCount();
    }
    run(found->command);
    return true;
}

bool TForm2::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            // The preview takes the focus, not the list or counter that had it last
            // time: an arrow key must not change the row unnoticed.
            // The first of the three refreshing events: the viewer opens.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    Image2->setFocus(Qt::OtherFocusReason);
                    UpdateForm(false);
                },
                Qt::QueuedConnection);
            // The focus change and refresh are queued, so they run after the show has completed.
            break;
        case QEvent::KeyPress:
            // Window keys that reach the dialog itself, with no child focused, are handled here as
            // in the filter.
            if (windowKey(static_cast<QKeyEvent*>(event))) {
                return true;
            }
            break;
        default:
            break;
    }
    return QDialog::event(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    // For a window key, accepting ShortcutOverride keeps shortcuts and the focused control from
    // claiming it, so the key arrives as a KeyPress that windowKey then handles.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress) {
            if (windowKey(key)) {
                return true;
            }
        } else if (windowKeyOf(key)) {
            // The window takes these keys, not the list or the counter that has the focus.
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A left press inside the drag strip hands the window to the system's move, which needs a
    // native window handle. Any other press goes to QDialog.
    if (event->button() == Qt::LeftButton && place::inDragStrip(at.x(), at.y()) &&
        windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
        return;
    }
    QDialog::mousePressEvent(event);
}
