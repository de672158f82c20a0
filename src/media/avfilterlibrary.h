#pragma once

#include <QString>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

// libavfilter, opened on the first filter graph rather than linked: it maps a long chain of
// libraries (speech voices, GPU and audio plug-in hosts) that an editor which has filtered nothing
// yet has no use for. Its functions are called through this table, under their own names.
struct AvFilterLibrary {
    decltype(&::avfilter_version) avfilter_version = nullptr;
    decltype(&::avfilter_get_by_name) avfilter_get_by_name = nullptr;
    decltype(&::avfilter_graph_alloc) avfilter_graph_alloc = nullptr;
    decltype(&::avfilter_graph_alloc_filter) avfilter_graph_alloc_filter = nullptr;
    decltype(&::avfilter_graph_create_filter) avfilter_graph_create_filter = nullptr;
    decltype(&::avfilter_graph_parse_ptr) avfilter_graph_parse_ptr = nullptr;
    decltype(&::avfilter_graph_config) avfilter_graph_config = nullptr;
    decltype(&::avfilter_graph_free) avfilter_graph_free = nullptr;
    decltype(&::avfilter_init_str) avfilter_init_str = nullptr;
    decltype(&::avfilter_link) avfilter_link = nullptr;
    decltype(&::avfilter_inout_alloc) avfilter_inout_alloc = nullptr;
    decltype(&::avfilter_inout_free) avfilter_inout_free = nullptr;
    decltype(&::av_buffersrc_parameters_alloc) av_buffersrc_parameters_alloc = nullptr;
    decltype(&::av_buffersrc_parameters_set) av_buffersrc_parameters_set = nullptr;
    decltype(&::av_buffersrc_add_frame_flags) av_buffersrc_add_frame_flags = nullptr;
    decltype(&::av_buffersink_get_frame) av_buffersink_get_frame = nullptr;

    // The library of the major version built against, opened and resolved once on any thread; null
    // where it cannot be, with why in `error`.
    static const AvFilterLibrary *get(QString *error = nullptr);
};
