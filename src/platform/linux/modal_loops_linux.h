#pragma once
// Message boxes and choosers run a loop of their own inside the main loop. Ending the program
// must reach through every such loop: EndModalLoops answers each open box as if it had been
// closed, and once the program is ending no new box opens.
#include <gtk/gtk.h>

namespace tovo::platform::linux_os {

/// Runs `dialog` until it is answered, like gtk_dialog_run. Returns the response, or
/// GTK_RESPONSE_DELETE_EVENT at once (without showing it) once EndModalLoops has been called.
int RunModalDialog(GtkDialog* dialog);

/// Closes every box that RunModalDialog is running (each answers GTK_RESPONSE_DELETE_EVENT and
/// its loop returns once the current event is handled) and refuses later ones.
void EndModalLoops();

/// How many boxes are open now.
int OpenModalLoops();

}  // namespace tovo::platform::linux_os
