/*
 * Holds the table of global actions and connects it to the stored shortcuts and to the
 * controller's methods. Loading fills m_shortcuts from the table's default keys and then from the
 * settings; listing, lookup and rebinding work on that map. A triggered action is matched by its
 * id alone, so which keys are bound plays no part in it. An id has to be spelled alike in the
 * table and in triggerAction().
 */
#include "controller/appcontroller.h"

#include "controller/settingskeys.h"
#include "files/settingsstore.h"

namespace {

// The texts are plain literals so that the table can be constexpr; they are read as Latin-1, which
// keeps labels and keys to that character set.
struct ActionRow {
    const char *id;
    const char *label;
    const char *keys;
};

// The global actions in the order the interface lists them, with their default keys.
constexpr ActionRow kActions[] = {
    {"newProject", "New project", "Ctrl+N"},
    {"open", "Open project", "Ctrl+O"},
    {"save", "Save project", "Ctrl+S"},
    {"playPause", "Play/Pause", "Space"},
    {"delete", "Delete selection", "Delete"},
    {"undo", "Undo", "Ctrl+Z"},
    {"redo", "Redo", "Ctrl+Shift+Z"},
    {"copy", "Copy selection", "Ctrl+C"},
    {"cut", "Cut selection", "Ctrl+X"},
    {"paste", "Paste at current time", "Ctrl+V"},
    {"duplicate", "Duplicate selected clip", "Ctrl+D"},
    {"split", "Split at current time", "S"},
    {"merge", "Merge adjacent clips", "Ctrl+M"},
    {"separateAudio", "Separate audio", "Ctrl+Shift+S"},
    {"unlink", "Unlink audio", "Ctrl+Shift+U"},
    {"clearSelection", "Clear selection", "Escape"},
    {"selectAll", "Select all clips", "Ctrl+A"},
    {"nudgeLeft", "Move selection left a little", "Alt+Left"},
    {"nudgeRight", "Move selection right a little", "Alt+Right"},
    {"toggleGuides", "Toggle guides", "G"},
};

// The step of one nudge; the direction comes from the sign given in triggerAction().
constexpr double kNudgeSeconds = 0.1;

// The key of an action's keys in the shortcuts group.
QString shortcutKey(const QString &actionId)
{
    // Loading and saving both build the key here, so a changed format would leave bindings stored
    // earlier unread.
    return settingskeys::shortcutsGroup + QLatin1Char('/') + actionId;
}

QHash<QString, QString> defaultShortcuts()
{
    QHash<QString, QString> table;
    for (const ActionRow &row : kActions)
        table.insert(QString::fromLatin1(row.id), QString::fromLatin1(row.keys));
    return table;
}

} // namespace

// Starts again from the defaults, so bindings changed in memory are replaced. Only ids in the
// table are looked up, and a stored entry for any other id has no effect.
void AppController::loadShortcuts()
{
    m_shortcuts = defaultShortcuts();
    for (const ActionRow &row : kActions) {
        const QString id = QString::fromLatin1(row.id);
        // An empty stored value keeps the default: clearing a binding lasts for the session only.
        const QString keys = SettingsStore::value(shortcutKey(id), m_shortcuts.value(id)).toString();
        if (!keys.isEmpty())
            m_shortcuts.insert(id, keys);
    }
}

// Walks the table instead of the hash, because a QHash has no stable order and the rows would
// change places.
QVariantList AppController::actions() const
{
    QVariantList rows;
    for (const ActionRow &row : kActions) {
        const QString id = QString::fromLatin1(row.id);
        rows.append(QVariantMap{{QStringLiteral("id"), id},
                                {QStringLiteral("label"), QString::fromLatin1(row.label)},
                                {QStringLiteral("shortcut"), m_shortcuts.value(id)}});
    }
    return rows;
}

// Gives an empty string both for an unknown id and for an action whose binding was cleared.
QString AppController::shortcutFor(const QString &actionId) const
{
    return m_shortcuts.value(actionId);
}

void AppController::setShortcut(const QString &actionId, const QString &keys)
{
    // Keeps ids from outside the table out of the map and the settings. A cleared action stays in
    // the map with empty keys, so it passes this test and can be bound again.
    if (!m_shortcuts.contains(actionId))
        return;
    // Two actions may share keys; the interface decides which one a key press runs.
    m_shortcuts.insert(actionId, keys);
    SettingsStore::setValue(shortcutKey(actionId), keys);
    // Comes last so that a listener that asks for the shortcuts again already gets the new keys.
    emit shortcutsChanged();
}

// Each id in the table has its branch here, and an unknown id does nothing. A new action needs
// both a table row and a branch, or it is listed without any effect.
void AppController::triggerAction(const QString &actionId)
{
    if (actionId == QLatin1String("newProject")) {
        // This action and the next two only emit a signal, leaving the work to whoever is
        // connected.
        emit newProjectRequested();
    } else if (actionId == QLatin1String("open")) {
        emit openRequested();
    } else if (actionId == QLatin1String("save")) {
        emit saveRequested();
    } else if (actionId == QLatin1String("playPause")) {
        togglePlayback();
    } else if (actionId == QLatin1String("delete")) {
        deleteSelectedClip();
    } else if (actionId == QLatin1String("undo")) {
        undo();
    } else if (actionId == QLatin1String("redo")) {
        redo();
    } else if (actionId == QLatin1String("clearSelection")) {
        clearSelection();
    } else if (actionId == QLatin1String("selectAll")) {
        selectAllClips();
    } else if (actionId == QLatin1String("duplicate")) {
        duplicateSelectedClip();
    } else if (actionId == QLatin1String("split")) {
        splitAtPlayhead();
    } else if (actionId == QLatin1String("merge")) {
        mergeSelectedClips();
    } else if (actionId == QLatin1String("separateAudio")) {
        separateAudioFromSelection();
    } else if (actionId == QLatin1String("unlink")) {
        unlinkSelectedClips();
    } else if (actionId == QLatin1String("copy")) {
        copySelection();
    } else if (actionId == QLatin1String("cut")) {
        cutSelection();
    } else if (actionId == QLatin1String("paste")) {
        pasteAtPlayhead();
    } else if (actionId == QLatin1String("nudgeLeft")) {
        nudgeSelection(-kNudgeSeconds);
    } else if (actionId == QLatin1String("nudgeRight")) {
        nudgeSelection(kNudgeSeconds);
    } else if (actionId == QLatin1String("toggleGuides")) {
        setGuidesEnabled(!m_guidesEnabled);
    }
}
