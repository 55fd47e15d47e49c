/* Web process extension of the launcher's views: the pages address their own files with "file:"
 * URLs ("file:///tova:Index.html", "file:tova:ui/main.js", "file:/images/...",
 * "file:/cache/icon/..."). Every "file:" request of a page is sent to the program's "tova:" scheme
 * instead, carrying the original text after the "tova:" prefix, so the host answers it and the
 * real file system is never read by a page. A request of any scheme that leaves the process
 * (http, https, ftp, ws, a file share...) is cancelled: the pages need nothing from outside but the
 * project's latest-release record of the update check, and a theme or a text that slipped into a
 * page must not reach the network.
 * While the launcher is hidden the program asks, with the message "tovo-release-memory", for the
 * memory the page can do without: the script engine collects its garbage and the heap is trimmed.
 */
#include <JavaScriptCore/JSBase.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit-web-extension.h>

/* The schemes a page may load: its own, and those answered inside the web process without a
 * request (the search worker's blob:, data:, about:blank). */
static gboolean is_own_scheme(const char* uri) {
    static const char* const kOwn[] = {"tova", "file", "blob", "data", "about"};
    char* scheme = uri ? g_uri_parse_scheme(uri) : NULL;
    gboolean own = FALSE;
    for (size_t i = 0; scheme && !own && i < G_N_ELEMENTS(kOwn); i++)
        own = g_ascii_strcasecmp(scheme, kOwn[i]) == 0;
    g_free(scheme);
    return own;
}

/* The one address outside the program a page may reach (the launcher page's update check reads
 * it, adding a query of its own); its policy allows no other. The same as kReleaseRecordUrl of
 * webhost/webview_bridge.h, which a unit test holds the pages and this file to. */
static const char kReleaseRecord[] = "https://example.com/tovo/releases/latest.json";

static gboolean is_release_record(const char* uri) {
    const size_t n = sizeof kReleaseRecord - 1;
    return uri && strncmp(uri, kReleaseRecord, n) == 0 && (uri[n] == '\0' || uri[n] == '?');
}

static gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                                WebKitURIResponse* redirected, gpointer user_data) {
    (void)redirected;
    (void)user_data;
    const char* uri = webkit_uri_request_get_uri(request);
    const char* document = webkit_web_page_get_uri(page);
    if (!is_own_scheme(uri)) return !is_release_record(uri); /* anything else is cancelled */
    /* The page's own document arrives with its bytes already supplied by the host, under its
     * "file:" address; everything else it loads goes to the host. */
    if (document && strcmp(uri, document) == 0) return FALSE;
    if (g_ascii_strncasecmp(uri, "file:", 5) == 0) {
        char* rewritten = g_strconcat("tova:", uri, NULL);
        webkit_uri_request_set_uri(request, rewritten);
        g_free(rewritten);
    }
    return FALSE;
}

/* Set in the environment of a test to see the message arrive (a line on stderr per message). */
static gboolean trace_enabled(void) {
    return g_getenv("TOVO_TRACE") != NULL;
}

static gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message,
                                gpointer user_data) {
    (void)user_data;
    if (g_strcmp0(webkit_user_message_get_name(message), "tovo-release-memory") != 0) return FALSE;
    /* The C interface is the one that offers a collection on request. */
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    JSGlobalContextRef context = frame ? webkit_frame_get_javascript_global_context(frame) : NULL;
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (context) JSGarbageCollect(context);
    malloc_trim(0);
    if (trace_enabled()) fprintf(stderr, "tovo-webext: memory released\n");
    return TRUE;
}

static void on_page_created(WebKitWebExtension* extension, WebKitWebPage* page,
                            gpointer user_data) {
    (void)extension;
    (void)user_data;
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), NULL);
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), NULL);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), NULL);
}
