/* Web process extension of the launcher's views: the pages address their own files with "file:"
 * URLs ("file:///tova:Index.html", "file:tova:ui/main.js", "file:/images/...",
 * "file:/cache/icon/..."). Every "file:" request of a page is sent to the program's "tova:" scheme
 * instead, carrying the original text after the "tova:" prefix, so the host answers it and the
 * real file system is never read by a page. */
#include <string.h>
#include <webkit2/webkit-web-extension.h>

static gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                                WebKitURIResponse* redirected, gpointer user_data) {
    (void)redirected;
    (void)user_data;
    const char* uri = webkit_uri_request_get_uri(request);
    const char* document = webkit_web_page_get_uri(page);
    /* The page's own document arrives with its bytes already supplied by the host, under its
     * "file:" address; everything else it loads goes to the host. */
    if (uri && document && strcmp(uri, document) == 0) return FALSE;
    if (uri && g_ascii_strncasecmp(uri, "file:", 5) == 0) {
        char* rewritten = g_strconcat("tova:", uri, NULL);
        webkit_uri_request_set_uri(request, rewritten);
        g_free(rewritten);
    }
    return FALSE;
}

static void on_page_created(WebKitWebExtension* extension, WebKitWebPage* page,
                            gpointer user_data) {
    (void)extension;
    (void)user_data;
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), NULL);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), NULL);
}
