// Draws the About box picture (bitmap 190, 412 x 188) and the splash picture (bitmap 130) into
// lang/enu/resources/2: draw_about_pictures FOLDER. Run by hand when their look changes.
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Night sky, a ridge of hills and three overlapping photographs being stitched.
void DrawScene(QPainter& painter, const QSize& size, double scale, double framesLeft)
{
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0, 0, 32));
    sky.setColorAt(0.7, QColor(24, 52, 110));
    sky.setColorAt(1, QColor(60, 96, 150));
    painter.fillRect(QRect(QPoint(0, 0), size), sky);
    // Stays on for this painter, so a title drawn afterwards is smoothed too.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ridge;
    // The outline starts in the lower left corner, follows the points and closes along the bottom
    // edge.
    ridge.moveTo(0, size.height());
    const double w = size.width();
    const double h = size.height();
    // Fractions of the width and height, so both pictures get the same ridge at their own size.
    // Heights count downwards, so 0.55 is the highest peak.
    const double points[][2] = {{0, 0.78}, {0.12, 0.62}, {0.25, 0.72}, {0.4, 0.55}, {0.55, 0.7},
                                {0.7, 0.58}, {0.85, 0.74}, {1, 0.64}};
    for (const auto& p : points) ridge.lineTo(p[0] * w, p[1] * h);
    ridge.lineTo(w, h);
    ridge.closeSubpath();
    painter.fillPath(ridge, QColor(10, 22, 48));
    const QColor frames[] = {QColor(255, 196, 90, 150), QColor(120, 200, 255, 150), QColor(255, 255, 255, 150)};
    for (int i = 0; i < 3; ++i) {
        // Photographs start a tenth of the width apart and are wider than that, so they overlap.
        // From 0.65 the last starts at 0.85; a width of 0.17 would end at 1.02, outside the
        // picture, while 0.14 ends at 0.99.
        const QRectF photo(w * (framesLeft + 0.1 * i), h * (0.12 + 0.06 * (i % 2)), w * (framesLeft > 0.6 ? 0.14 : 0.17), h * 0.32);
        painter.setPen(QPen(frames[i], 2 * scale));
        painter.setBrush(QColor(255, 255, 255, 24));
        painter.drawRect(photo);
    }
}

void DrawTitle(QPainter& painter, const QRectF& box, double scale, const QString& product)
{
    QFont big("DejaVu Sans");
    // Set in pixels, so the text doesn't depend on the screen's resolution. A scale of 1.25 gives
    // 50 here and 18 for the small font, cut down from 18.75.
    big.setPixelSize(int(40 * scale));
    big.setBold(true);
    painter.setFont(big);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, product);
    QFont small("DejaVu Sans");
    small.setPixelSize(int(15 * scale));
    painter.setFont(small);
    painter.setPen(QColor(190, 210, 240));
    painter.drawText(box.adjusted(0, 50 * scale, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     "Kelvane\nPanoramas and mosaics");
}

bool Save(const QImage& image, const QString& file)
{
    // The file names have no extension to tell the format, so it is given.
    const bool saved = image.save(file, "PNG");
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_about_pictures FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The image starts with undefined pixels; the sky fills it completely, so no clearing is
    // needed.
    QImage about(412, 188, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&about);
        DrawScene(painter, about.size(), 1, 0.56);
        DrawTitle(painter, QRectF(20, 18, 380, 160), 1, "Quilvant");
    }
    QImage splash(520, 300, QImage::Format_RGB32);
    {
        QPainter painter(&splash);
        DrawScene(painter, splash.size(), 1.25, 0.65);
        DrawTitle(painter, QRectF(28, 26, 480, 260), 1.25, "Quilvant 3");
        QFont note("DejaVu Sans");
        note.setPixelSize(13);
        painter.setFont(note);
        painter.setPen(QColor(190, 210, 240));
        // Aligned to the bottom of a box ending at 288, which leaves 12 pixels below the text.
        painter.drawText(QRectF(28, 0, 470, 288), Qt::AlignLeft | Qt::AlignBottom, "Starting...");
    }
    // If the first picture can't be saved, the second isn't tried. Either failure gives exit code
    // 1.
    return Save(about, folder + "/190") && Save(splash, folder + "/130") ? 0 : 1;
}
