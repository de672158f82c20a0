/*
 * Holds the built-in text styles and finds them by id. The list is built on the first call of
 * textStylePresets() and kept from then on; lookups hand out pointers into that one shared list.
 * Each preset starts from a default style with its font set and then changes only what makes it
 * different, so a new default in TextStyle also reaches the presets that don't override it.
 */
#include "model/textstylepresets.h"

namespace tovel {

namespace {

// Returns a fresh style, so assigning it to the shared variable below wipes every setting of the
// preceding preset. A preset that skipped this step would inherit the earlier one's outline, box
// or accent.
TextStyle base(const char *family, int pixelSize, int weight)
{
    TextStyle s;
    s.fontFamily = QLatin1String(family);
    s.pixelSize = pixelSize;
    s.fontWeight = weight;
    return s;
}

// Unit, stagger and order keep their defaults, so these animations move the whole block at once.
TextAnimation anim(TextAnimKind kind, TimeUs durationUs, TextAnimEase ease)
{
    TextAnimation a;
    a.kind = kind;
    a.durationUs = durationUs;
    a.ease = ease;
    return a;
}

TextHighlightBox box(const QColor &color, double padding, double radius)
{
    TextHighlightBox b;
    // Boxes are disabled by default; colour and sizes alone would show nothing.
    b.enabled = true;
    b.color = color;
    b.padding = padding;
    b.radius = radius;
    return b;
}

} // namespace

// List order is the order of the add() calls. The ids are lookup keys and should stay unique,
// since a search stops at the first match. The styles' own packId is left empty; the id is stored
// beside the style.
QList<TextStylePreset> buildTextStylePresets()
{
    QList<TextStylePreset> list;
    const auto add = [&](const char *id, const char *name, const TextStyle &style) {
        list.append({QLatin1String(id), QLatin1String(name), style});
    };

    TextStyle s = base("Montserrat", 96, 800);
    s.outlineWidth = 2.0;
    s.animIn = anim(TextAnimKind::fade, 400000, TextAnimEase::easeOut);
    add("title", "Title", s);

    s = base("Inter", 40, 500);
    s.valign = TextVAlign::bottom;
    s.boxEnabled = true;
    // Alpha 140 of 255 lets about 45 % of the picture show through.
    s.boxColor = QColor(0, 0, 0, 140);
    s.boxPadding = 10.0;
    s.boxRadius = 6.0;
    add("subtitle", "Subtitle", s);

    s = base("Poppins", 48, 700);
    s.align = TextAlign::left;
    s.valign = TextVAlign::bottom;
    s.boxEnabled = true;
    s.boxColor = QColor(0, 0, 0, 160);
    s.boxPadding = 12.0;
    s.animIn = anim(TextAnimKind::slideRight, 500000, TextAnimEase::easeOut);
    s.animOut = anim(TextAnimKind::slideLeft, 400000, TextAnimEase::easeInOut);
    add("lower-third", "Lower third", s);

    s = base("Oswald", 44, 600);
    s.valign = TextVAlign::bottom;
    s.outlineWidth = 3.0;
    // Offset, blur and opacity stay at the defaults of 4, 8 and 0.6.
    s.shadowEnabled = true;
    add("caption", "Caption", s);

    s = base("Playfair Display", 64, 500);
    s.italic = true;
    s.lineHeight = 1.4;
    s.animIn = anim(TextAnimKind::blur, 700000, TextAnimEase::easeOut);
    add("quote", "Quote", s);

    s = base("Anton", 120, 400);
    s.letterSpacing = 2.0;
    s.outlineWidth = 6.0;
    s.shadowEnabled = true;
    s.shadowOffsetY = 6.0;
    s.shadowBlur = 12.0;
    s.animIn = anim(TextAnimKind::pop, 350000, TextAnimEase::back);
    add("impact", "Impact", s);

    s = base("Fredoka", 80, 600);
    s.color = QColor(255, 214, 64, 255);
    s.outlineWidth = 5.0;
    s.animIn = anim(TextAnimKind::pop, 450000, TextAnimEase::back);
    s.animOut = anim(TextAnimKind::pop, 300000, TextAnimEase::easeInOut);
    add("pop", "Pop", s);

    s = base("Bebas Neue", 110, 400);
    s.letterSpacing = 4.0;
    s.color = QColor(120, 255, 245, 255);
    s.outlineWidth = 2.0;
    s.outlineColor = QColor(0, 90, 120, 255);
    s.shadowEnabled = true;
    s.shadowColor = QColor(0, 220, 255, 255);
    s.shadowOffsetX = 0.0;
    // With both offsets at 0 the wide cyan shadow surrounds the letters evenly and acts as the
    // glow; the separate glow effect stays off.
    s.shadowOffsetY = 0.0;
    s.shadowBlur = 24.0;
    s.shadowOpacity = 0.9;
    add("neon", "Neon", s);

    s = base("Pacifico", 72, 400);
    s.lineHeight = 1.35;
    s.shadowEnabled = true;
    s.shadowBlur = 6.0;
    s.animIn = anim(TextAnimKind::slideUp, 550000, TextAnimEase::easeOut);
    add("handwritten", "Handwritten", s);

    s = base("Anton", 96, 400);
    s.outlineWidth = 5.0;
    s.shadowEnabled = true;
    s.shadowOffsetY = 6.0;
    s.shadowBlur = 10.0;
    s.accent.rule = TextAccentRule::firstWord;
    s.accent.colorEnabled = true;
    s.accent.color = QColor(255, 45, 45, 255);
    add("zarbeck", "Zarbeck", s);

    s = base("Montserrat", 84, 800);
    s.outlineWidth = 3.0;
    s.shadowEnabled = true;
    s.accent.rule = TextAccentRule::everyNth;
    // An interval of 3 instead of the default 2; the phase stays 0.
    s.accent.n = 3;
    s.accent.colorEnabled = true;
    s.accent.color = QColor(255, 59, 48, 255);
    add("one-word-color", "One word colour", s);

    s = base("Inter", 80, 800);
    s.outlineWidth = 2.0;
    s.accent.rule = TextAccentRule::everyOther;
    s.accent.highlight = box(QColor(230, 40, 40, 255), 8.0, 6.0);
    add("word-background", "Word background", s);

    s = base("Montserrat", 76, 800);
    s.color = QColor(20, 20, 20, 255);
    s.boxEnabled = true;
    s.boxColor = QColor(255, 196, 0, 255);
    s.boxPadding = 14.0;
    s.boxRadius = 10.0;
    add("sentence-background", "Sentence background", s);

    s = base("League Spartan", 88, 900);
    s.outlineWidth = 4.0;
    s.shadowEnabled = true;
    s.accent.rule = TextAccentRule::karaoke;
    s.accent.colorEnabled = true;
    s.accent.color = QColor(255, 212, 0, 255);
    // Accented words grow from 88 to about 98.6 pixels.
    s.accent.sizeScale = 1.12;
    add("karaoke-pop", "Karaoke pop", s);

    s = base("Inter", 78, 800);
    s.outlineWidth = 2.0;
    s.accent.rule = TextAccentRule::karaoke;
    // Only the accent's box is enabled, so words without the accent have no background.
    s.accent.highlight = box(QColor(34, 197, 94, 255), 8.0, 8.0);
    add("karaoke-highlight", "Karaoke highlight", s);

    s = base("Montserrat", 76, 800);
    s.italic = true;
    s.glowEnabled = true;
    s.glowColor = QColor(255, 255, 255, 255);
    s.glowRadius = 20.0;
    s.glowOpacity = 0.9;
    add("mirage", "Mirage", s);

    s = base("Archivo Black", 80, 400);
    s.outlineWidth = 2.0;
    s.underlineEnabled = true;
    s.underlineColor = QColor(230, 40, 40, 255);
    s.underlineWidth = 8.0;
    s.underlineOffset = 8.0;
    add("underline", "Underline", s);

    s = base("Archivo Black", 78, 400);
    s.align = TextAlign::left;
    // This box belongs to all words. The accent's own box stays disabled, so the enlarged first
    // word keeps this one.
    s.wordHighlight = box(QColor(0, 0, 0, 235), 8.0, 2.0);
    s.accent.rule = TextAccentRule::firstWord;
    s.accent.sizeScale = 1.35;
    add("bulky", "Bulky", s);

    s = base("Montserrat", 82, 900);
    // Alpha 0 makes the fill invisible and leaves just the white outline; the accent colour below
    // fills every other word with solid white.
    s.color = QColor(255, 255, 255, 0);
    s.outlineWidth = 3.0;
    s.outlineColor = QColor(255, 255, 255, 255);
    s.accent.rule = TextAccentRule::everyOther;
    s.accent.colorEnabled = true;
    s.accent.color = QColor(255, 255, 255, 255);
    add("word-outline", "Word outline", s);

    return list;
}

const QList<TextStylePreset> &textStylePresets()
{
    // Initialized once, even with several threads calling, and never modified, so references and
    // pointers into it stay valid until the program shuts down.
    static const QList<TextStylePreset> presets = buildTextStylePresets();
    return presets;
}

// Compares ids exactly, including case; an empty or unknown id gives null, which callers have to
// check. The result is shared, so copy the style before changing it.
const TextStyle *findTextStylePreset(const QString &id)
{
    for (const TextStylePreset &preset : textStylePresets()) {
        if (preset.id == id)
            return &preset.style;
    }
    return nullptr;
}

} // namespace tovel
