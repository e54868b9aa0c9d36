// The demo's master-article service: `qv_servicio_maestro [port]` listens on
// 127.0.0.1 and prints its base address.
#include "tools/servicio_maestro/ServidorMaestro.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const quint16 puerto = argc > 1 ? quint16(QByteArray(argv[1]).toUShort()) : 8765;
    servicio::ServidorMaestro servidor;
    servidor.CargaCatalogoDemo();
    if (!servidor.Escucha(puerto)) {
        std::fprintf(stderr, "qv_servicio_maestro: cannot listen on 127.0.0.1:%u\n", unsigned(puerto));
        return 1;
    }
    std::printf("%s\n", qPrintable(servidor.Base()));
    std::fflush(stdout);
    return app.exec();
}
