// Movara's pictures and completion chime, all drawn here: run by scripts/make-art,
// which commits nothing by itself. Usage: make_art DATA_DIR (the repository's data/).

#include "art_parts.h"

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
    art::write_brand(pictures);
    art::write_profile_bar(pictures);
    art::write_buttons(pictures);
    art::write_profile_icons(pictures + "/profiles");
    art::write_chime(data + "/Complete.wav");
    return 0;
}
