#pragma once
// Another program that writes on the program's database files while one of
// its boxes waits for the operator: each file's write lock taken at once
// (no wait) and given back. A box shown while a transaction holds the lock
// makes every other program's save wait for the operator.
#include "tests/support/Respondedor.h"

#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

namespace testenv {

// The files of `archivos` whose write lock another program could not take now.
inline QStringList SinEscritura(const QStringList &archivos)
{
    QStringList tomados;
    for (const QString &a : archivos) {
        if (!QFileInfo::exists(a))
            continue; // a target that is down
        sqlite3 *db = nullptr;
        bool escribe = false;
        if (sqlite3_open_v2(a.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 0);
            escribe = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
                      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        sqlite3_close(db);
        if (!escribe)
            tomados << QFileInfo(a).fileName();
    }
    return tomados;
}

// At every box the operator is shown, another program writes on each file;
// the boxes during which it could not, with the files it could not write.
inline void EscribeEnCadaCaja(Respondedor &r, const QStringList &archivos, QStringList &bloqueadas)
{
    r.alMostrar = [archivos, &bloqueadas](const QString &titulo) {
        const QStringList tomados = SinEscritura(archivos);
        if (!tomados.isEmpty())
            bloqueadas << titulo.trimmed() + QStringLiteral(" (") + tomados.join(QStringLiteral(", ")) +
                              QLatin1Char(')');
    };
}

} // namespace testenv
