#pragma once

// Content packages for the controller's effect, template and catalogue tests, written into a test's
// folder beside the shared fixture effects (support/packages): installContentPackages() points the
// effect, audio effect and template catalogues at them, clearContentPackages() empties all three.
//
// Video effects: color_tint and two_pass_blur (the shared fixtures: GPU, a switch and a fixed
// value; a thumbnail), rgb_split (drawn by the compositor, no parameters), hue_shift (an FFmpeg
// filter whose fixed "h" a parameter default overrides, a switch whose default is 0.8).
// Audio effects: echo_room (space, icon and thumbnail, a switch), radio (transmission), odd (a
// category the catalogue has no label for).
// Templates: glow_pulse (two tracks using both fixture effects, beat sync, a cut-out, a
// thumbnail), double_blur (one effect twice), tint_only (an effect without thumbnail, default sync).

#include "compositor/effectcatalog.h"
#include "compositor/effecttemplatecatalog.h"
#include "playback/audiofx/audioeffectcatalog.h"
#include "support/packagefixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

namespace tovel::test {

inline void writeContentFiles(const QString &root, const QMap<QString, QByteArray> &files)
{
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QString path = QDir(root).filePath(it.key());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
}

inline QByteArray pngBytes()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

inline void installContentPackages(const QString &root)
{
    writeContentFiles(
        root,
        {{"effects/rgb/effect.json", R"({"backend": "compositor", "id": "rgb_split", "category": "glitch", "order": 5})"},
         {"effects/hue/effect.json",
          R"({"backend": "libav", "id": "hue_shift", "displayName": "Hue Shift", "category": "Colour Lab",
              "order": 6, "filterName": "hue", "fixedParams": {"h": 99, "s": 1},
              "parameters": [{"key": "h", "label": "Hue", "min": -180, "max": 180, "default": 3},
                             {"key": "mono", "label": "Mono", "type": "bool", "default": 0.8}]})"},
         {"audio/echo/audio-effect.json",
          R"({"backend": "juce", "id": "echo_room", "displayName": "Echo Room", "category": "space", "order": 1,
              "processor": "echo", "icon": "waves",
              "parameters": [{"key": "delay", "label": "Delay", "min": 10, "max": 2000, "default": 250},
                             {"key": "sync", "label": "Sync", "type": "bool", "default": 1}]})"},
         {"audio/echo/thumbnail.png", pngBytes()},
         {"audio/radio/audio-effect.json",
          R"({"backend": "juce", "id": "radio", "displayName": "Radio", "category": "transmission", "order": 2,
              "processor": "walkie"})"},
         {"audio/odd/audio-effect.json",
          R"({"backend": "juce", "id": "odd", "category": "warble", "order": 3, "processor": "tremolo"})"},
         {"templates/glow/template.json",
          R"({"id": "glow_pulse", "displayName": "Glow Pulse", "category": "Hype & Fun", "order": 1, "sync": "beat",
              "requiresSegmentation": true,
              "tracks": [{"role": "background", "layers": [{"effectId": "color_tint"}, {"effectId": "two_pass_blur"}]},
                         {"role": "foreground", "layers": [{"effectId": "two_pass_blur"}]}]})"},
         {"templates/glow/thumbnail.png", pngBytes()},
         {"templates/double/template.json",
          R"({"id": "double_blur", "displayName": "Double Blur", "category": "dreamy", "order": 2,
              "layers": [{"effectId": "two_pass_blur"}, {"effectId": "two_pass_blur"}]})"},
         {"templates/tint/template.json",
          R"({"id": "tint_only", "displayName": "Tint Only", "category": "Hype & Fun", "order": 3,
              "layers": [{"effectId": "color_tint"}]})"}});
    EffectCatalog::reload({packageFixturePath("effects"), QDir(root).filePath("effects")});
    AudioEffectCatalog::reload({QDir(root).filePath("audio")});
    EffectTemplateCatalog::reload({QDir(root).filePath("templates")});
}

inline void clearContentPackages(const QString &root)
{
    const QString none = QDir(root).filePath("none");
    EffectTemplateCatalog::reload({none});
    AudioEffectCatalog::reload({none});
    EffectCatalog::reload({none});
}

} // namespace tovel::test
