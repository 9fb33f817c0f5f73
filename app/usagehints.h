#pragma once

#include <QObject>
#include <QString>
#include <array>

class QLabel;
class QTimer;
class QWidget;
class ClickableLabel;

// The texts the main window teaches with: a usage hint beside the list (Label2), a new
// one every 30 s (Timer1), and the information panel of the welcome screen (Label3).
// Makes the three on the window, in their places and looks; the window keeps their
// names and forwards its handlers here. User-interface thread.
class UsageHints : public QObject {
    Q_OBJECT

public:
    explicit UsageHints(QWidget& window);

    QLabel* hintLabel() const { return Label2; }
    ClickableLabel* infoLabel() const { return Label3; }
    QTimer* timer() const { return Timer1; }

    // A usage hint chosen at random into Label2.
    void showNextHint();
    // An information text chosen at random into Label3; returns it.
    QString showNextInfo();
    // A short note in place of the usage hint and of the information text (whichever
    // layout shows) for kNoteShown milliseconds; then both are as they were, and the
    // hints rotate again from then on.
    void showNote(const QString& note);
    static constexpr int kNoteShown = 8000;

private:
    // The window's tables: 31 places, the first five hints and the first two
    // information texts filled.
    std::array<QString, 31> HelpString;
    std::array<QString, 31> InfoString;
    QLabel* Label2 = nullptr;
    ClickableLabel* Label3 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* noteTimer_ = nullptr;
    QString infoBeforeNote_;
};
