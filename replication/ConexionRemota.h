#pragma once
// The check that a remote database answers: gConexionRemota opened on a
// point of sale (its connection state and pending flags kept in V_TA_TPV of
// the main database), or, with no server given, on the remote statistics
// server named in the statistics database's settings.
#include <QString>

#include <optional>

// True when gConexionRemota is open on the target when it returns.
// Servidor empty: the remote statistics server (the other target values and
// CodigoTPV are not used). CodigoTPV: the V_TA_TPV row that records the
// outcome, as read from that row; empty for none. Puerto "3306" is refused.
// Conectado: the row's CONECTADO as the caller read it (nullopt: read here),
// so that a point of sale already marked connected is not written again.
bool ConexionBaseRemota(const QString &Servidor, const QString &DbName, const QString &Usuario,
                        const QString &Password, const QString &CodigoTPV, const QString &Puerto,
                        std::optional<bool> Conectado = std::nullopt);

// The deployment defaults of the remote statistics server, installation
// settings (group "remote_statistics"): a host for each of the two attempts
// and the shared database, user and password. The password is kept
// enciphered and is never written into the statistics settings.
namespace ServidorEstadisticas {

inline constexpr const char *kGrupo = "remote_statistics";

struct Predeterminados {
    QString servidor1;
    QString servidor2;
    QString base;
    QString usuario;
    QString clave;
};

Predeterminados Lee();
// False when the installation settings could not be written.
bool Establece(const Predeterminados &p);

} // namespace ServidorEstadisticas

// Installation settings (group "program") naming the suite's sibling
// programs whose failed checks mark pending master data, each a
// comma-separated list of executable names: "ProgramasClientes",
// "ProgramasTablas" (tables and vendors editors), "ProgramasArticulos"
// (article program) and "ProgramasFichas" (data-sheet editor).
