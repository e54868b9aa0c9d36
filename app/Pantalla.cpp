#include "app/Pantalla.h"

#include <QLibraryInfo>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace pantalla {

namespace {

std::string Valor(const Variable &variable, const char *nombre)
{
    return variable(nombre).value_or(std::string());
}

// The value after "-name" (or "--name", which Qt takes as well).
std::optional<std::string> Opcion(const std::vector<std::string> &args, const char *nombre)
{
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        std::string a = args[i];
        if (a.rfind("--", 0) == 0)
            a.erase(0, 1);
        if (a == nombre)
            return args[i + 1];
    }
    return std::nullopt;
}

xcb_connection_t *&Retenida()
{
    static xcb_connection_t *c = nullptr;
    return c;
}

// "wayland;xcb:opcion" -> wayland, xcb: the plugins Qt tries, in order.
std::vector<std::string> Plataformas(const std::string &lista)
{
    std::vector<std::string> nombres;
    std::size_t desde = 0;
    while (desde <= lista.size()) {
        std::size_t hasta = lista.find(';', desde);
        if (hasta == std::string::npos)
            hasta = lista.size();
        std::string p = lista.substr(desde, hasta - desde);
        p = p.substr(0, p.find(':'));
        p.erase(std::remove_if(p.begin(), p.end(), [](unsigned char c) { return std::isspace(c); }), p.end());
        std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (!p.empty())
            nombres.push_back(p);
        desde = hasta + 1;
    }
    return nombres;
}

// Whether a platform plugin named p is in one of the folders Qt looks in:
// -platformpluginpath, QT_QPA_PLATFORM_PLUGIN_PATH, the platforms folder
// of each QT_PLUGIN_PATH entry, then Qt's own.
bool PluginInstalado(const std::string &p, const std::vector<std::string> &args, const Variable &variable,
                     const std::string &carpetaQt)
{
    std::vector<std::string> carpetas;
    if (const std::optional<std::string> o = Opcion(args, "-platformpluginpath"))
        carpetas.push_back(*o);
    if (const std::string v = Valor(variable, "QT_QPA_PLATFORM_PLUGIN_PATH"); !v.empty())
        carpetas.push_back(v);
    const std::string rutas = Valor(variable, "QT_PLUGIN_PATH");
    for (std::size_t desde = 0; desde < rutas.size();) {
        std::size_t hasta = rutas.find(':', desde);
        if (hasta == std::string::npos)
            hasta = rutas.size();
        if (hasta > desde)
            carpetas.push_back(rutas.substr(desde, hasta - desde) + "/platforms");
        desde = hasta + 1;
    }
    if (!carpetaQt.empty())
        carpetas.push_back(carpetaQt);
    for (const std::string &c : carpetas)
        if (::access((c + "/libq" + p + ".so").c_str(), R_OK) == 0)
            return true;
    return false;
}

} // namespace

std::string CarpetaPlataformasDeQt()
{
    return QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms";
}

std::optional<std::string> VariableDelProceso(const char *nombre)
{
    const char *v = std::getenv(nombre);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

bool XAlcanzable(const std::string &display)
{
    if (display.empty())
        return false;
    xcb_connection_t *c = xcb_connect(display.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c); // also the error connection xcb hands back
        return false;
    }
    // The new client is in before the one kept goes: the server is never
    // left without one.
    xcb_connection_t *antes = Retenida();
    Retenida() = c;
    if (antes)
        xcb_disconnect(antes);
    return true;
}

void Suelta()
{
    if (xcb_connection_t *c = Retenida()) {
        Retenida() = nullptr;
        xcb_disconnect(c);
    }
}

bool WaylandAlcanzable(const std::string &ruta)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (ruta.empty() || ruta.size() >= sizeof a.sun_path)
        return false;
    std::memcpy(a.sun_path, ruta.c_str(), ruta.size() + 1);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    const bool ok = ::connect(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

std::string SinPantalla(const std::vector<std::string> &args, const Variable &variable, const std::string &carpetaQt)
{
    std::string lista = Opcion(args, "-platform").value_or(Valor(variable, "QT_QPA_PLATFORM"));
    // Qt's own choice when none is named: Wayland first in a Wayland
    // session, the X server after it (or alone).
    if (lista.empty())
        lista = !Valor(variable, "WAYLAND_DISPLAY").empty() || Valor(variable, "XDG_SESSION_TYPE") == "wayland"
            ? "wayland;xcb"
            : "xcb";
    std::vector<std::string> motivos;
    for (const std::string &p : Plataformas(lista)) {
        std::string motivo;
        if (p == "xcb") {
            const std::optional<std::string> opcion = Opcion(args, "-display");
            const std::string display = opcion.value_or(Valor(variable, "DISPLAY"));
            if (display.empty())
                motivo = "DISPLAY no está definida";
            else if (XAlcanzable(display))
                return {};
            else
                motivo = std::string(opcion ? "-display " : "DISPLAY ") + display + " no responde";
        } else if (p.rfind("wayland", 0) == 0) {
            // A socket the caller already connected is the compositor's.
            if (!Valor(variable, "WAYLAND_SOCKET").empty())
                return {};
            const std::string nombre = Valor(variable, "WAYLAND_DISPLAY");
            const std::string socket = nombre.empty() ? std::string("wayland-0") : nombre;
            std::string ruta = socket;
            if (socket.front() != '/') {
                const std::string dir = Valor(variable, "XDG_RUNTIME_DIR");
                ruta = dir.empty() ? std::string() : dir + "/" + socket;
            }
            if (WaylandAlcanzable(ruta))
                return {};
            motivo = nombre.empty() ? std::string("WAYLAND_DISPLAY no está definida")
                                    : "WAYLAND_DISPLAY " + nombre + " no responde";
        } else if (PluginInstalado(p, args, variable, carpetaQt)) {
            return {}; // offscreen, vnc, eglfs ...: no display of ours to try
        } else {
            // Qt would abort with its plugin text.
            motivo = "la plataforma " + p + " no está instalada";
        }
        if (std::find(motivos.begin(), motivos.end(), motivo) == motivos.end())
            motivos.push_back(motivo);
    }
    std::string texto;
    for (const std::string &m : motivos)
        texto += (texto.empty() ? "" : ", ") + m;
    return texto;
}

} // namespace pantalla
