#pragma once

#include <QSet>
#include <QString>
#include <QVariantMap>

namespace tovel {
struct EffectInstance;
}

// Escapes text for an FFmpeg filter-graph description: first as an option value (':', '\\', '\''),
// then at the graph level ('[', ']', ',', ';', '\\', '\''), so that FFmpeg reads it back as one name,
// key or value.
QString escapeFilterGraphText(const QString &text);

// "name=key=value:key=value" from the entries of values (in key order) whose value text is not
// empty; the name alone when there is none; empty for an empty name. Keys in escapedKeys, and their
// values, came from a project and are escaped; everything else is inserted as it stands.
QString formatFilterArgs(const QString &filterName, const QVariantMap &values,
                         const QSet<QString> &escapedKeys = QSet<QString>());

// Replaces every "{{key}}" of the template by the value text of that key (escaped when the key is in
// escapedKeys); placeholders without a value stay as written.
QString substituteGraphTemplate(QString graphTemplate, const QVariantMap &values,
                                const QSet<QString> &escapedKeys = QSet<QString>());

// The filter an effect names directly, with its own parameters as options, all escaped.
QString formatFilterSpec(const tovel::EffectInstance &instance);

// The names of the filters a filter description uses ("scale=w=2,hue=h=1" gives scale and hue).
QStringList filterNamesOfGraph(const QString &graph);

// Filters an effect from a project may name directly without a package declaring them: picture-only
// filters that read and write no files.
bool isBuiltinAllowedFilter(const QString &name);

// Whether an option key that an effect from a project supplies may reach FFmpeg: a plain option name
// (letters, digits, '_' and '-') that does not name a file or a URL.
bool isSafeFilterOptionKey(const QString &key);
