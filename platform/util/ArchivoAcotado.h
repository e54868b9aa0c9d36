#pragma once
// Whole reads of the small text files the installation and the suite share
// (settings, registered connections, configuration file), within a size: a
// path that names a pipe or a device would hold the program on its first
// read, or take every byte of memory (/dev/zero), and a real file of that
// size is no such file but a damaged one.
#include <QByteArray>
#include <QString>

namespace util {

enum class Lectura {
    Leido,       // the bytes are the whole file
    NoExiste,    // nothing at the path
    NoEsArchivo, // a folder, a pipe, a device...
    Grande,      // more bytes than the limit
    Ilegible,    // it cannot be opened or read
};

// Reads the file whole when it is a regular file of at most maximo bytes;
// bytes is left empty otherwise. Nothing is opened unless it is a file.
Lectura LeeArchivoAcotado(const QString &ruta, qint64 maximo, QByteArray &bytes);

// Why a file was not read, to follow its name in a message: "no es un
// archivo comun", "tiene mas de 16 MB", "no se puede leer"; empty for a file
// read or one that does not exist.
QString MotivoLectura(Lectura lectura, qint64 maximo);

} // namespace util
