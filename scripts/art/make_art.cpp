// Movara's pictures and completion chime, all drawn here: run by scripts/make-art,
// which commits nothing by itself. Usage: make_art DATA_DIR (the repository's data/).

#include "art_parts.h"
#include "art_style.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_art DATA_DIR\n");
        return 2;
    }
    if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"))) {
        // Other faces have other widths: the labels were fitted to this one.
        std::fprintf(stderr, "make_art: the DejaVu Sans font is needed (fonts-dejavu-core)\n");
        return 1;
    }
    const QString data = QString::fromLocal8Bit(argv[1]);
    const QString pictures = data + "/pictures";
    QDir().mkpath(pictures);
    // Every picture of the windows at 1x and, as name@2x.png, at 2x.
    for (int scale : {1, 2}) {
        art::set_scale(scale);
        art::write_brand(pictures);
        art::write_profile_bar(pictures);
        art::write_field_arrows(pictures);
        art::write_profile_icons(pictures + "/profiles");
        // The pictures with light surfaces of their own, for each scheme.
        for (bool dark : {false, true}) {
            art::set_dark(dark);
            art::write_buttons(pictures);
            art::write_start_panel(pictures);
        }
        art::set_dark(false);
    }
    art::set_scale(1);
    art::write_icons(data + "/icons");
    art::write_chime(data + "/Complete.wav");
    return 0;
}
