#pragma once
// The actions of the main window's Help menu, to be connected to its items: the
// vendor's pages and support address, the help page and the about window. Every
// action reads the addresses from Setup.ini afresh and hands them to the desktop;
// whether the desktop manages to open them is left to it.

#include "base/app_paths.h"

#include <QObject>

namespace movara {

class DesktopOpen;
class TForm_About;

class HelpMenu : public QObject {
    Q_OBJECT
public:
    HelpMenu(AppPaths paths, TForm_About& about, DesktopOpen& desktop, QObject* parent = nullptr);

public slots:
    void HomePage1Click();    // "Home Page"
    void ProductPage1Click(); // "Product Page"
    void Help2Click();        // "Help": Help.html in the program folder
    void Email1Click();       // "Email"
    void About1Click();       // "About": the about window, centred and modal

private:
    AppPaths paths_;
    TForm_About& about_;
    DesktopOpen& desktop_;
};

} // namespace movara
