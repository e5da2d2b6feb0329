#pragma once
// The about window: the program's version and the vendor's web site and support
// address as links. Created once at start-up and shown modally. The update check
// reads the version from `ver`.

#include "update/help_links.h"

#include <QColor>
#include <QDialog>

class QLabel;
class QPushButton;

namespace movara {

class DesktopOpen;

class TForm_About : public QDialog {
    Q_OBJECT
public:
    static const QColor kTextColour;      // "Version" and the version text
    static const QColor kLinkColour;      // a link at rest
    static const QColor kLinkHoverColour; // a link under the mouse

    // `desktop` opens the links; the system's desktop when null. The links show the
    // default addresses until setLinks() is called.
    explicit TForm_About(QWidget* parent = nullptr, DesktopOpen* desktop = nullptr);

    // Shows `links.email` in Label1 and `links.home_page` in Label2.
    void setLinks(const HelpLinks& links);

    // Centres the window on the screen and shows it modally; the dialog's result.
    int showCentred();

    // The colour a link label is drawn in now.
    static QColor linkColour(const QLabel* link);

    QLabel* Label4 = nullptr; // "Version"
    QLabel* ver = nullptr;    // "2.0"
    QLabel* Label1 = nullptr; // support e-mail address
    QLabel* Label2 = nullptr; // web site address
    QPushButton* Button_OK = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Label1Click();
    void Label2Click();
    void setLinkColour(QLabel* link, const QColor& colour);

    DesktopOpen& desktop_;
};

} // namespace movara
