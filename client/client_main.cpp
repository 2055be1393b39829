// The client program: a window through which one person plays.
#include "client_app.h"

wxIMPLEMENT_APP(tolvane::client::TolvaneClient);
