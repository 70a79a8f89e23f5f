// The tests' own GStreamer audio sinks, found through GST_PLUGIN_PATH:
// "vavezizsilentsink" takes sound at the pace of real playback and plays it
// into nothing, so no test reaches the machine's sound stack;
// "vavezizblockingsink" never opens, as an output stuck on a stale lock of
// the sound stack does, for the tests of that case.

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

#include <unistd.h>

#define PACKAGE "vaveziz-tests"

namespace {
GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));

GstFlowReturn discard(GstBaseSink*, GstBuffer*)
{
    return GST_FLOW_OK;
}

void describe(gpointer klass, const char* name, const char* description)
{
    gst_element_class_add_static_pad_template(GST_ELEMENT_CLASS(klass), &sinkTemplate);
    // "Sink/Audio" is what the automatic audio sink looks for.
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), name, "Sink/Audio", description, "VavezIZ tests");
    GST_BASE_SINK_CLASS(klass)->render = discard;
}
} // namespace

G_BEGIN_DECLS
typedef struct
{
    GstBaseSink parent;
} SilentSink;
typedef struct
{
    GstBaseSinkClass parent;
} SilentSinkClass;
G_DEFINE_TYPE(SilentSink, silent_sink, GST_TYPE_BASE_SINK)

typedef struct
{
    GstBaseSink parent;
} BlockingSink;
typedef struct
{
    GstBaseSinkClass parent;
} BlockingSinkClass;
G_DEFINE_TYPE(BlockingSink, blocking_sink, GST_TYPE_BASE_SINK)
G_END_DECLS

static void silent_sink_init(SilentSink* sink)
{
    gst_base_sink_set_sync(GST_BASE_SINK(sink), TRUE);
}

static void silent_sink_class_init(SilentSinkClass* klass)
{
    describe(klass, "Silent audio sink", "Plays into nothing");
}

static GstStateChangeReturn neverOpen(GstElement* element, GstStateChange transition)
{
    if (transition == GST_STATE_CHANGE_NULL_TO_READY) {
        for (;;)
            ::pause();
    }
    return GST_ELEMENT_CLASS(blocking_sink_parent_class)->change_state(element, transition);
}

static void blocking_sink_init(BlockingSink*) {}

static void blocking_sink_class_init(BlockingSinkClass* klass)
{
    describe(klass, "Blocking audio sink", "Never opens");
    GST_ELEMENT_CLASS(klass)->change_state = neverOpen;
}

// Both rank below every real sink; a test's environment ranks the one it
// wants above them (GST_PLUGIN_FEATURE_RANK).
static gboolean registerSinks(GstPlugin* plugin)
{
    return gst_element_register(plugin, "vavezizsilentsink", GST_RANK_NONE, silent_sink_get_type()) &&
           gst_element_register(plugin, "vavezizblockingsink", GST_RANK_NONE, blocking_sink_get_type());
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, vavezizsinks, "Audio sinks of the VavezIZ tests",
                  registerSinks, "1.0", "Proprietary", "VavezIZ", "https://vaveziz.jp")
