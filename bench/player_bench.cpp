// player-bench: plays a file through Movara's player into a display panel of the
// preview's size, the way the main window does, and prints what happened:
//   player-bench FILE              plays to the end
//   player-bench FILE --seeks N    opens paused and seeks N times, timing each until
//                                  the new picture and its position have arrived
// Prints "key value" lines: shown and dropped frames, the pictures that reached the
// panel, the A/V difference measured at each shown picture (mean and largest, ms),
// and the seek times (median and largest, ms).

#include "media/media_api.h"
#include "media/player.h"
#include "platform/media_library.h"
#include "preview/player_events.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace movara;
using Clock = std::chrono::steady_clock;

namespace {

// Draws the player's pictures centred on black, as the preview's display panel does.
class Panel final : public QWidget {
public:
    void setPicture(const media::RgbPicture& p) {
        image_ =
            QImage(p.pixels.data(), p.width, p.height, p.stride(), QImage::Format_RGB888).copy();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.drawImage((width() - image_.width()) / 2, (height() - image_.height()) / 2, image_);
    }

private:
    QImage image_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: player-bench FILE [--seeks N]\n");
        return 2;
    }
    const std::string file = argv[1];
    const int seeks = argc > 3 && std::string(argv[2]) == "--seeks" ? std::atoi(argv[3]) : 0;

    MediaLibrary media;
    if (!media.load(MOVARA_PROGRAM_DIR "/LibAV")) {
        std::fprintf(stderr, "%s\n", media.error().c_str());
        return 2;
    }
    auto player = media.api().create_player();
    Panel panel;
    panel.setFixedSize(280, 209);
    panel.setWindowTitle(QStringLiteral("player-bench"));
    panel.show();

    PlayerEvents events;
    player->set_listener(&events);
    player->set_display_size(panel.width(), panel.height());

    int64_t duration_us = 0;
    std::vector<double> seek_ms;
    int seeks_done = 0;
    long long painted = 0;
    bool waiting_seek = false;
    int64_t seek_target = 0;
    Clock::time_point seek_start;
    auto next_seek = [&] {
        // Spread over the file, never twice the same place in a row, and at every
        // distance from the key picture before it (0 to 0.94 s): a seek decodes from
        // there to the target.
        seek_target =
            duration_us * ((seeks_done * 7 + 3) % 19) / 20 + (seeks_done * 9 % 25) * int64_t{39000};
        waiting_seek = true;
        seek_start = Clock::now();
        player->seek(seek_target);
    };
    auto finish = [&] {
        const media::PlayerStats s = player->stats();
        std::printf("frames_shown %lld\nframes_dropped %lld\nframes_painted %lld\n"
                    "av_mean_ms %.1f\nav_max_ms %.1f\n",
                    static_cast<long long>(s.shown_frames),
                    static_cast<long long>(s.dropped_frames), painted, s.mean_abs_av_s * 1000,
                    s.max_abs_av_s * 1000);
        if (!seek_ms.empty()) {
            std::sort(seek_ms.begin(), seek_ms.end());
            std::printf("seek_median_ms %.1f\nseek_max_ms %.1f\n", seek_ms[seek_ms.size() / 2],
                        seek_ms.back());
        }
        std::fflush(stdout);
        player->stop(true);
        app.quit();
    };
    auto drain = [&] {
        events.drain([&](PlayerEvent& e) {
            if (auto* open = std::get_if<PlayerFileOpenEvent>(&e)) {
                duration_us = open->duration_us;
            } else if (auto* pic = std::get_if<PlayerPictureEvent>(&e)) {
                panel.setPicture(pic->picture);
                panel.repaint(); // drawn now, as the event loop would soon
                ++painted;
                events.picture_drawn();
            } else if (auto* pos = std::get_if<PlayerPositionEvent>(&e)) {
                if (seeks > 0 && waiting_seek && pos->pts_us <= seek_target &&
                    seek_target - pos->pts_us < 40000) {
                    // The picture of the target came just before its position.
                    seek_ms.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - seek_start)
                            .count());
                    waiting_seek = false;
                    if (++seeks_done < seeks) {
                        QTimer::singleShot(100, [&] { next_seek(); });
                    } else {
                        QTimer::singleShot(0, finish);
                    }
                } else if (seeks > 0 && !waiting_seek && seeks_done == 0 && seek_ms.empty()) {
                    next_seek(); // the first picture is there: start seeking
                }
            } else if (auto* st = std::get_if<PlayerStateEvent>(&e)) {
                if (st->state == media::TPlayState::psEnd && seeks == 0) {
                    QTimer::singleShot(0, finish);
                }
            }
        });
    };
    events.set_wake([&] { QMetaObject::invokeMethod(&panel, drain, Qt::QueuedConnection); });
    if (!player->open(file, seeks > 0)) {
        std::fprintf(stderr, "%s\n", player->last_error().c_str());
        return 1;
    }
    drain();
    return app.exec();
}
