#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/windowlayouts.h"

class ClickableLabel;
class LabBanner;
class QLabel;
class QWidget;
class UsageHints;
namespace service {
class HttpClient;
}

// The main window's face: its background and font, the two layouts' pictures (Image1,
// Image2), the order's count (Label1), the usage and information texts (UsageHints:
// Label2, Label3, Timer1), the lab's banner, and the transparent hot areas over the
// buttons drawn in the pictures, each running the click it is given; it shows the
// layout for the order's rows. Its widgets are made on the window, with their names.
// User-interface thread.
class MainWindowFace {
public:
    // Which layout shows a hot area.
    enum class Shown { Welcome, List, Both };
    struct HotAreaRow {
        const char* name;
        QRect place;
        const char* hint;
        std::function<void()> click;
        Shown shown;
        const char* accessibleName = nullptr;  // read by screen readers instead of the hint
    };
    // What the banner is fetched with; listShown tells whether the list layout is up.
    struct BannerServices {
        service::HttpClient& http;
        QString serviceHost;
        std::function<bool()> listShown;
    };

    // The hot areas are made in the order of areas, which is the order Tab visits them.
    // list: the order list, shown with the list layout.
    MainWindowFace(QWidget& window, QWidget& list, const BannerServices& banner,
                   const std::vector<HotAreaRow>& areas);
    ~MainWindowFace();
    MainWindowFace(const MainWindowFace&) = delete;
    MainWindowFace& operator=(const MainWindowFace&) = delete;

    QLabel& count() const { return *Label1; }
    // The order's total over the list (list layout).
    QLabel& total() const { return *LabelTotal; }
    UsageHints& hints() const { return *hints_; }
    LabBanner& banner() const { return *banner_; }
    ClickableLabel& bannerLabel() const { return *bannerLabel_; }
    ClickableLabel& infoLabel() const;

    // Shows the list layout (true) or the welcome screen.
    void showLayout(bool list) { layouts_->show(list); }

private:
    void createLabels(QWidget& window);
    void createBanner(QWidget& window, const BannerServices& services);
    // Pictures at the bottom, then the labels, the hot areas, the banner, the list.
    void stack(QWidget& window, QWidget& list);

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LabelTotal = nullptr;
    UsageHints* hints_ = nullptr;
    ClickableLabel* bannerLabel_ = nullptr;
    LabBanner* banner_ = nullptr;
    std::unique_ptr<WindowLayouts> layouts_;
};
