#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

namespace tovel::test {

// Writes text (UTF-8) to dir/relative, creating the folders on the way.
inline bool writeTextFile(const QString &dir, const QString &relative, const QByteArray &text)
{
    const QString path = QDir(dir).filePath(relative);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text) == text.size();
}

// Writes every file of a small package: relative path to content.
inline bool writePackageFiles(const QString &dir, const QMap<QString, QByteArray> &files)
{
    QDir().mkpath(dir);
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (!writeTextFile(dir, it.key(), it.value()))
            return false;
    }
    return true;
}

// A fragment shader that compiles, for packages whose shader text does not matter to a test.
inline QByteArray plainShader()
{
    return "#version 330 core\nin vec2 v_texCoord;\nout vec4 fragColor;\nuniform sampler2D u_currentTexture;\n"
           "void main() { fragColor = texture(u_currentTexture, v_texCoord); }\n";
}

} // namespace tovel::test
