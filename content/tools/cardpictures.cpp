#include "cardpictures.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

void hills(QPainter &p, int s, const QColor &colour, double base, double height, double phase)
{
    QPainterPath path(QPointF(0, s));
    for (int x = 0; x <= s; x += 4) {
        const double t = double(x) / s;
        path.lineTo(x, s * (base - height * (0.5 + 0.3 * std::sin(t * 7.0 + phase) + 0.2 * std::sin(t * 17.0 + phase))));
    }
    path.lineTo(s, s);
    p.fillPath(path, colour);
}

// A sky from its colour at the top to the one at `depth` (a share of the height), over the whole
// picture.
void sky(QPainter &p, int s, double depth, const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(0, 0, 0, s * depth);
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    p.fillRect(0, 0, s, s, gradient);
}

} // namespace

// An evening landscape: warm sky, low sun, dark hills and a lake.
QImage CardPictures::eveningPicture(int s)
{
    QImage image(s, s, QImage::Format_RGBA8888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, s * 0.62);
    sky.setColorAt(0.0, QColor(38, 44, 110));
    sky.setColorAt(0.55, QColor(214, 96, 92));
    sky.setColorAt(1.0, QColor(255, 190, 110));
    p.fillRect(0, 0, s, s, sky);
    QRadialGradient sun(s * 0.62, s * 0.5, s * 0.14);
    sun.setColorAt(0.0, QColor(255, 248, 210));
    sun.setColorAt(0.55, QColor(255, 226, 140));
    sun.setColorAt(1.0, QColor(255, 190, 110, 0));
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(s * 0.62, s * 0.5), s * 0.14, s * 0.14);
    hills(p, s, QColor(92, 52, 96), 0.66, 0.16, 0.4);
    hills(p, s, QColor(48, 28, 62), 0.74, 0.10, 2.1);
    QLinearGradient lake(0, s * 0.74, 0, s);
    lake.setColorAt(0.0, QColor(200, 110, 96));
    lake.setColorAt(1.0, QColor(40, 36, 90));
    p.fillRect(QRectF(0, s * 0.8, s, s * 0.2), lake);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
        const double x = s * (0.04 + 0.05 * i + (i > 4 ? 0.45 : 0.0));
        const double h = s * (0.1 + 0.03 * ((i * 5) % 3));
        QPainterPath pine;
        pine.moveTo(x, s * 0.8 - h);
        pine.lineTo(x - h * 0.28, s * 0.8);
        pine.lineTo(x + h * 0.28, s * 0.8);
        p.fillPath(pine, QColor(22, 16, 34));
    }
    p.setBrush(QColor(255, 250, 235));
    for (int i = 0; i < 14; ++i)
        p.drawEllipse(QPointF(s * std::fmod(0.13 + i * 0.377, 1.0), s * std::fmod(0.05 + i * 0.113, 0.3)), s / 200.0, s / 200.0);
    p.setPen(QPen(QColor(30, 24, 50), s / 160.0));
    p.setBrush(Qt::NoBrush);
    for (const QPointF b : {QPointF(0.3, 0.3), QPointF(0.36, 0.26), QPointF(0.4, 0.33)}) {
        QPainterPath bird(QPointF(b.x() * s - s * 0.025, b.y() * s));
        bird.quadTo(QPointF(b.x() * s - s * 0.012, b.y() * s - s * 0.015), QPointF(b.x() * s, b.y() * s));
        bird.quadTo(QPointF(b.x() * s + s * 0.012, b.y() * s - s * 0.015), QPointF(b.x() * s + s * 0.025, b.y() * s));
        p.drawPath(bird);
    }
    p.setPen(QPen(QColor(255, 220, 160), s / 128.0));
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(s * (0.5 + 0.02 * i), s * (0.83 + 0.025 * i)), QPointF(s * (0.74 - 0.02 * i), s * (0.83 + 0.025 * i)));
    return image;
}

// A bright day: blue sky with clouds, green fields and a red-roofed house.
QImage CardPictures::dayPicture(int s)
{
    QImage image(s, s, QImage::Format_RGBA8888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    sky(p, s, 0.6, QColor(60, 140, 226), QColor(176, 220, 250));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    for (const QPointF c : {QPointF(0.25, 0.2), QPointF(0.33, 0.17), QPointF(0.4, 0.21), QPointF(0.72, 0.3), QPointF(0.8, 0.28)})
        p.drawEllipse(QPointF(c.x() * s, c.y() * s), s * 0.08, s * 0.05);
    hills(p, s, QColor(110, 180, 80), 0.68, 0.12, 1.0);
    hills(p, s, QColor(60, 140, 60), 0.8, 0.08, 3.0);
    p.setBrush(QColor(245, 236, 214));
    p.drawRect(QRectF(s * 0.58, s * 0.56, s * 0.16, s * 0.12));
    QPainterPath roof;
    roof.moveTo(s * 0.56, s * 0.56);
    roof.lineTo(s * 0.66, s * 0.47);
    roof.lineTo(s * 0.76, s * 0.56);
    p.fillPath(roof, QColor(196, 52, 44));
    p.setBrush(QColor(70, 90, 130));
    p.drawRect(QRectF(s * 0.62, s * 0.6, s * 0.035, s * 0.035));
    p.drawRect(QRectF(s * 0.68, s * 0.6, s * 0.035, s * 0.035));
    return image;
}

// A street of houses at dusk, close up: brick, lit windows with their frames, a leafy tree and a
// cobbled road, the fine detail that sharpening brings out and blurs, blocks and grain take away.
QImage CardPictures::streetPicture(int s)
{
    QImage image(s, s, QImage::Format_RGBA8888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    sky(p, s, 0.45, QColor(26, 36, 92), QColor(92, 150, 190));
    p.setPen(Qt::NoPen);

    // A small fixed sequence, so that the picture is the same on every run.
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    const double u = s / 384.0;
    struct House {
        double x, width, top;
        QColor wall;
    };
    const House houses[] = {{0, 104, 150, QColor(168, 64, 48)},
                            {104, 92, 128, QColor(226, 186, 92)},
                            {196, 100, 160, QColor(70, 132, 128)},
                            {296, 88, 136, QColor(232, 222, 200)}};
    for (const House &house : houses) {
        const QRectF wall(house.x * u, house.top * u, house.width * u, (320 - house.top) * u);
        p.fillRect(wall, house.wall);
        QPainterPath roof;
        roof.moveTo(wall.left() - 4 * u, wall.top());
        roof.lineTo(wall.center().x(), wall.top() - 38 * u);
        roof.lineTo(wall.right() + 4 * u, wall.top());
        p.fillPath(roof, QColor(58, 40, 44));
        // Brick courses on the red house, boards on the others.
        p.setPen(QPen(house.wall.darker(135), 1.2 * u));
        for (double y = wall.top() + 6 * u; y < wall.bottom(); y += 7 * u) {
            p.drawLine(QPointF(wall.left(), y), QPointF(wall.right(), y));
            if (house.x == 0)
                for (double x = wall.left() + (int(y / u) % 2 ? 6 : 12) * u; x < wall.right(); x += 12 * u)
                    p.drawLine(QPointF(x, y), QPointF(x, y + 7 * u));
        }
        p.setPen(Qt::NoPen);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column) {
                const QRectF window(wall.left() + (16 + column * 44) * u * house.width / 104,
                                    wall.top() + (22 + row * 48) * u, 22 * u, 28 * u);
                if (window.bottom() > 300 * u)
                    continue;
                const QColor frame(245, 240, 228);
                p.fillRect(window.adjusted(-3 * u, -3 * u, 3 * u, 3 * u), frame);
                p.fillRect(window, next() < 0.7 ? QColor(255, 214, 110) : QColor(40, 52, 80));
                p.fillRect(QRectF(window.center().x() - 1 * u, window.top(), 2 * u, window.height()), frame);
                p.fillRect(QRectF(window.left(), window.center().y() - 1 * u, window.width(), 2 * u), frame);
            }
        p.fillRect(QRectF(wall.center().x() - 12 * u, 282 * u, 24 * u, 38 * u), house.wall.darker(220));
    }
    // The tree: a trunk and a crown of leaves in several greens.
    p.fillRect(QRectF(318 * u, 210 * u, 12 * u, 110 * u), QColor(80, 52, 36));
    for (int i = 0; i < 260; ++i) {
        const double a = next() * 6.2832;
        const double r = std::sqrt(next()) * 52 * u;
        const QPointF at(324 * u + std::cos(a) * r, 196 * u + std::sin(a) * r * 0.8);
        p.setBrush(QColor::fromHsvF(float(0.22 + 0.1 * next()), float(0.6 + 0.3 * next()), float(0.35 + 0.45 * next())));
        p.drawEllipse(at, 5 * u, 4 * u);
    }
    // Cobbles.
    p.fillRect(QRectF(0, 320 * u, s, s - 320 * u), QColor(70, 66, 72));
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 34; ++column) {
            const double x = (column * 12 + (row % 2) * 6 - 6) * u;
            const double y = (322 + row * 8) * u;
            p.setBrush(QColor::fromHsvF(0.07f, 0.15f, float(0.45 + 0.25 * next())));
            p.drawRoundedRect(QRectF(x, y, 10.5 * u, 6.5 * u), 2.5 * u, 2.5 * u);
        }
    return image;
}

namespace {

enum class Source { Evening, Street, Day, EveningTurned };

struct Card {
    Source source = Source::Evening;
    QVariantMap setting;
    // Moments blended into the card, for an effect that shows as motion.
    QList<qint64> moments;
};

// Where a package's defaults, made for a full-sized video, hardly show on a card: a stronger setting,
// for the effects of fine detail the street, for the mirror the evening turned so that its sun is
// reflected, for a shake or a pulse a few moments of it at once. Pixel sizes are those of the 384-pixel
// picture, a third of which is left on the card.
const QHash<QString, Card> &cards()
{
    static const QHash<QString, Card> table = {
        {"builtin.effects.gaussian_blur", {Source::Street, {{"u_blurRadius", 12.0}}, {}}},
        {"directional_blur", {Source::Street, {{"blurLength", 72.0}}, {}}},
        {"tilt_shift", {Source::Street, {{"radius", 40.0}, {"band", 0.16}}, {}}},
        {"sharpen", {Source::Street, {{"amount", 3.0}, {"radius", 4.0}}, {}}},
        {"clarity", {Source::Street, {{"amount", 2.0}, {"radius", 30.0}}, {}}},
        {"rgb_split", {Source::Street, {{"offset", 24.0}}, {}}},
        {"pixelate", {Source::Street, {{"blockSize", 24.0}}, {}}},
        {"film_grain", {Source::Street, {{"amount", 0.8}, {"grainSize", 4.0}}, {}}},
        {"digital_noise", {Source::Street, {{"amount", 1.0}}, {}}},
        {"vhs", {Source::Street, {{"amount", 1.0}, {"bleed", 12.0}}, {}}},
        {"bulge", {Source::Street, {{"strength", 0.9}, {"radius", 0.6}}, {}}},
        {"shake", {Source::Street, {{"amount", 40.0}}, {1000000, 1060000, 1120000}}},
        {"mirror", {Source::EveningTurned, {}, {}}},
        {"soft_glow", {Source::Evening, {{"amount", 0.9}, {"radius", 30.0}}, {}}},
        {"temperature_tint", {Source::Evening, {{"temperature", 0.8}}, {}}},
        {"vignette", {Source::Evening, {{"amount", 0.85}}, {}}},
        {"wave", {Source::Evening, {{"amplitude", 0.03}}, {}}},
        {"zoom_blur", {Source::Evening, {{"strength", 0.3}}, {}}},
        {"zoom_pulse", {Source::Street, {{"amount", 0.3}}, {1000000, 1030000, 1070000, 1120000}}},
        {"light_leaks", {Source::Street, {{"amount", 1.0}}, {}}},
        {"brightness_contrast", {Source::Evening, {{"brightness", 0.12}, {"contrast", 1.7}}, {}}},
        {"saturation", {Source::Evening, {{"saturation", 2.4}}, {}}},
        {"time_echo", {Source::Day, {}, {}}},
    };
    return table;
}

} // namespace

QImage CardPictures::effectSource(const QString &effectId, int size)
{
    switch (cards().value(effectId).source) {
    case Source::Street:
        return streetPicture(size);
    case Source::Day:
        return dayPicture(size);
    case Source::EveningTurned:
        return eveningPicture(size).mirrored(true, false);
    case Source::Evening:
        break;
    }
    return eveningPicture(size);
}

QVariantMap CardPictures::effectSetting(const QString &effectId)
{
    return cards().value(effectId).setting;
}

QList<qint64> CardPictures::effectMoments(const QString &effectId)
{
    const QList<qint64> moments = cards().value(effectId).moments;
    // By default a moment at which the pulsing effects are near a beat.
    return moments.isEmpty() ? QList<qint64>{1030000} : moments;
}
