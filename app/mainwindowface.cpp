/*
 * Builds the main window's frameless face: its background and font, the two layout pictures, the
 * count and total labels, the usage hints, the lab banner and one clickable hot area for each
 * given row. The constructor sorts these widgets into a welcome-only group and a list-only group,
 * and hands both to WindowLayouts to switch between. The labels, pictures, hot areas and banner
 * are children of the window, and the class owns only the layouts outright. Once every widget
 * exists, stack sets their stacking order.
 */
#include "app/mainwindowface.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "app/artwork/jpegcodec.h"
#include "app/artwork/windowgeometry.h"
#include "app/labbanner.h"
#include "app/usagehints.h"
#include "platform/hotarea.h"
#include "platform/windowfont.h"

namespace {

// Places the artwork at the window's top-left corner at its device-independent size, so an image
// with a higher pixel ratio keeps its logical size.
QLabel* picture(QWidget& owner, const char* name, const char* artwork) {
    auto* label = new QLabel(&owner);
    label->setObjectName(QString::fromLatin1(name));
    const QImage image = artwork::picture(QString::fromLatin1(artwork));
    label->setPixmap(QPixmap::fromImage(image));
    label->setGeometry(QRect(QPoint(0, 0), image.deviceIndependentSize().toSize()));
    return label;
}

}  // namespace

MainWindowFace::MainWindowFace(QWidget& window, QWidget& list, const BannerServices& banner,
                               const std::vector<HotAreaRow>& areas) {
    window.setWindowFlag(Qt::FramelessWindowHint);
    QPalette background = window.palette();
    background.setColor(QPalette::Window, QColor(239, 243, 239));
    window.setPalette(background);
    window.setAutoFillBackground(true);
    window.setFont(platform::windowFont("MS Sans Serif", 11, false));

    Image1 = picture(window, "Image1", "list");
    Image2 = picture(window, "Image2", "empty");
    createLabels(window);
    createBanner(window, banner);
    // createLabels made hints_, so the groups can take its labels only after that call.
    std::vector<QWidget*> welcomeOnly = {Image2, hints_->infoLabel()};
    std::vector<QWidget*> listOnly = {Image1,      &list, Label1, LabelTotal, hints_->hintLabel(),
                                      bannerLabel_};
    for (const HotAreaRow& row : areas) {
        auto* area = new HotArea(row.name, row.place, QString::fromUtf8(row.hint), &window);
        if (row.accessibleName != nullptr) {
            area->setAccessibleName(QString::fromUtf8(row.accessibleName));
        }
        // The window is the connection's context, so the click is disconnected when the window is
        // destroyed.
        QObject::connect(area, &HotArea::clicked, &window, row.click);
        // A row marked Both joins neither group handed to WindowLayouts.
        if (row.shown == Shown::Welcome) {
            welcomeOnly.push_back(area);
        } else if (row.shown == Shown::List) {
            listOnly.push_back(area);
        }
    }
    layouts_ = std::make_unique<WindowLayouts>(window, welcomeOnly, listOnly);
    stack(window, list);
}

MainWindowFace::~MainWindowFace() = default;

ClickableLabel& MainWindowFace::infoLabel() const {
    return *hints_->infoLabel();
}

void MainWindowFace::createLabels(QWidget& window) {
    Label1 = new QLabel(&window);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(geometry::Label1);
    Label1->setFont(platform::windowFont("Verdana", 24, true));
    // A left margin of 2d moves the centred text d to the right: a box centre 10 px right of the
    // label's centre gives a 20 px margin.
    Label1->setAlignment(Qt::AlignCenter);
    // The count stands in the middle of its box, which reaches further right than the
    // label: the label's centre moved there by a left margin.
    Label1->setContentsMargins(
        2 * (geometry::kCountBox.center().x() - geometry::Label1.center().x()), 0, 0, 0);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label1->setPalette(red);
    hints_ = new UsageHints(window);

    LabelTotal = new QLabel(&window);
    LabelTotal->setObjectName(QStringLiteral("LabelTotal"));
    LabelTotal->setGeometry(geometry::LabelTotal);
    LabelTotal->setFont(platform::windowFont("Verdana", 13, true));
    LabelTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelTotal->setTextFormat(Qt::PlainText);
    QPalette ink = LabelTotal->palette();
    ink.setColor(QPalette::WindowText, QColor(20, 72, 120));
    LabelTotal->setPalette(ink);
}

void MainWindowFace::createBanner(QWidget& window, const BannerServices& services) {
    bannerLabel_ = new ClickableLabel("banner", geometry::banner, &window);
    bannerLabel_->setScaledContents(true);
    bannerLabel_->setAlignment(Qt::AlignCenter);
    banner_ = new LabBanner(*bannerLabel_, services.http, services.serviceHost, services.listShown,
                            &window);
}

void MainWindowFace::stack(QWidget& window, QWidget& list) {
    // Each raise lifts a widget above all its siblings, so the calls run from bottom to top.
    for (QWidget* w :
         {Label1, LabelTotal, hints_->hintLabel(), static_cast<QLabel*>(hints_->infoLabel())}) {
        w->raise();
    }
    for (HotArea* area : window.findChildren<HotArea*>(Qt::FindDirectChildrenOnly)) {
        area->raise();
    }
    bannerLabel_->raise();
    list.raise();
    // Lowered last, the pictures end up beneath every other child of the window.
    Image1->lower();
    Image2->lower();
}
