// Whether the windows can open: the display the environment names is
// tried before the application object is made, because Qt aborts (with a
// core dump and several lines of plugin text) when it cannot reach it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pantalla {

// An environment variable's value; nullopt when it is not set.
using Variable = std::function<std::optional<std::string>(const char *nombre)>;

// The process's own environment.
std::optional<std::string> VariableDelProceso(const char *nombre);

// Qt's own folder of platform plugins.
std::string CarpetaPlataformasDeQt();

// Empty when a platform Qt will try can open (a platform that needs no
// display, offscreen, vnc ..., is Qt's to open when its plugin is
// installed); else why none can, for the one line the program ends with
// ("DISPLAY :99 no responde"). args are the program's arguments after its
// name; carpetaQt is where Qt's platform plugins are.
std::string SinPantalla(const std::vector<std::string> &args, const Variable &variable = VariableDelProceso,
                        const std::string &carpetaQt = CarpetaPlataformasDeQt());

// The probes: an X server that takes a client (the handshake with its
// authorisation), a Wayland compositor's socket that takes a connection.
// The X client is kept until Suelta: an X server left without clients
// resets (Xvfb, as xvfb-run starts it), and Qt's own client, coming right
// after, would find it resetting.
bool XAlcanzable(const std::string &display);
bool WaylandAlcanzable(const std::string &ruta);
// Closes the X client the probe kept, once the application has its own.
void Suelta();

} // namespace pantalla
