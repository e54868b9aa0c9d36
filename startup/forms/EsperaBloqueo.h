#pragma once
// Any wait of the windows' thread for another program's lock that no
// save, load or request of its own watches (a settings or status-bar
// write, a script's statement, a lookup's write): the window stays alive,
// and once the wait has lasted a moment the progress notice shows with its
// Cancelar, as a save's wait does. Cancelar stops the statement, which
// fails as stopped and changes nothing. Installed once for the program by
// the notice's own module (Dll_Display.cpp).
void InstalaEsperaBloqueo();
