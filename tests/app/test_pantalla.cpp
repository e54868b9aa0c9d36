// The display is tried before the application object is made: a name that
// reaches no server, X or Wayland, is told (for the program's one line),
// one that does lets the program on, in the order Qt tries its platforms.
#include "app/Pantalla.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include <gtest/gtest.h>

namespace {

using Entorno = std::map<std::string, std::string>;

pantalla::Variable De(const Entorno &e)
{
    return [e](const char *nombre) -> std::optional<std::string> {
        const auto i = e.find(nombre);
        return i == e.end() ? std::nullopt : std::optional<std::string>(i->second);
    };
}

// An X display number no server listens on (socket file or abstract name).
std::string DisplayMuerto()
{
    QFile red(QStringLiteral("/proc/net/unix"));
    const QByteArray abiertos = red.open(QIODevice::ReadOnly) ? red.readAll() : QByteArray();
    for (int n = 990;; --n) {
        const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(n);
        if (!QFile::exists(QString::fromLatin1(socket)) && !abiertos.contains(socket + '\n'))
            return QStringLiteral(":%1").arg(n).toStdString();
    }
}

// A listening Unix socket: what a Wayland compositor offers its clients.
class SocketEscuchando {
public:
    explicit SocketEscuchando(const std::string &ruta) : ruta_(ruta)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, ruta.c_str(), sizeof a.sun_path - 1);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
    }
    ~SocketEscuchando()
    {
        if (fd_ >= 0)
            ::close(fd_);
        ::unlink(ruta_.c_str());
    }
    bool ok() const { return ok_; }

private:
    std::string ruta_;
    int fd_ = -1;
    bool ok_ = false;
};

TEST(Pantalla, NombresQueNoLleganYLosQueSi)
{
    QTemporaryDir vacia, conSocket;
    const std::string runVacia = vacia.path().toStdString(), runViva = conSocket.path().toStdString();
    SocketEscuchando compositor(runViva + "/wayland-0"), otro(runViva + "/otro");
    ASSERT_TRUE(compositor.ok() && otro.ok());
    // A platform plugin of our own, where the variables name plugin folders.
    ASSERT_TRUE(QDir().mkpath(vacia.filePath(QStringLiteral("platforms"))));
    for (const QString &f : {conSocket.filePath(QStringLiteral("libqpropia.so")),
                             vacia.filePath(QStringLiteral("platforms/libqpropia.so"))}) {
        QFile plugin(f);
        ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    }
    const std::string x = DisplayMuerto();
    const struct {
        const char *caso;
        Entorno entorno;
        std::vector<std::string> args;
        std::string motivo; // empty: the program goes on
    } casos[] = {
        {"nothing set", {}, {}, "DISPLAY no está definida"},
        {"X display with no server", {{"DISPLAY", x}}, {}, "DISPLAY " + x + " no responde"},
        {"Wayland name with no socket",
         {{"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", runVacia}},
         {},
         "WAYLAND_DISPLAY wayland-9 no responde, DISPLAY no está definida"},
        {"both set, neither there",
         {{"DISPLAY", x}, {"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", runVacia}},
         {},
         "WAYLAND_DISPLAY wayland-9 no responde, DISPLAY " + x + " no responde"},
        {"Wayland name without a runtime folder", {{"WAYLAND_DISPLAY", "wayland-0"}}, {},
         "WAYLAND_DISPLAY wayland-0 no responde, DISPLAY no está definida"},
        {"both set, the compositor there, the X server not",
         {{"DISPLAY", x}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", runViva}},
         {},
         ""},
        {"Wayland name as a path", {{"WAYLAND_DISPLAY", runViva + "/otro"}}, {}, ""},
        {"Wayland session on the default socket", {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", runViva}}, {}, ""},
        {"a named X platform does not try the compositor",
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", runViva}},
         {},
         "DISPLAY " + x + " no responde"},
        {"-display over DISPLAY", {{"DISPLAY", ":0"}}, {"-display", x}, "-display " + x + " no responde"},
        {"a platform without a display", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, ""},
        {"a list whose second needs none", {{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", x}}, {}, ""},
        {"-platform over the variable", {{"QT_QPA_PLATFORM", "xcb"}}, {"-platform", "minimal"}, ""},
        {"--platform as Qt takes it", {{"DISPLAY", x}}, {"--platform", "xcb:nograb"}, "DISPLAY " + x + " no responde"},
        // A platform Qt has no plugin for would abort it.
        {"a platform not installed", {{"QT_QPA_PLATFORM", "nada"}}, {}, "la plataforma nada no está instalada"},
        {"none of a list installed", {{"QT_QPA_PLATFORM", "nada;otra"}, {"DISPLAY", x}}, {},
         "la plataforma nada no está instalada, la plataforma otra no está instalada"},
        {"the list's second installed", {{"QT_QPA_PLATFORM", "nada;offscreen"}}, {}, ""},
        {"-platform names one not installed", {{"QT_QPA_PLATFORM", "offscreen"}}, {"-platform", "Nada"},
         "la plataforma nada no está instalada"},
        {"a plugin folder named by the variable", {{"QT_QPA_PLATFORM", "propia"}, {"QT_QPA_PLATFORM_PLUGIN_PATH", runViva}},
         {}, ""},
        {"a plugin folder under QT_PLUGIN_PATH", {{"QT_QPA_PLATFORM", "propia"}, {"QT_PLUGIN_PATH", "/nada:" + vacia.path().toStdString()}},
         {}, ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(pantalla::SinPantalla(c.args, De(c.entorno)), c.motivo) << c.caso;
}

// A live X server: reached, whatever a Wayland name beside it says.
TEST(Pantalla, UnServidorXQueAtiende)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (tools/setup installs it)";
    QProcess servidor;
    servidor.setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1: the server picks a free number and writes it when ready.
    servidor.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("320x200x24")});
    ASSERT_TRUE(servidor.waitForStarted(10000));
    QByteArray numero;
    while (!numero.contains('\n') && servidor.waitForReadyRead(20000))
        numero += servidor.readAllStandardOutput();
    ASSERT_TRUE(numero.contains('\n')) << servidor.readAllStandardError().toStdString();
    const std::string x = QByteArray(":" + numero.trimmed()).toStdString();

    // Probed again and again, as the program's probe is followed by Qt's
    // own client: the server (which resets once it has no client left)
    // takes each one.
    QTemporaryDir vacia;
    EXPECT_TRUE(pantalla::XAlcanzable(x));
    EXPECT_EQ(pantalla::SinPantalla({}, De({{"DISPLAY", x}})), "");
    EXPECT_EQ(pantalla::SinPantalla({}, De({{"DISPLAY", x}, {"WAYLAND_DISPLAY", "wayland-9"},
                                            {"XDG_RUNTIME_DIR", vacia.path().toStdString()}})),
              "");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(pantalla::XAlcanzable(x)) << "client " << i << " after the probe";
    pantalla::Suelta();
    servidor.terminate();
    servidor.waitForFinished(10000);
    EXPECT_FALSE(pantalla::XAlcanzable(x));
}

} // namespace
