/*
 * Opens libavfilter at run time and fills a table of its functions, which callers get from
 * AvFilterLibrary::get. The first call runs load, which opens the library, resolves each name and
 * compares the major version; the result, good or bad, is kept for all later calls.
 */
#include "media/avfilterlibrary.h"

#include <QLibrary>

#include <type_traits>

namespace {

struct Loaded {
    AvFilterLibrary functions;
    QString error;
    bool ok = false;
};

// Each early return leaves ok false with the reason in error; ok is set only after every check has
// passed.
Loaded load()
{
    Loaded loaded;
    // Never unloaded, not even by Qt's clean-up of its libraries at exit: graphs made from it may
    // live until the process ends.
    QLibrary library(QStringLiteral("avfilter"), LIBAVFILTER_VERSION_MAJOR);
    // The hint only takes effect when set before load().
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        loaded.error = QStringLiteral("libavfilter could not be opened: %1").arg(library.errorString());
        return loaded;
    }
    AvFilterLibrary &f = loaded.functions;
    bool resolved = true;
    // Goes on after a missing function but reports only the first one.
    const auto resolve = [&library, &resolved, &loaded](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        if (!function && resolved) {
            resolved = false;
            loaded.error = QStringLiteral("libavfilter has no function %1").arg(QLatin1String(name));
        }
    };
// One name gives both the table field and the symbol looked up, so the two cannot differ.
#define TOVEL_RESOLVE(name) resolve(f.name, #name)
    TOVEL_RESOLVE(avfilter_version);
    TOVEL_RESOLVE(avfilter_get_by_name);
    TOVEL_RESOLVE(avfilter_graph_alloc);
    TOVEL_RESOLVE(avfilter_graph_alloc_filter);
    TOVEL_RESOLVE(avfilter_graph_create_filter);
    TOVEL_RESOLVE(avfilter_graph_parse_ptr);
    TOVEL_RESOLVE(avfilter_graph_config);
    TOVEL_RESOLVE(avfilter_graph_free);
    TOVEL_RESOLVE(avfilter_init_str);
    TOVEL_RESOLVE(avfilter_link);
    TOVEL_RESOLVE(avfilter_inout_alloc);
    TOVEL_RESOLVE(avfilter_inout_free);
    TOVEL_RESOLVE(av_buffersrc_parameters_alloc);
    TOVEL_RESOLVE(av_buffersrc_parameters_set);
    TOVEL_RESOLVE(av_buffersrc_add_frame_flags);
    TOVEL_RESOLVE(av_buffersink_get_frame);
#undef TOVEL_RESOLVE
    // Must precede the version check, which calls through the table and would otherwise use a null
    // pointer.
    if (!resolved)
        return loaded;
    // The structures the headers describe change with the major version.
    const unsigned major = AV_VERSION_MAJOR(f.avfilter_version());
    if (major != LIBAVFILTER_VERSION_MAJOR) {
        loaded.error = QStringLiteral("libavfilter %1 was opened where %2 was built against")
                           .arg(major)
                           .arg(LIBAVFILTER_VERSION_MAJOR);
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

} // namespace

const AvFilterLibrary *AvFilterLibrary::get(QString *error)
{
    // The language runs this initialiser once, with other threads waiting for it. A failure is
    // therefore logged once and not retried, though each caller still receives its text.
    static const Loaded loaded = [] {
        Loaded result = load();
        if (!result.ok)
            qWarning("%s", qPrintable(result.error));
        return result;
    }();
    if (!loaded.ok) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.functions;
}
