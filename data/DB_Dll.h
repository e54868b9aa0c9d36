#pragma once
// The database-access object: one ADO connection with the parameters it is
// built from, and every read and write of a database of the program.
// One class over four files by task (DB_Dll_Conexion, _Ejecucion,
// _Busquedas, _Valores) whose members call each other, as a class's do;
// what needs no connection is in data/ValorTexto.h.
#include "data/DialectoSql.h"
#include "data/ValorTexto.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/vb/ErrorVB.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class DB_Dll {
public:
    DB_Dll() = default;
    DB_Dll(const DB_Dll &) = delete;
    DB_Dll &operator=(const DB_Dll &) = delete;

    // ---- public variables, in the order of the class interface
    QString gUsuarioClave;      // the dialog's password box: shown, and what was typed
    bool gOpenFlag = false;     // the connection is taken as open
    QVariant gIgnoraPassWord;   // answer a Jet password error with gUserPassWord
    ado::Connection gCnn;       // the connection
    QString gProveedor;         // OLE DB provider name
    QString gDsn;
    QString gServidor;          // a "#" in it selects the Oracle form
    QString gDBName;            // database; Oracle data source; Jet file
    QString gUsuario;           // login name
    bool gEsAdmin = false;      // administrator: no security-view mapping
    QString gUserPassWord;      // login password
    QString gConnString;        // the connection string in use
    QString gExtended;          // appended to the SQL Server and Jet strings
    QString gLogErr;            // error-log path (ArchivoErrores)
    bool ParametrosSQL = false;
    short gQVTimeOut = 0;

    // ---- provider names
    static QString pJETOLEDB40();
    static QString pJETOLEDB35();
    static QString pSQLOLEDB();

    // ---- connection
    void OpenServerADODB(bool PideParametrosSQL = false, long lCursor = 0, const QString &ConnString = QString(),
                         bool ValidaAdmin = false, bool MuestraError = false);
    void ReintentaConectar();
    void OpenLocalADODB(const QString &ConnString = QString(), const QString &CadenaID = QString(),
                        const QString &CadenaPWD = QString());

    // ---- statements and recordsets
    void CierraRecordset(ado::Recordset &LrcsTemp);
    void QConsulta() {}
    void QGridConsulta() {}
    // The caller's text receives the rewritten statement (markers gone,
    // security views in place).
    void EjecutaConsultaSQL(QString &SentenciaSQL, long *RecordsAffected = nullptr, ado::Recordset *LRCS = nullptr);
    void EjecutaConsultaSQL(const QString &SentenciaSQL, long *RecordsAffected = nullptr,
                            ado::Recordset *LRCS = nullptr);
    void EjecutaConsultaRSQL(QString &SentenciaSQL, long *RecordsAffected = nullptr, ado::Recordset *LRCS = nullptr);
    void AbrirRecordset(QString &SentenciaSQL, ado::Recordset &LRCS,
                        const ado::Connection &Conexionactiva = ado::Connection::Nothing(), long CursorType = 0,
                        long LockType = 1, long Options = -1, bool ConvOracle = true);
    void AbrirRecordset(const QString &SentenciaSQL, ado::Recordset &LRCS,
                        const ado::Connection &Conexionactiva = ado::Connection::Nothing(), long CursorType = 0,
                        long LockType = 1, long Options = -1, bool ConvOracle = true);
    // AbrirRecordset for a read the operator may stop (the grid's count and
    // page): abre runs the open itself, inside whatever keeps the window
    // alive meanwhile (and is left before any report), and an error whose
    // number propio takes (a cancel, a timeout) leaves the read unreported
    // and uncounted, its number given back for the caller to handle. Every
    // other error takes AbrirRecordset's road. 0 otherwise.
    using AperturaEnvuelta = std::function<void(const std::function<void()> &abre)>;
    long AbrirRecordsetPropio(const QString &SentenciaSQL, ado::Recordset &LRCS, const AperturaEnvuelta &abre,
                              const std::function<bool(long)> &propio);
    QString SS_TSinonimos(const QString &Sql) const;
    QString ArchivoErrores() const { return gLogErr; }
    void SetArchivoErrores(const QVariant &valor) { gLogErr = valor.toString(); }
    // 0 without an error (nullptr or number 0); else the operator's answer.
    int TratamientoErrores(const vb::ErrorVB *CodErr, std::optional<int> Botones = std::nullopt,
                           const QString &Rutina = QString());

    // ---- existence checks and single values (Tipodato: a number of the
    // variant type numbering, 8 text, 7 date, 3/4/5 number; "'" means 8)
    QVariant BuscaMaximo(const QString &QueTabla, const QString &QueCampo, std::optional<int> Tipo = std::nullopt,
                         QString *Condicion = nullptr);
    QVariant BuscaMinimo(const QString &QueTabla, const QString &QueCampo, std::optional<int> Tipo = std::nullopt,
                         const QString *Condicion = nullptr);
    QVariant BuscaUltimoCodigo(const QString &QueTabla, const QString &QueCampo,
                               std::optional<int> Tipo = std::nullopt, const QString &Condicion = QString());
    bool ExisteEnTablaST(const QString &Tabla, const QString &ValorBuscado, const QString &Campo = QString(),
                         ado::Recordset *LRCS = nullptr, const QVariant &Tipodato = QVariant(),
                         const QString &Condicion = QString(), bool SoloLectura = false);
    bool ExisteEnTabla(const QString &Tabla, const QString &ValorBuscado, const QString &Campo = QString(),
                       ado::Recordset *LRCS = nullptr, const QVariant &Tipodato = QVariant(),
                       const QString &Condicion = QString(), bool SoloLectura = false);
    // "" when no row matches (or the column is Null); an invalid QVariant
    // (Empty) when the connection was lost and not restored.
    QVariant DatosTabla(const QString &Tabla, const QString &ValorBuscado, const QString &CampoDevuelto,
                        const QString &Campo = QString(), const QVariant &Tipodato = QVariant(),
                        const QString &Condicion = QString(), bool UsaTrim = false, bool IgnoraError = false);

    // ---- values, field types, names, schema
    static bool adodate(int Qtype);
    static QString ADOComilla(int Qtype);
    static bool ADOText(int Qtype);
    static bool ADONumeric(int Qtype);
    static bool ADOCurrency(int Qtype);
    static bool ADOBoolean(int Qtype);
    static QString stSTF(QString &rsName, short rnPart);
    static QString AddBrackets(const QString &rObjName);
    static QString StripConnect(const QString &rsTblName);
    static QString StripBrackets(const QString &rsObjName);
    static QString StripOwner(QString &rsTblName);
    static QString StripFileName(const QString &rsFileName);
    // The SQL literal of a value for this connection's engine. Tipo "'"
    // (default) text, "@" number; any other the value's text unchanged.
    QString SQLValue(const QVariant &Valor, const QString &Tipo = QStringLiteral("'")) const;
    QString SQLValue2(const QVariant &Valor, const QString &Tipo = QStringLiteral("'")) const
    {
        return SQLValue(Valor, Tipo);
    }
    void AddField(const QString &Tabla, const QString &Campo, const QString &Tipo, bool PermiteNulos,
                  const QVariant &ValorDefault = QVariant());
    bool ExisteTablaDB(const QString &Tabla);
    bool ExisteCampoDB(const QString &Tabla, const QString &Campo);
    bool VerCampoDB(const QString &Tabla, const QString &Campo, bool Agregar = true, const QString &Tipo = QString(),
                    bool PermiteNulos = false, const QVariant &ValorDefault = QVariant());

    // ---- Oracle dialect
    QString ORACLE_Dicc(const QString &Valor) const;
    // The engine this object's connection string reaches.
    const data::DialectoSql &Dialecto() const;

    // The lost-connection rule: reconnects this object and tells whether the
    // failed step runs again; asks the operator (or ends the program) when
    // reconnecting keeps failing. contador is the member's call counter.
    enum class Variante { UnIntento, Repetidos };
    bool ReintentoReconexion(short &contador, Variante variante);
    // The trigger of the rule: the first error of this object's list has
    // native number 11 (the link to the server broke).
    bool EnlacePerdido() const;

    // Reads and statements of this object that ended in a failure the
    // caller did not get past (a recordset left closed, a statement whose
    // errors stayed in the list, a lookup that gave up), and reconnections
    // (which lose an open transaction). Only ever grows.
    long Fallos() const { return fallos_; }
    // The same without the reconnections: reads and statements given up.
    // A read retried after a reconnection read what it asked for.
    long FallosSinReconexiones() const { return fallos_ - reconexiones_; }
    // A read a caller gave up without running it (the connection is not
    // open): counted as the failure it is.
    void AnotaLecturaNoHecha() { ++fallos_; }

private:
    friend struct DB_DllPrueba;
    void ArmaCadenaConexion();
    bool CaminoDialogo();
    int CajaErrorConexion();
    QString LimpiaSentenciaOracle(const QString &Sentencia) const;
    void EjecutaScriptOracle(const QString &Script, long &RecordsAffected);
    void PreguntaArchivoLocal(bool &cancelado);
    QString OcultaSecretos(const QString &texto) const;
    vb::ErrorVB SinSecretos(const vb::ErrorVB &e) const;

    // Notes a failure; with the error list empty, puts the error there so
    // callers that read the list see it.
    void AnotaFallo(const vb::ErrorVB *e = nullptr);
    long AbreLectura(QString &SentenciaSQL, ado::Recordset &LRCS, const ado::Connection &Conexionactiva,
                     long CursorType, long LockType, long Options, bool ConvOracle, const AperturaEnvuelta &envuelve,
                     const std::function<bool(long)> &propio);
    // A whole save (data::GrabacionUnica) on this object has failed: its
    // statements are refused, only a rollback still runs.
    bool GrabacionCancelada(const QString &sql);

    long fallos_ = 0;
    long reconexiones_ = 0;
    mutable QString dialectoDe_;
    mutable const data::DialectoSql *dialecto_ = nullptr;
};

// A global instance: created on first use, released on request (the next
// use then creates a new one that is not open).
class InstanciaDB {
public:
    DB_Dll *operator->() { return &get(); }
    DB_Dll &operator*() { return get(); }
    DB_Dll &get();
    bool Existe() const { return bool(p_); }
    void Libera() { p_.reset(); }

private:
    std::unique_ptr<DB_Dll> p_;
};

extern InstanciaDB gConexion;       // the main database
extern InstanciaDB gConexionQV;     // the statistics database
extern InstanciaDB gConexionRemota; // the remote point-of-sale check
extern InstanciaDB gConexionGrupo;  // the replication target
extern InstanciaDB gConexion2;      // offered to the lookup list, never opened

namespace data {
// Every global instance released (tests).
void LiberaInstancias();
// AdaptaSqlOracle: a TOP query in Oracle's form when gConexion is Oracle.
QString AdaptaSqlOracle(const QString &Sql);
} // namespace data
