// The update check and the update window against a real HTTP server on 127.0.0.1,
// ending in the real upgrade helper replacing a dummy Movara in a temporary program
// folder and starting it again. Message boxes are answered by a stand-in; nothing
// here opens a browser.

#include "base/ini_file.h"
#include "platform/instance_lock.h"
#include "support/recording_desktop.h"
#include "support/test_env.h"
#include "support/update_fixture.h"
#include "update/update_controller.h"
#include "update/update_dialog.h"
#include "update/update_download.h"
#include "update/update_files.h"
#include "update/update_prompts.h"
#include "update/update_schedule.h"

#include <QApplication>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <random>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace movara;
namespace fs = std::filesystem;

namespace {

// One prompt as the user would have met it. The defaulted equality lets a case compare a whole
// list of boxes, order included, in one step.
struct Box {
    MessageKind kind;
    std::string text;
    bool question;
    bool operator==(const Box&) const = default;
};

// Answers every question with OK unless `answer` says otherwise, and notes each box.
struct Prompts final : UpdatePrompts {
    void message(MessageKind kind, const std::string& text) override {
        shown.push_back({kind, text, false});
        // Runs while the caller is still inside the prompt, so a case can look at the window as it
        // stands at that moment.
        if (on_box) {
            on_box(text);
        }
    }
    bool confirm(MessageKind kind, const std::string& text) override {
        // Noted before it is answered, so declined questions appear in the list too.
        shown.push_back({kind, text, true});
        if (on_box) {
            on_box(text);
        }
        return answer ? answer(text) : true;
    }
    std::vector<Box> shown;
    std::function<bool(const std::string&)> answer;
    std::function<void(const std::string&)> on_box;
};

// The closing line break belongs to the text: the boxes are expected to show the notice exactly as
// it stands in the list, up to the <download> line.
const std::string kNotice = "Movara 2.1 is here.\nInstall it now?\n";

// An installed Movara 2.0 (a dummy that reports through a FIFO which version
// started), its settings pointing at the test's server and key, and a 2.1 on the
// server.
class Scene {
public:
    Scene() : paths(AppPaths::for_program_dir(site.program.string())) {
        std::random_device rd;
        // A random key gives each scene its own instance lock, so neither a running Movara nor
        // another test run gets in the way. It goes into the environment, where processes started
        // from here inherit it.
        key_ = "movara-update-window-test-" + std::to_string(rd());
        setenv("MOVARA_INSTANCE_KEY", key_.c_str(), 1);
        fifo_ = site.dir / "started";
        mkfifo(fifo_.c_str(), 0600);
        // Opening a FIFO for writing blocks until someone has it open for reading, so the read end
        // is opened now, before any dummy can start. O_NONBLOCK keeps this open call from waiting
        // for a writer in its turn.
        fifo_fd_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);

        test::write_file(site.program / "movara", program_text("old"));
        fs::permissions(site.program / "movara", fs::perms(0755));
        fs::create_directories(site.program / "data");
        test::write_file(site.program / "data" / "Help.html", "old help");
        fs::copy_file(test::program_dir() / kUpgradeProgram, site.program / kUpgradeProgram);
        IniFile ini(paths.setup_ini());
        // Known starting values: a failed update must leave this date and the count of 3 as they
        // are, while a completed check sets today and 0.
        ini.write_string("Setup", "Date", "2026-01-01");
        ini.write_int("Setup", "Date_count", 3);
        ini.write_string("Links", "UpdateServer", site.server.base());
        ini.write_string("Links", "UpdateKey", site.key_hex());
        // Taken after the program, its data and the settings are written, so a later comparison
        // shows what the update changed and not what this setup did.
        before = test::folder_snapshot(site.program);

        site.publish_file("files/movara", program_text("new"), "movara");
        // The size and the repeated letter make the new help file easy to tell from the short "old
        // help".
        site.publish_file("files/Help.html", std::string(40000, 'h'), "data/Help.html");
    }
    ~Scene() {
        close(fifo_fd_);
        unsetenv("MOVARA_INSTANCE_KEY");
    }

    // Both the installed dummy and the published one come from here and differ only in the word
    // they echo. That word shows which version ran, and the same text serves to check the file's
    // contents.
    std::string program_text(const std::string& version) const {
        return "#!/bin/sh\necho " + version + " > '" + fifo_.string() + "'\n";
    }
    // Builds the list: the version, the notice, then for each file its URL and a Folder line,
    // closed by <end>. An empty Folder means the program folder itself, so "/files/movara"
    // replaces the program, while the help page goes to data. The path is a parameter so that a
    // case can point the program entry at another file.
    std::string list_text(const std::string& movara_path) const {
        return "2.1\n" + kNotice + "<download>\n" + site.server.url(movara_path) + "\nFolder: \n" +
               site.server.url("/files/Help.html") + "\nFolder: data\n<end>\n";
    }
    void list(const std::string& movara_path) { site.publish_list(list_text(movara_path)); }
    // Which dummy program started, waited for on the FIFO (bounded by poll).
    std::string started() {
        std::string line;
        pollfd pfd{fifo_fd_, POLLIN, 0};
        char c = 0;
        // The 60 seconds apply to each wait for a byte, not to the whole line. The loop also ends
        // at the line break, at end of file or on a read error, and the text gathered so far is
        // returned; if nothing ever started, that is an empty string.
        while (poll(&pfd, 1, 60000) > 0 && read(fifo_fd_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }
    // Derived from the same key the environment carries, so a test locking this path stands where
    // a running Movara would.
    QString lock_path() const { return instance_lock_path(QString::fromStdString(key_)); }
    std::string setting(const char* key) const {
        // Opens the settings anew on each call, so a case sees what the update has written since
        // the scene was built.
        return IniFile(paths.setup_ini()).read_string("Setup", key, "");
    }

    // Must stay ahead of paths: members are built in the order of declaration, and paths is made
    // from site.program.
    test::UpdateSite site;
    AppPaths paths;
    std::map<std::string, std::string> before;

private:
    std::string key_;
    fs::path fifo_;
    int fifo_fd_ = -1;
};

// The window and the check wired as the program wires them.
struct Wiring {
    Wiring(Scene& scene, std::function<void()> end_program) {
        // A factory and not a client, so the window and the controller each make their own
        // connections.
        const auto http = [] { return make_curl_http(); };
        window.attach(scene.paths,
                      {http, &prompts, start_detached, std::move(end_program), "movara"});
        // The last service tells whether the preferences are showing; here they are not.
        // unsignedListIsNoList puts a controller with a different answer in its place.
        controller = std::make_unique<UpdateController>(
            scene.paths, window,
            UpdateController::Services{http, &prompts, &desktop, [] { return false; }});
    }
    TForm_Update window;
    Prompts prompts;
    test::RecordingDesktop desktop;
    // Declared last and so destroyed first, while the window, prompts and desktop it was given
    // still exist.
    std::unique_ptr<UpdateController> controller;
};

} // namespace

// The cases that use the network follow one path: a Scene sets up the folder and the server, a
// list is published, a Wiring joins window and controller, and the check is started and awaited
// through a signal. The outcome is then read from the recorded prompts, the settings and the
// program folder.
class UpdateWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowLayout();
    void gaugeTexts();
    void wholeUpdateRestartsTheNewVersion();
    void tamperedFileInstallsNothing();
    void unsignedListIsNoList();
    void noticeIsShownAsPlainText();
    void cancelAsksOnceBytesHaveArrived();
    void automaticCheckRunsAfterTheWindowShows();
};

void UpdateWindowTest::windowLayout() {
    TForm_Update w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Updating"));
    QCOMPARE(w.size(), QSize(436, 145));
    QCOMPARE(w.Label6->text(), QStringLiteral("Updating ..."));
    QCOMPARE(w.Label1->text(), QStringLiteral("[1/1]"));
    QCOMPARE(w.Gauge1->format(), QStringLiteral("0 %"));
    // isHidden and not isVisible: the window is never shown here, so isVisible would be false for
    // every button in it.
    QVERIFY(w.Button_OK->isHidden());
    QCOMPARE(w.Button_OK->text(), QStringLiteral("Download Now"));
    QCOMPARE(w.bsSkinButton2->text(), QStringLiteral("Cancel"));
    QCOMPARE(w.Timer1->interval(), 500);
    QVERIFY(!w.Timer1->isActive());
    QVERIFY(!w.Label1->accessibleName().isEmpty());
    QVERIFY(!w.Gauge1->accessibleName().isEmpty());
}

void UpdateWindowTest::gaugeTexts() {
    // Halves go to the even neighbour: 1 of 200 is 0.5 and gives 0, 3 of 200 is 1.5 and gives 2, 5
    // of 200 is 2.5 and gives 2, 7 of 200 is 3.5 and gives 4. The row with 6000000000 does not fit
    // in 32 bits, and a maximum of 0 must give "0 %" without a division.
    const struct {
        int64_t value, maximum;
        const char* text;
    } rows[] = {
        {0, 100, "0 %"}, {1, 200, "0 %"},   {3, 200, "2 %"},     {5, 200, "2 %"},
        {7, 200, "4 %"}, {50, 100, "50 %"}, {100, 100, "100 %"}, {3000000000, 6000000000, "50 %"},
        {0, 0, "0 %"}};
    for (const auto& row : rows) {
        QCOMPARE(gauge_text(row.value, row.maximum), std::string(row.text));
    }
}

void UpdateWindowTest::wholeUpdateRestartsTheNewVersion() {
    Scene scene;
    scene.list("/files/movara");
    QLockFile running(scene.lock_path()); // this test plays the running Movara
    // Taken before the update begins, so the helper finds the program still running. It is let go
    // in the end-of-program callback, as a real exit would do.
    QVERIFY(running.tryLock(0));
    bool ended = false;
    // Passed in while wiring is still being built, so it cannot close the window; the callback
    // attached next can.
    Wiring wiring(scene, [&] {
        ended = true;
        running.unlock();
    });
    // Ending the program closes its windows, this one among them: no question then.
    wiring.window.attach(scene.paths,
                         {[] { return make_curl_http(); }, &wiring.prompts, start_detached,
                          [&] {
                              ended = true;
                              running.unlock();
                              wiring.window.close();
                          },
                          "movara"});
    QString counter;
    QString gauge;
    // Reads the counter and the gauge while the finished message is up, since the window is closed
    // by the time the check has ended.
    wiring.prompts.on_box = [&](const std::string& text) {
        if (text == kDownloadFinishedMessage) {
            counter = wiring.window.Label1->text();
            gauge = wiring.window.Gauge1->format();
        }
    };
    // Set up before CheckNow so that the signal cannot slip past. The wait below runs the event
    // loop that the check needs to make progress.
    QSignalSpy checked(wiring.controller.get(), &UpdateController::checkEnded);
    wiring.controller->CheckNow();
    QVERIFY(checked.wait(120000));

    QVERIFY(ended);
    QVERIFY(!wiring.window.isVisible());
    const auto I = MessageKind::Information;
    // Two boxes and no more: closing the window from the callback must not bring up the question
    // about cancelling.
    QCOMPARE(wiring.prompts.shown,
             (std::vector<Box>{{I, kNotice, true}, {I, kDownloadFinishedMessage, false}}));
    QCOMPARE(counter, QStringLiteral("[2/2]"));
    QCOMPARE(gauge, QStringLiteral("100 %"));
    QCOMPARE(scene.setting("Date"), today_text());
    QCOMPARE(scene.setting("Date_count"), std::string("0"));

    // The helper waited for the lock, installed, and started the new version.
    QCOMPARE(scene.started(), std::string("new"));
    QCOMPARE(test::read_file(scene.site.program / "movara"), scene.program_text("new"));
    QCOMPARE(test::read_file(scene.site.program / "data" / "Help.html"), std::string(40000, 'h'));
    QVERIFY(!fs::exists(scene.site.program / kStagingFolder));
    QVERIFY(wiring.desktop.urls.empty());
}

void UpdateWindowTest::tamperedFileInstallsNothing() {
    Scene scene;
    scene.site.publish("files/evil", "#!/bin/sh\nrm -rf ~\n");
    // A genuine signature, made for the right name and version but over other bytes. Only a
    // comparison with the downloaded content can tell that the file was changed.
    test::write_file(scene.site.www / "files/evil.sig",
                     scene.site.signer.sign_file(scene.program_text("new"), "evil", "2.1"));
    // The list itself is properly signed, so the update gets as far as the download.
    scene.list("/files/evil");
    bool ended = false;
    Wiring wiring(scene, [&] { ended = true; });
    QSignalSpy checked(wiring.controller.get(), &UpdateController::checkEnded);
    wiring.controller->CheckNow();
    QVERIFY(checked.wait(120000));

    QVERIFY(!ended);
    const auto I = MessageKind::Information;
    QCOMPARE(
        wiring.prompts.shown,
        (std::vector<Box>{{I, kNotice, true}, {MessageKind::Error, kDownloadErrorMessage, false}}));
    // Nothing is installed in part: the help page in the same list was sound, yet it stays old as
    // well.
    QCOMPARE(test::folder_snapshot(scene.site.program), scene.before);
    QCOMPARE(scene.setting("Date"), std::string("2026-01-01"));
    QCOMPARE(scene.setting("Date_count"), std::string("3"));
}

// A list without the vendor's signature is answered as no list at all: the user hears
// of it only with the preferences showing, and nothing is offered.
void UpdateWindowTest::unsignedListIsNoList() {
    for (const bool showing : {true, false}) {
        Scene scene;
        // The same text a valid list would have, put on the server without a signature, so the
        // missing signature is the only difference.
        scene.site.publish("update/movara/up.txt", scene.list_text("/files/movara"));
        bool ended = false;
        Wiring wiring(scene, [&] { ended = true; });
        // Takes the place of the controller made by Wiring, whose preferences callback always
        // answers false.
        wiring.controller = std::make_unique<UpdateController>(
            scene.paths, wiring.window,
            UpdateController::Services{[] { return make_curl_http(); }, &wiring.prompts,
                                       &wiring.desktop, [showing] { return showing; }});
        QSignalSpy checked(wiring.controller.get(), &UpdateController::checkEnded);
        wiring.controller->CheckNow();
        QVERIFY(checked.wait(120000));
        const std::vector<Box> expected =
            showing ? std::vector<Box>{{MessageKind::Error, kNoConnectionMessage, false}}
                    : std::vector<Box>{};
        QCOMPARE(wiring.prompts.shown, expected);
        QVERIFY(!ended);
        QCOMPARE(test::folder_snapshot(scene.site.program), scene.before);
    }
}

// What the server says is shown as it is: a link in it is text, not something to click.
void UpdateWindowTest::noticeIsShownAsPlainText() {
    const QString notice =
        QStringLiteral("Movara 2.1 <a href=\"file:///etc/passwd\">click</a> <b>now</b>\n");
    MessageBoxPrompts prompts;
    // Starts as AutoText so that the PlainText check below cannot pass unless the box was really
    // read.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    bool answered = false;
    // confirm blocks until the box is answered, so the answer is queued first and runs inside the
    // box's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr) {
            format = box->textFormat();
            shown = box->text();
            answered = true;
            box->button(QMessageBox::Cancel)->click();
        }
    });
    QVERIFY(!prompts.confirm(MessageKind::Information, notice.toStdString()));
    // Shows that the false came from the Cancel click on a real message box.
    QVERIFY(answered);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown, notice);
}

void UpdateWindowTest::cancelAsksOnceBytesHaveArrived() {
    Scene scene;
    scene.site.publish("files/big", std::string(200000, 'b'));
    scene.list("/stall/files/big"); // some bytes, then the server waits
    bool ended = false;
    Wiring wiring(scene, [&] { ended = true; });
    HttpOptions patient;
    patient.stall_timeout_ms = 120000; // the cancel, not the time-out, ends it
    // Attached again to bring in the longer stall limit; everything else matches what Wiring
    // passes.
    wiring.window.attach(scene.paths,
                         {[patient] { return make_curl_http(patient); }, &wiring.prompts,
                          start_detached, [&] { ended = true; }, "movara"});
    int questions = 0;
    wiring.prompts.answer = [&](const std::string& text) {
        if (text == kCancelDownloadQuestion) {
            // The first time the count becomes 1, 1 > 1 is false and the download goes on; the
            // second time 2 > 1 is true and it stops. Other questions, such as the notice, get OK.
            return ++questions > 1; // first "Cancel": go on; then OK
        }
        return true;
    };
    bool stillShowing = false;
    bool clicked = false;
    connect(wiring.window.Gauge1, &QProgressBar::valueChanged, this, [&](int value) {
        // A value above zero means bytes have arrived, which is when Cancel has to ask. The flag
        // keeps later progress from clicking again.
        if (value > 0 && !clicked) {
            clicked = true;
            // Queued so that the clicks come from the event loop, like a user's, and not from
            // within the gauge's own change signal.
            QMetaObject::invokeMethod(
                this,
                [&] {
                    wiring.window.bsSkinButton2->click(); // answered Cancel
                    // Read between the two clicks: after the first answer the window must still be
                    // open.
                    stillShowing = wiring.window.isVisible();
                    wiring.window.bsSkinButton2->click(); // answered OK
                },
                Qt::QueuedConnection);
        }
    });
    QSignalSpy downloaded(&wiring.window, &TForm_Update::downloadEnded);
    wiring.controller->CheckNow();
    QVERIFY(downloaded.wait(120000));

    // The signal's first argument is the reason the download ended, so a time-out or an error
    // would not pass for the cancel.
    QCOMPARE(downloaded.first().first().toInt(), static_cast<int>(DownloadEnd::Cancelled));
    QCOMPARE(questions, 2);
    QVERIFY(stillShowing);
    QVERIFY(!wiring.window.isVisible());
    QVERIFY(!ended);
    QCOMPARE(test::folder_snapshot(scene.site.program), scene.before);
    // A cancelled update does not count as a check made, so the stored 3 stays.
    QCOMPARE(scene.setting("Date_count"), std::string("3"));
}

void UpdateWindowTest::automaticCheckRunsAfterTheWindowShows() {
    Scene scene;
    scene.list("/files/movara");
    IniFile ini(scene.paths.setup_ini());
    // Written before the controller looks at the settings. With Autoupdate on, a stored 6 makes
    // the check due at this start, and the count returns to 0 afterwards.
    ini.write_int("Setup", "Date_count", 6); // a week's sixth day of use was counted
    ini.write_int("Setup", "Autoupdate", 1);
    bool ended = false;
    Wiring wiring(scene, [&] { ended = true; });
    wiring.prompts.answer = [](const std::string&) { return false; }; // not now
    QWidget mainWindow;
    // Has to come before show, because the showing is what sets off the check.
    wiring.controller->checkWhenShown(&mainWindow);
    QSignalSpy checked(wiring.controller.get(), &UpdateController::checkEnded);
    mainWindow.show();
    // Shown at once; the check starts only after the events of the showing.
    QVERIFY(mainWindow.isVisible());
    QVERIFY(!wiring.controller->checking());
    QVERIFY(checked.wait(120000));

    QCOMPARE(wiring.prompts.shown, (std::vector<Box>{{MessageKind::Information, kNotice, true}}));
    // Declining the update still completes the check: the date moves to today although nothing was
    // installed.
    QCOMPARE(scene.setting("Date"), today_text());
    QCOMPARE(scene.setting("Date_count"), std::string("0"));
    QVERIFY(!ended);
    QCOMPARE(test::read_file(scene.site.program / "movara"), scene.program_text("old"));
    // With the offer declined, no download has left a staging folder behind.
    QVERIFY(!fs::exists(scene.site.program / kStagingFolder));
}

QTEST_MAIN(UpdateWindowTest)
#include "update_window_test.moc"
