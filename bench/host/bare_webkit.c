/* Reference for the host benchmarks: the smallest WebKitGTK program that does what the launcher's
 * start does for one page: a 590 x 540 window, one custom scheme answering from memory, load a
 * page, print the time from process start to "load finished". With "--bridge N" the page makes N
 * synchronous POST requests to the scheme (answered at once) and reports their timings the same way
 * the launcher's bridge benchmark does. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

static double start_ms;
static const char* page_bytes;
static gsize page_len;

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static void answer(WebKitURISchemeRequest* request, const char* bytes, gsize len,
                   const char* mime) {
    GInputStream* stream =
        g_memory_input_stream_new_from_data(g_memdup2(bytes, len), (gssize)len, g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)len, mime);
    g_object_unref(stream);
}

static void on_scheme(WebKitURISchemeRequest* request, gpointer data) {
    (void)data;
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (path && strcmp(path, "call") == 0) {
        GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
        if (body) {
            char buffer[4096];
            while (g_input_stream_read(body, buffer, sizeof buffer, NULL, NULL) > 0) {
            }
            g_object_unref(body);
        }
        answer(request, "T1.2.2", 6, "text/plain");
        return;
    }
    if (path && strcmp(path, "painted") == 0) {
        /* The page's first frame: the page's own clock reading (ms since 1970) in the body. */
        GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
        char at[64] = {0};
        if (body) {
            g_input_stream_read(body, at, sizeof at - 1, NULL, NULL);
            g_object_unref(body);
        }
        printf("painted at %s\n", at);
        fflush(stdout);
        answer(request, "N", 1, "text/plain");
        return;
    }
    if (path && strcmp(path, "report") == 0) {
        GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
        GString* text = g_string_new(NULL);
        if (body) {
            char buffer[4096];
            gssize n;
            while ((n = g_input_stream_read(body, buffer, sizeof buffer, NULL, NULL)) > 0)
                g_string_append_len(text, buffer, n);
            g_object_unref(body);
        }
        printf("report %s\n", text->str);
        fflush(stdout);
        g_string_free(text, TRUE);
        answer(request, "N", 1, "text/plain");
        gtk_main_quit();
        return;
    }
    answer(request, page_bytes, page_len, "text/html");
}

static void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    (void)view;
    (void)data;
    if (event == WEBKIT_LOAD_FINISHED) {
        printf("loaded after %.1f ms\n", now_ms() - start_ms);
        fflush(stdout);
    }
}

int main(int argc, char** argv) {
    start_ms = now_ms();
    if (argc < 2) {
        fprintf(stderr, "usage: bare_webkit PAGE.html\n");
        return 2;
    }
    GError* error = NULL;
    gchar* contents = NULL;
    if (!g_file_get_contents(argv[1], &contents, &page_len, &error)) {
        fprintf(stderr, "bare_webkit: %s\n", error->message);
        return 1;
    }
    page_bytes = contents;
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_security_manager_register_uri_scheme_as_local(
        webkit_web_context_get_security_manager(context), "bench");
    webkit_web_context_register_uri_scheme(context, "bench", on_scheme, NULL, NULL);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 590, 540);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench:page");
    gtk_main();
    return 0;
}
