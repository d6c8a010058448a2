// A GTK 3 program that owns the clipboard for the end-to-end benchmark: it offers the text of the
// file it is given as GTK offers any text (text/plain;charset=utf-8, UTF8_STRING and the older
// kinds), then serves it until it is ended.
#include <gtk/gtk.h>

#include <stdio.h>

int main(int argc, char* argv[])
{
    gtk_init(&argc, &argv);
    if (argc != 2) {
        fprintf(stderr, "usage: gtk-owner FILE\n");
        return 2;
    }
    gchar* text = NULL;
    gsize length = 0;
    GError* error = NULL;
    if (!g_file_get_contents(argv[1], &text, &length, &error)) {
        fprintf(stderr, "gtk-owner: %s\n", error->message);
        return 1;
    }
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text, (gint)length);
    g_free(text);
    gtk_main();
    return 0;
}
