/*
 * Converts text styles to and from JSON objects, and their enumerations to and from names. The
 * style functions call the ones for accents, highlight boxes and animations; accents and boxes
 * become nested objects, while both animations are stored flat in the style object under prefixed
 * keys. Reading starts from a default-constructed value and replaces what the object supplies, so
 * partial objects are fine. Reader and writer must use the same key for a field, or its value is
 * lost on the way through a document.
 */
#include "model/textstyle.h"

#include "model/enumnames.h"
#include "model/jsonfields.h"

#include <algorithm>
#include <iterator>

namespace tovel {

namespace {

using namespace tovel::json;

// In each of these tables a name's position is its enumerator's value, here 0 left, 1 center, 2
// right. Nothing else links the two, so a new enumerator needs its name at the matching index. The
// names are stored in documents; renaming one makes existing documents fall back to the default.
const char *const kAlignNames[] = {"left", "center", "right"};
const char *const kVAlignNames[] = {"top", "middle", "bottom"};
const char *const kAnimKindNames[] = {"none",       "fade", "slideUp", "slideDown",  "slideLeft", "slideRight",
                                      "pop",        "blur", "typewriter", "rise",     "bounce",    "wave"};
const char *const kAnimEaseNames[] = {"linear", "easeOut", "easeInOut", "back"};
const char *const kAnimUnitNames[] = {"block", "word", "character", "line"};
const char *const kAnimOrderNames[] = {"forward", "backward", "centerOut", "random"};
const char *const kAccentRuleNames[] = {"none",        "firstWord",    "lastWord", "everyOther",
                                        "everyNth",    "longestWord", "randomStable", "karaoke"};

QString enumText(const QJsonObject &o, QLatin1String key)
{
    // A missing key or a value that is not a string gives an empty string, which matches no name
    // in the tables, so the caller ends up with the enumeration's default.
    return o.value(key).toString();
}

// Reads the six fields of one animation from keys made of the prefix and a suffix: "animIn" and
// "DurationUs" give "animInDurationUs". This keeps the in and out animations apart within one
// object.
void readAnimation(const QJsonObject &o, const char *prefix, TextAnimation &anim)
{
    const QByteArray p(prefix);
    const auto key = [&](const char *suffix) { return p + suffix; };
    // The keys need named variables because QLatin1String only points at the characters; they must
    // outlive the reads below.
    const QByteArray kind = key("Kind"), duration = key("DurationUs"), ease = key("Ease"), unit = key("Unit"),
                     stagger = key("StaggerUs"), order = key("Order");
    // The four enumerations fall back to the fixed default of their ...FromString function, not to
    // what anim held before; only the two times keep the passed-in value. For a fresh
    // TextAnimation both come to the same.
    anim.kind = textAnimKindFromString(enumText(o, QLatin1String(kind)));
    anim.durationUs = readTime(o, QLatin1String(duration), anim.durationUs);
    anim.ease = textAnimEaseFromString(enumText(o, QLatin1String(ease)));
    anim.unit = textAnimUnitFromString(enumText(o, QLatin1String(unit)));
    anim.staggerUs = readTime(o, QLatin1String(stagger), anim.staggerUs);
    anim.order = textAnimOrderFromString(enumText(o, QLatin1String(order)));
}

// Counterpart of readAnimation(): the suffixes must match the ones there. It adds to an object
// that already holds the other style keys.
void writeAnimation(QJsonObject &o, const char *prefix, const TextAnimation &anim)
{
    const QString p = QLatin1String(prefix);
    o.insert(p + QLatin1String("Kind"), textAnimKindToString(anim.kind));
    o.insert(p + QLatin1String("DurationUs"), qint64(anim.durationUs));
    o.insert(p + QLatin1String("Ease"), textAnimEaseToString(anim.ease));
    o.insert(p + QLatin1String("Unit"), textAnimUnitToString(anim.unit));
    o.insert(p + QLatin1String("StaggerUs"), qint64(anim.staggerUs));
    o.insert(p + QLatin1String("Order"), textAnimOrderToString(anim.order));
}

} // namespace

// The fallback in each of these pairs equals the member initializer of the struct that uses the
// enumeration. Changing one without the other would make an empty object and an object lacking
// just that key read differently.
TextAlign textAlignFromString(const QString &text) { return enumFromString(text, kAlignNames, TextAlign::center); }
QString textAlignToString(TextAlign value) { return enumToString(value, kAlignNames, TextAlign::center); }
TextVAlign textVAlignFromString(const QString &text) { return enumFromString(text, kVAlignNames, TextVAlign::middle); }
QString textVAlignToString(TextVAlign value) { return enumToString(value, kVAlignNames, TextVAlign::middle); }
TextAnimKind textAnimKindFromString(const QString &text)
{
    return enumFromString(text, kAnimKindNames, TextAnimKind::none);
}
QString textAnimKindToString(TextAnimKind value) { return enumToString(value, kAnimKindNames, TextAnimKind::none); }
TextAnimEase textAnimEaseFromString(const QString &text)
{
    // The default here is easeOut and not the first entry of the table, so an unknown name does
    // not become "linear".
    return enumFromString(text, kAnimEaseNames, TextAnimEase::easeOut);
}
QString textAnimEaseToString(TextAnimEase value) { return enumToString(value, kAnimEaseNames, TextAnimEase::easeOut); }
TextAnimUnit textAnimUnitFromString(const QString &text)
{
    return enumFromString(text, kAnimUnitNames, TextAnimUnit::block);
}
QString textAnimUnitToString(TextAnimUnit value) { return enumToString(value, kAnimUnitNames, TextAnimUnit::block); }
TextAnimOrder textAnimOrderFromString(const QString &text)
{
    return enumFromString(text, kAnimOrderNames, TextAnimOrder::forward);
}
QString textAnimOrderToString(TextAnimOrder value)
{
    return enumToString(value, kAnimOrderNames, TextAnimOrder::forward);
}
TextAccentRule textAccentRuleFromString(const QString &text)
{
    return enumFromString(text, kAccentRuleNames, TextAccentRule::none);
}
QString textAccentRuleToString(TextAccentRule value)
{
    return enumToString(value, kAccentRuleNames, TextAccentRule::none);
}

// Overlays the keys present in the object on the fallback. An object holding only "radius" changes
// the radius and leaves the fallback's enabled flag, colour and padding in place.
TextHighlightBox textHighlightBoxFromJson(const QJsonObject &o, const TextHighlightBox &fallback)
{
    TextHighlightBox box = fallback;
    if (o.isEmpty())
        return box;
    box.enabled = readBool(o, QLatin1String("enabled"), box.enabled);
    box.color = readColor(o, QLatin1String("color"), box.color);
    box.padding = readDouble(o, QLatin1String("padding"), box.padding);
    box.radius = readDouble(o, QLatin1String("radius"), box.radius);
    return box;
}

QJsonObject textHighlightBoxToJson(const TextHighlightBox &box)
{
    return QJsonObject{
        {QLatin1String("enabled"), box.enabled},
        {QLatin1String("color"), colorText(box.color)},
        {QLatin1String("padding"), box.padding},
        {QLatin1String("radius"), box.radius},
    };
}

// Starts from a default accent, whose rule is none, so a document without an "accent" object
// yields a style that accents no words.
TextAccent textAccentFromJson(const QJsonObject &o)
{
    TextAccent a;
    if (o.isEmpty())
        return a;
    a.rule = textAccentRuleFromString(enumText(o, QLatin1String("rule")));
    a.n = readInt(o, QLatin1String("n"), a.n);
    a.phase = readInt(o, QLatin1String("phase"), a.phase);
    a.colorEnabled = readBool(o, QLatin1String("colorEnabled"), a.colorEnabled);
    a.color = readColor(o, QLatin1String("color"), a.color);
    a.sizeScale = readDouble(o, QLatin1String("sizeScale"), a.sizeScale);
    a.outlineEnabled = readBool(o, QLatin1String("outlineEnabled"), a.outlineEnabled);
    a.outlineWidth = readDouble(o, QLatin1String("outlineWidth"), a.outlineWidth);
    a.outlineColor = readColor(o, QLatin1String("outlineColor"), a.outlineColor);
    // A missing or mistyped "highlight" becomes an empty object through toObject(), and the box
    // reader then hands back the default, disabled box.
    a.highlight = textHighlightBoxFromJson(o.value(QLatin1String("highlight")).toObject(), a.highlight);
    return a;
}

// Writes the fields whatever the rule is, so colour, outline and box settings survive while the
// rule is none or the matching switch is off.
QJsonObject textAccentToJson(const TextAccent &a)
{
    return QJsonObject{
        {QLatin1String("rule"), textAccentRuleToString(a.rule)},
        {QLatin1String("n"), a.n},
        {QLatin1String("phase"), a.phase},
        {QLatin1String("colorEnabled"), a.colorEnabled},
        {QLatin1String("color"), colorText(a.color)},
        {QLatin1String("sizeScale"), a.sizeScale},
        {QLatin1String("outlineEnabled"), a.outlineEnabled},
        {QLatin1String("outlineWidth"), a.outlineWidth},
        {QLatin1String("outlineColor"), colorText(a.outlineColor)},
        {QLatin1String("highlight"), textHighlightBoxToJson(a.highlight)},
    };
}

// Builds the style in one pass over the keys. Values outside the allowed range are clamped instead
// of rejected, so the caller gets a usable style and no error report.
TextStyle textStyleFromJson(const QJsonObject &o)
{
    TextStyle s;
    if (o.isEmpty())
        return s;
    s.packId = readString(o, QLatin1String("packId"), s.packId);
    s.fontFamily = readString(o, QLatin1String("fontFamily"), s.fontFamily);
    s.pixelSize = readInt(o, QLatin1String("pixelSize"), s.pixelSize);
    // The presence of the key decides, not its type: a mistyped "fontWeight" keeps 700 and "bold"
    // is not consulted. A weight of 950 is read as 900. Without the key, "bold": false gives 400,
    // and a missing "bold" gives 700.
    if (o.contains(QLatin1String("fontWeight")))
        s.fontWeight = std::clamp(readInt(o, QLatin1String("fontWeight"), s.fontWeight), 100, 900);
    else
        s.fontWeight = readBool(o, QLatin1String("bold"), true) ? 700 : 400; // older documents
    s.italic = readBool(o, QLatin1String("italic"), s.italic);
    s.color = readColor(o, QLatin1String("color"), s.color);
    s.align = textAlignFromString(enumText(o, QLatin1String("align")));
    s.valign = textVAlignFromString(enumText(o, QLatin1String("valign")));
    s.wordWrap = readBool(o, QLatin1String("wordWrap"), s.wordWrap);
    s.lineHeight = readDouble(o, QLatin1String("lineHeight"), s.lineHeight);
    s.letterSpacing = readDouble(o, QLatin1String("letterSpacing"), s.letterSpacing);
    s.outlineWidth = readDouble(o, QLatin1String("outlineWidth"), s.outlineWidth);
    s.outlineColor = readColor(o, QLatin1String("outlineColor"), s.outlineColor);
    s.shadowEnabled = readBool(o, QLatin1String("shadowEnabled"), s.shadowEnabled);
    s.shadowOffsetX = readDouble(o, QLatin1String("shadowOffsetX"), s.shadowOffsetX);
    s.shadowOffsetY = readDouble(o, QLatin1String("shadowOffsetY"), s.shadowOffsetY);
    // Limited because the blur sets how large the picture gets: 250 is read as 100, which still
    // adds 200 pixels on every side, and a negative value becomes 0.
    s.shadowBlur = std::clamp(readDouble(o, QLatin1String("shadowBlur"), s.shadowBlur), 0.0, kMaxTextBlurRadius);
    s.shadowOpacity = readDouble(o, QLatin1String("shadowOpacity"), s.shadowOpacity);
    s.shadowColor = readColor(o, QLatin1String("shadowColor"), s.shadowColor);
    s.glowEnabled = readBool(o, QLatin1String("glowEnabled"), s.glowEnabled);
    s.glowColor = readColor(o, QLatin1String("glowColor"), s.glowColor);
    // Same limit as the shadow blur, since the glow widens the picture in the same way.
    s.glowRadius = std::clamp(readDouble(o, QLatin1String("glowRadius"), s.glowRadius), 0.0, kMaxTextBlurRadius);
    s.glowOpacity = readDouble(o, QLatin1String("glowOpacity"), s.glowOpacity);
    s.boxEnabled = readBool(o, QLatin1String("boxEnabled"), s.boxEnabled);
    s.boxColor = readColor(o, QLatin1String("boxColor"), s.boxColor);
    s.boxPadding = readDouble(o, QLatin1String("boxPadding"), s.boxPadding);
    s.boxRadius = readDouble(o, QLatin1String("boxRadius"), s.boxRadius);
    // The style's own default box serves as fallback, so a missing object leaves word boxes
    // switched off.
    s.wordHighlight = textHighlightBoxFromJson(o.value(QLatin1String("wordHighlight")).toObject(), s.wordHighlight);
    s.underlineEnabled = readBool(o, QLatin1String("underlineEnabled"), s.underlineEnabled);
    s.underlineColor = readColor(o, QLatin1String("underlineColor"), s.underlineColor);
    s.underlineWidth = readDouble(o, QLatin1String("underlineWidth"), s.underlineWidth);
    s.underlineOffset = readDouble(o, QLatin1String("underlineOffset"), s.underlineOffset);
    s.accent = textAccentFromJson(o.value(QLatin1String("accent")).toObject());
    // Both calls get the whole style object, not a nested one; the prefix alone tells them which
    // keys to take.
    readAnimation(o, "animIn", s.animIn);
    readAnimation(o, "animOut", s.animOut);
    return s;
}

// Writes the complete style, defaults included, so a later change of a default in the struct does
// not alter styles already saved. Values go out as they are: the limits on weight, shadow blur and
// glow radius apply on reading, so a shadow blur of 150 set in memory comes back as 100.
QJsonObject textStyleToJson(const TextStyle &s)
{
    // The weight is written as a number only; "bold" is not produced, which leaves that branch of
    // the reader to documents lacking "fontWeight".
    QJsonObject o{
        {QLatin1String("packId"), s.packId},
        {QLatin1String("fontFamily"), s.fontFamily},
        {QLatin1String("pixelSize"), s.pixelSize},
        {QLatin1String("fontWeight"), s.fontWeight},
        {QLatin1String("italic"), s.italic},
        {QLatin1String("color"), colorText(s.color)},
        {QLatin1String("align"), textAlignToString(s.align)},
        {QLatin1String("valign"), textVAlignToString(s.valign)},
        {QLatin1String("wordWrap"), s.wordWrap},
        {QLatin1String("lineHeight"), s.lineHeight},
        {QLatin1String("letterSpacing"), s.letterSpacing},
        {QLatin1String("outlineWidth"), s.outlineWidth},
        {QLatin1String("outlineColor"), colorText(s.outlineColor)},
        {QLatin1String("shadowEnabled"), s.shadowEnabled},
        {QLatin1String("shadowOffsetX"), s.shadowOffsetX},
        {QLatin1String("shadowOffsetY"), s.shadowOffsetY},
        {QLatin1String("shadowBlur"), s.shadowBlur},
        {QLatin1String("shadowOpacity"), s.shadowOpacity},
        {QLatin1String("shadowColor"), colorText(s.shadowColor)},
        {QLatin1String("glowEnabled"), s.glowEnabled},
        {QLatin1String("glowColor"), colorText(s.glowColor)},
        {QLatin1String("glowRadius"), s.glowRadius},
        {QLatin1String("glowOpacity"), s.glowOpacity},
        {QLatin1String("boxEnabled"), s.boxEnabled},
        {QLatin1String("boxColor"), colorText(s.boxColor)},
        {QLatin1String("boxPadding"), s.boxPadding},
        {QLatin1String("boxRadius"), s.boxRadius},
        {QLatin1String("wordHighlight"), textHighlightBoxToJson(s.wordHighlight)},
        {QLatin1String("underlineEnabled"), s.underlineEnabled},
        {QLatin1String("underlineColor"), colorText(s.underlineColor)},
        {QLatin1String("underlineWidth"), s.underlineWidth},
        {QLatin1String("underlineOffset"), s.underlineOffset},
        {QLatin1String("accent"), textAccentToJson(s.accent)},
    };
    // Added after the initializer list because their keys are put together at run time.
    writeAnimation(o, "animIn", s.animIn);
    writeAnimation(o, "animOut", s.animOut);
    return o;
}

} // namespace tovel
