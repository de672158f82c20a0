#pragma once

#include "model/timeus.h"

#include <QColor>
#include <QJsonObject>
#include <QString>

namespace tovel {

// The enumerations travel as the strings of their ...ToString/...FromString pairs. Readers compare
// exactly and map anything else to the default; writers map values outside the list to the
// default's string.
enum class TextAlign : qint32 { left = 0, center = 1, right = 2 };
enum class TextVAlign : qint32 { top = 0, middle = 1, bottom = 2 };
enum class TextAnimKind : qint32 {
    none = 0,
    fade = 1,
    slideUp = 2,
    slideDown = 3,
    slideLeft = 4,
    slideRight = 5,
    pop = 6,
    blur = 7,
    typewriter = 8,
    rise = 9,
    bounce = 10,
    wave = 11,
};
enum class TextAnimEase : qint32 { linear = 0, easeOut = 1, easeInOut = 2, back = 3 };
enum class TextAnimUnit : qint32 { block = 0, word = 1, character = 2, line = 3 };
enum class TextAnimOrder : qint32 { forward = 0, backward = 1, centerOut = 2, random = 3 };
enum class TextAccentRule : qint32 {
    none = 0,
    firstWord = 1,
    lastWord = 2,
    everyOther = 3,
    everyNth = 4,
    longestWord = 5,
    randomStable = 6,
    karaoke = 7,
};

TextAlign textAlignFromString(const QString &text);
QString textAlignToString(TextAlign value);
TextVAlign textVAlignFromString(const QString &text);
QString textVAlignToString(TextVAlign value);
TextAnimKind textAnimKindFromString(const QString &text);
QString textAnimKindToString(TextAnimKind value);
TextAnimEase textAnimEaseFromString(const QString &text);
QString textAnimEaseToString(TextAnimEase value);
TextAnimUnit textAnimUnitFromString(const QString &text);
QString textAnimUnitToString(TextAnimUnit value);
TextAnimOrder textAnimOrderFromString(const QString &text);
QString textAnimOrderToString(TextAnimOrder value);
TextAccentRule textAccentRuleFromString(const QString &text);
QString textAccentRuleToString(TextAccentRule value);

// A rounded box painted behind a word. Lengths in canvas pixels.
struct TextHighlightBox {
    bool enabled = false;
    QColor color = QColor(230, 40, 40, 255);
    double padding = 6.0;
    double radius = 4.0;

    bool operator==(const TextHighlightBox &) const = default;
};

// How accented words differ from the others; which words they are is the layout's choice.
struct TextAccent {
    TextAccentRule rule = TextAccentRule::none;
    qint32 n = 2;     // interval of everyNth
    qint32 phase = 0; // first word counted by everyOther and everyNth
    bool colorEnabled = false;
    QColor color = QColor(255, 214, 64, 255);
    double sizeScale = 1.0;
    bool outlineEnabled = false;
    double outlineWidth = 0.0;
    QColor outlineColor = QColor(0, 0, 0, 255);
    TextHighlightBox highlight; // replaces the style's wordHighlight for accented words when enabled

    bool operator==(const TextAccent &) const = default;
};

// One in or out animation: each unit animates for durationUs, consecutive units staggerUs apart.
struct TextAnimation {
    TextAnimKind kind = TextAnimKind::none;
    TimeUs durationUs = 400000;
    TextAnimEase ease = TextAnimEase::easeOut;
    TextAnimUnit unit = TextAnimUnit::block;
    TimeUs staggerUs = 60000;
    TextAnimOrder order = TextAnimOrder::forward;

    bool operator==(const TextAnimation &) const = default;
};

// The complete look of a text or subtitle clip. Lengths are canvas pixels at render scale 1.
// The largest glow radius and shadow blur a style is read with, in style pixels. Both widen the
// title's picture by twice their size on every side, so a document's value is kept to what a
// title can use instead of setting the size of the picture.
inline constexpr double kMaxTextBlurRadius = 100.0;

struct TextStyle {
    QString packId; // the preset last applied, if any
    QString fontFamily = QStringLiteral("Inter");
    qint32 pixelSize = 64;
    qint32 fontWeight = 700; // 100..900
    bool italic = false;
    QColor color = QColor(255, 255, 255, 255);
    TextAlign align = TextAlign::center;
    TextVAlign valign = TextVAlign::middle;
    bool wordWrap = true;
    double lineHeight = 1.2;
    double letterSpacing = 0.0;
    double outlineWidth = 0.0;
    QColor outlineColor = QColor(0, 0, 0, 255);
    bool shadowEnabled = false;
    double shadowOffsetX = 0.0;
    double shadowOffsetY = 4.0;
    double shadowBlur = 8.0;
    double shadowOpacity = 0.6;
    QColor shadowColor = QColor(0, 0, 0, 255);
    bool glowEnabled = false;
    QColor glowColor = QColor(255, 255, 255, 255);
    double glowRadius = 18.0;
    double glowOpacity = 0.8;
    bool boxEnabled = false;
    QColor boxColor = QColor(0, 0, 0, 128);
    double boxPadding = 8.0;
    double boxRadius = 0.0;
    TextHighlightBox wordHighlight;
    bool underlineEnabled = false;
    QColor underlineColor = QColor(230, 40, 40, 255);
    double underlineWidth = 6.0;
    double underlineOffset = 4.0;
    TextAccent accent;
    TextAnimation animIn;
    TextAnimation animOut;

    bool operator==(const TextStyle &) const = default;
};

// The "textStyle" document object. Reading never fails: absent or mistyped keys keep the default,
// only the weight is corrected (clamped to 100..900; the old "bold" key is read when it is absent).
TextStyle textStyleFromJson(const QJsonObject &object);
QJsonObject textStyleToJson(const TextStyle &style);
TextHighlightBox textHighlightBoxFromJson(const QJsonObject &object, const TextHighlightBox &fallback);
QJsonObject textHighlightBoxToJson(const TextHighlightBox &box);
TextAccent textAccentFromJson(const QJsonObject &object);
QJsonObject textAccentToJson(const TextAccent &accent);

} // namespace tovel
