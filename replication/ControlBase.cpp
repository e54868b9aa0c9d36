#include "replication/ControlBase.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/sqltext/AsciiText.h"
#include "platform/ado/StatementPump.h"
#include "platform/engine/rewrite/SqlServerDialect.h"
#include "platform/ui/Interaction.h"
#include "platform/util/Cp1252.h"
#include "platform/util/UtilSistema.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "replication/ClaveOperador.h"
#include "replication/ScriptSql.h"
#include "startup/Configuracion.h"
#include "startup/TrataError.h"
#include "startup/Utilidades.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

float gUltimoValorBarra = 0;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

FuncionAviso &funcionAviso()
{
    static FuncionAviso f;
    return f;
}

FabricaCartelScript &fabricaCartel()
{
    static FabricaCartelScript f;
    return f;
}

// A batch longer than this (characters) is read in parts of about
// kParte when it holds rows alone, and run part by part.
constexpr qsizetype kLoteLargo = 1 << 20;
constexpr qsizetype kParte = 1 << 17;

// The window's loop gets control at most this often (milliseconds).
constexpr qint64 kCedeMs = 50;
// ... between the parts of a long batch: each hand-over commits what ran
// (a COMMIT waits for the disk), as the engine's group does when it is this
// old (the window's loop runs within a part too).
constexpr qint64 kCedePartesMs = 200;

bool Aviso(const QString &mensaje, short estilo, const QString &titulo, short espera)
{
    if (funcionAviso())
        return funcionAviso()(mensaje, estilo, titulo, espera);
    ui::MsgBox(mensaje, vb::vbOKOnly | (estilo & vb::vbIconMask), QStringLiteral("Aviso al Usuario"));
    return true;
}

bool Contiene(const QString &texto, const char *buscado)
{
    return ado::ContainsIgnoreCase(texto, QLatin1StringView(buscado));
}

// texto.indexOf("INSERT INTO", 0, Qt::CaseInsensitive), asked of every line
// of a script run line by line: an ASCII line is searched without Qt's
// Unicode folding.
qsizetype PosicionInsert(const QString &texto)
{
    static const QLatin1StringView buscado("INSERT INTO");
    for (QChar c : texto)
        if (c.unicode() >= 0x80)
            return texto.indexOf(buscado, 0, Qt::CaseInsensitive);
    for (qsizetype i = 0; i + buscado.size() <= texto.size(); ++i)
        if (ado::EqualsIgnoreCase(QStringView(texto).mid(i, buscado.size()), buscado))
            return i;
    return -1;
}

// trimmed().isEmpty(), without the trimmed copy of a long batch.
bool EnBlanco(QStringView texto)
{
    return std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.isSpace(); });
}

// What the batch loop asks of every text before it runs it.
struct Rasgos {
    bool marcaUnicode = false;  // U+00FF U+00FE: a UTF-16 file read as bytes
    bool drop = false;          // "drop ", any case
    bool estadistica = false;   // FMT_ESTADISTICAFH, any case
    bool blanco = true;         // EnBlanco
};

Rasgos RasgosDe(const QString &texto)
{
    static const QLatin1StringView drop("drop "), estadistica("FMT_ESTADISTICAFH");
    Rasgos r;
    // An ASCII text (nearly every batch) holds no mark, and its words are
    // looked for without asking again whether it is ASCII.
    if (ado::ascii::IsAscii(texto)) {
        r.drop = ado::ascii::Contains(texto, drop);
        r.estadistica = ado::ascii::Contains(texto, estadistica);
    } else {
        r.marcaUnicode = texto.contains(QStringLiteral("\u00FF\u00FE"));
        r.drop = Contiene(texto, "drop ");
        r.estadistica = Contiene(texto, "FMT_ESTADISTICAFH");
    }
    r.blanco = EnBlanco(texto);
    return r;
}

// Whether a batch is left unrun in this pass: a UTF-16 mark, a blank
// text, a drop after the first pass; the statistics batch waits for the
// next pass (marked pending).
bool SeSaltaEnPasada(const Rasgos &rasgos, int pasada, std::vector<bool> &pendiente, int i, bool &otra)
{
    if (rasgos.marcaUnicode)
        return true;
    if (pasada == 1 && rasgos.estadistica) {
        pendiente[std::size_t(i)] = true;
        otra = true;
        return true;
    }
    return (pasada > 1 && rasgos.drop) || rasgos.blanco;
}

vb::ErrorVB ErrorArchivo(long numero, const char *descripcion)
{
    return vb::ErrorVB(numero, QString::fromLatin1(descripcion), data::NombreEjecutable());
}

// One call of Ejecutar: its files, its batches and its flags.
class Corrida {
public:
    Corrida(const QString &archivo, FormularioEstado *frm, const QString &buscar, bool &permitir, bool porLinea)
        : archivo_(archivo), frm_(frm), buscar_(buscar), permitir_(permitir), porLinea_(porLinea),
          vistasOCompleto_(Contiene(archivo_, "VISTAS") || Contiene(archivo_, "COMPLETO"))
    {
    }

    void Corre();

private:
    enum class Fin { Sigue, Rechazo, Abandono };
    // A long batch of rows alone, run in parts.
    struct Partes {
        std::vector<qint64> cortes;  // where each part after the first starts
        qint64 fin = 0;              // where the batch's separator line starts (or the file ends)
    };

    // A step before the batches run: its run-time errors go to TrataError;
    // once the batches run they are ignored.
    template <class F>
    bool Paso(F &&f)
    {
        return ignorando_ ? ignora_.step(std::forward<F>(f)) : tail_.step(std::forward<F>(f));
    }

    bool Abre();
    // Hands control to the window's loop, and so to the operator and to
    // other handlers, now and then: the statements grouped so far are
    // committed first, the notice shows the progress and answers a stop.
    // cadaMs: how long since the last hand-over before another.
    void Cede(qint64 cadaMs = kCedeMs);
    // Commits the grouped statements before the operator is asked anything.
    void Suelta();
    // The group's COMMIT and its run again failed (the connection's errors
    // say so): nothing of it is stored. The run ends as after a failed
    // batch: the log says what was lost, the box at the end tells.
    bool GrupoPerdido();
    void PierdeGrupo(const QString &texto);
    // The progress line: on Frm, and on the notice.
    void Estado(const QString &texto);
    // "Ciclo: p(i de n)" for every batch, "Analizando Script n" and
    // "Ejecutando... " with the line for every line: with no form to paint
    // them on, the text is made only when the notice asks for it.
    void EstadoCiclo(int pasada, int lote, int ultimo);
    void EstadoAnalizando();
    void EstadoEjecutando(const QString &linea);
    const QString &EstadoActual();
    // "Analizando Script n", made once per batch (it is shown for every line).
    const QString &Analizando()
    {
        if (analizando_.isEmpty() || analizandoLote_ != actual_) {
            analizando_ = QStringLiteral("Analizando Script ") + QString::number(actual_);
            analizandoLote_ = actual_;
        }
        return analizando_;
    }
    Fin LeeLotes();
    // The end of the batch being read: its guard, and its parts when it is
    // a long one of rows alone; false after the refusal.
    bool CierraLote(qint64 fin);
    void AnadeLinea(QStringView linea, qint64 posicion);
    static bool PideGuardia(QStringView texto);
    // The batch's text as read (its lines, each with CR LF).
    QString LeeLote(int i);
    // The text of a part of a batch read in parts: from `desde` to `hasta`.
    QString LeeParte(qint64 desde, qint64 hasta);
    // A long batch of rows, part by part: what CorreLotes does with a batch's
    // text, without holding it. False when a step failed as TrataError ends.
    bool CorreEnPartes(int pasada, int i, int ultimo, const Partes &p, std::vector<bool> &pendiente, bool &otra);
    // B5 to B10 for a batch's text; false when a step failed as TrataError ends.
    bool CorreLote(int pasada, int i, int ultimo, QString texto, std::vector<bool> &pendiente, bool &otra);
    Fin CorrePorLinea();
    void CorreLotes();
    void Termina();

    // The guard: true when the text may run (no guarded command, Permitir,
    // or the right key); false after the refusal message.
    bool Guardia(const QString &texto, const QString &mostrar = QString());
    void Refusa();

    // Runs a text on the main connection; true when the connection's error
    // list is empty afterwards.
    bool CorreTexto(const QString &texto);
    ado::Errors &Errores() { return gConexion->gCnn.Errors(); }
    long PrimerNativo() { return Errores().Count() > 0 ? Errores().Item(0).NativeError() : 0; }
    QString Descripciones();
    QString PrimeraDescripcion() { return Errores().Count() > 0 ? Errores().Item(0).Description() : QString(); }
    QString Marcadores(const QString &texto);

    // Line mode: the report of a failed text and the gathered statement.
    void InformeLinea();
    bool CorreReunida();

    void Registra(long nativo, const QString &descripcion, const QString &texto);
    void RegistraPartes(long nativo, const QString &descripcion, int lote, const Partes &p);

    QString archivo_;
    FormularioEstado *frm_;
    QString buscar_;
    bool &permitir_;
    bool porLinea_;
    // The suite's full and views scripts: their accounts view is replaced.
    bool vistasOCompleto_;

    vb::Tail tail_{QStringLiteral("Ejecutar"), [this](const vb::ErrorVB &e, const QString &rutina) {
                       Suelta();
                       return TrataErrorTail(e, rutina);
                   }};
    vb::Tail ignora_ = vb::Tail::Skipping(QStringLiteral("Ejecutar"));
    bool ignorando_ = false;

    QString rutaLog_;
    bool confidencial_ = false;
    QFile log_;
    scriptsql::LectorScript lector_;  // the file, read a few lines at a time
    // Where each batch starts in the file: read again when it runs, never
    // all held. A long one of rows alone is run in parts (Partes).
    std::vector<qint64> inicios_{0};
    std::map<int, Partes> partes_;
    bool enPartes_ = false;  // the engine takes a batch in parts
    bool cacheChica_ = false;  // the engine keeps a script's small cache
    QString lote_;           // the batch being read (none of a long one)
    bool largo_ = false;     // the batch being read is a long one
    bool guardar_ = false;   // ... with a word of a guarded command
    bool crea_ = false, borra_ = false;  // ... with CREATE, with DROP
    scriptsql::Lexico lexico_;  // where the batch's text is at the end of the line read
    qsizetype escritos_ = 0;    // its characters since the last place a part may begin
    std::vector<qint64> cortes_;  // those places
    int actual_ = 0;
    bool mostrarErrores_ = true;
    bool primeraLinea_ = true;
    bool registrados_ = false;
    bool grupoPerdido_ = false;
    QString reunida_;

    // Every statement of a run would commit on its own: they share grouped
    // commits instead, unless the script handles transactions itself.
    std::unique_ptr<ado::GroupedWrites> agrupadas_;
    QElapsedTimer cedido_;
    std::unique_ptr<CartelScript> cartel_;
    QString estado_;
    enum class Pendiente { Nada, Ciclo, Analizando, Ejecutando };
    struct {
        Pendiente que = Pendiente::Nada;
        int pasada = 0, lote = 0, ultimo = 0;
        QString linea;
    } pendiente_;
    QString analizando_;
    int analizandoLote_ = 0;
    qsizetype linea_ = 0;  // the line being read, from 1; 0 once the batches run
    bool detenido_ = false;
};

void Corrida::Corre()
{
    if (!Abre()) {
        Termina();
        return;
    }
    if (fabricaCartel())
        cartel_ = fabricaCartel()(QStringLiteral("Ejecutando ") + QFileInfo(archivo_).fileName());
    // The run's memory does not grow with the pages its rows fill.
    cacheChica_ = Paso([&] { gConexion->gCnn.SetScriptRun(true); });
    // A script that opens, ends or asks about transactions itself keeps every
    // statement as it runs alone.
    bool transacciones = false;
    if (!Paso([&] {
            QString l;
            while (!transacciones && lector_.Linea(l))
                transacciones = scriptsql::ManejaTransacciones(QStringView(l));
            lector_.Ir(0);
        })) {
        Termina();
        return;
    }
    if (!transacciones)
        agrupadas_ = std::make_unique<ado::GroupedWrites>(gConexion->gCnn);
    // Only the embedded engine takes a batch in parts; another one gets
    // every batch whole, as it always did.
    enPartes_ = !porLinea_ && !gConexion->Dialecto().EsOracle()
        && gConexion->gCnn.SetBatchParts(ado::Engine::BatchParts::Off);
    const Fin fin = porLinea_ ? CorrePorLinea() : LeeLotes();
    if (fin == Fin::Abandono) {
        Termina();
        // Rows lost without a word are what the operator must hear of.
        if (grupoPerdido_ && gParametroAdicional.compare(QLatin1String("Automatica"), Qt::CaseInsensitive) != 0
            && Aviso(QStringLiteral("Se detectaron errores, consulte el archivo ") + rutaLog_, 0,
                     QStringLiteral("ATENCION"), 2))
            AbrirDocumento(rutaLog_, true);
        return;
    }
    if (fin == Fin::Sigue && !porLinea_ && !detenido_)
        CorreLotes();
    Termina();
    // E2: an unattended run shows nothing.
    // The box offers Si and No: only Si opens the log.
    if (registrados_ && gParametroAdicional.compare(QLatin1String("Automatica"), Qt::CaseInsensitive) != 0
        && Aviso(QStringLiteral("Se detectaron errores, consulte el archivo ") + rutaLog_, 0,
                 QStringLiteral("ATENCION"), 2))
        AbrirDocumento(rutaLog_, true);
}

bool Corrida::Abre()
{
    if (!Paso([&] { rutaLog_ = RutaLogScript(); }))
        return false;
    if (!Paso([&] {
            confidencial_ = Contiene(archivo_, "VISTAS")
                && Cfg(QStringLiteral("SS_Confidencialidad")).trimmed().compare(QLatin1String("SI"),
                                                                                  Qt::CaseInsensitive)
                    == 0;
        }))
        return false;
    if (!Paso([&] {
            log_.setFileName(rutaLog_);
            if (!log_.open(QIODevice::WriteOnly | QIODevice::Append))
                throw ErrorArchivo(75, "Path/File access error");
        }))
        return false;
    return Paso([&] {
        if (!QFile::exists(archivo_))
            throw ErrorArchivo(vb::err::FileNotFound, "File not found");
        if (!lector_.Abre(archivo_))
            throw ErrorArchivo(75, "Path/File access error");
    });
}

void Corrida::Termina()
{
    // The run's last commit is reported when it fails (a read of another
    // connection holding the file past the time-out): it is not taken for
    // done. Left pending, it is tried again before the next statement. One
    // whose group could not be stored at all is logged as such.
    if (agrupadas_ && !grupoPerdido_)
        tail_.step([&] {
            try {
                agrupadas_->Flush();
            } catch (const vb::ErrorVB &) {
                if (!GrupoPerdido())
                    throw;
                PierdeGrupo(QString());
            }
        });
    agrupadas_.reset();
    if (cacheChica_)
        tail_.step([&] { gConexion->gCnn.SetScriptRun(false); });
    cacheChica_ = false;
    cartel_.reset();
    log_.close();
}

void Corrida::Suelta()
{
    if (!agrupadas_ || grupoPerdido_)
        return;
    // A commit that keeps its transaction (another connection holding the
    // file) is tried again later; a group lost is not.
    ignora_.step([&] {
        try {
            agrupadas_->Flush();
        } catch (const vb::ErrorVB &) {
            if (GrupoPerdido())
                PierdeGrupo(QString());
            throw;
        }
    });
}

bool Corrida::GrupoPerdido()
{
    ado::Errors &e = Errores();
    for (long i = 0; i < e.Count(); ++i)
        if (e.Item(i).NativeError() == ado::GroupedWrites::kGrupoNoGuardado)
            return true;
    return false;
}

QString Corrida::Descripciones()
{
    QStringList d;
    ado::Errors &e = Errores();
    for (long i = 0; i < e.Count(); ++i)
        d << e.Item(i).Description();
    return d.join(kCrLf);
}

void Corrida::PierdeGrupo(const QString &texto)
{
    grupoPerdido_ = true;
    detenido_ = true;
    Registra(PrimerNativo(),
             Descripciones() + kCrLf
                 + QStringLiteral("La ejecución se detuvo aquí: no se ejecutó nada de lo que sigue en el script."),
             texto.isEmpty() ? QStringLiteral("(las sentencias confirmadas juntas)") : texto);
    Errores().Clear();
}

void Corrida::Cede(qint64 cadaMs)
{
    if (cedido_.isValid() && cedido_.elapsed() < cadaMs)
        return;
    Suelta();
    vb::DoEvents();
    if (cartel_
        && cartel_->Muestra(EstadoActual(), linea_ > 0 ? QStringLiteral("Línea %1 de %2")
                                                             .arg(linea_)
                                                             .arg(lector_.Lineas())
                                                       : QString()))
        detenido_ = true;
    cedido_.start();
}

void Corrida::Estado(const QString &texto)
{
    pendiente_.que = Pendiente::Nada;
    estado_ = texto;
    MuestraEstado(texto, frm_);
}

void Corrida::EstadoCiclo(int pasada, int lote, int ultimo)
{
    pendiente_.que = Pendiente::Ciclo;
    pendiente_.pasada = pasada;
    pendiente_.lote = lote;
    pendiente_.ultimo = ultimo;
    if (frm_)
        Estado(EstadoActual());
}

void Corrida::EstadoAnalizando()
{
    if (frm_) {
        Estado(Analizando());
        return;
    }
    pendiente_.que = Pendiente::Analizando;
    pendiente_.lote = actual_;
}

void Corrida::EstadoEjecutando(const QString &linea)
{
    if (frm_) {
        Estado(QStringLiteral("Ejecutando... ") + util::UtilTexto::CortaTexto(linea, 100));
        return;
    }
    pendiente_.que = Pendiente::Ejecutando;
    pendiente_.linea = linea;
}

const QString &Corrida::EstadoActual()
{
    switch (pendiente_.que) {
    case Pendiente::Nada:
        return estado_;
    case Pendiente::Ciclo:
        estado_ = QString::asprintf("Ciclo: %d(%d de %d)", pendiente_.pasada, pendiente_.lote, pendiente_.ultimo);
        break;
    case Pendiente::Analizando:
        estado_ = QStringLiteral("Analizando Script ") + QString::number(pendiente_.lote);
        break;
    case Pendiente::Ejecutando:
        estado_ = QStringLiteral("Ejecutando... ") + util::UtilTexto::CortaTexto(pendiente_.linea, 100);
        pendiente_.linea.clear();
        break;
    }
    pendiente_.que = Pendiente::Nada;
    return estado_;
}

QString Corrida::Marcadores(const QString &texto)
{
    // Every placeholder begins with "<": the clock is not read for a text
    // without one.
    if (!texto.contains(QLatin1Char('<')))
        return texto;
    return scriptsql::ReemplazaMarcadores(texto, vb::Now(), gConexion->gDBName, gConexion->Dialecto());
}

bool Corrida::CorreTexto(const QString &texto)
{
    long afectados = 0;
    gConexion->EjecutaConsultaSQL(texto, &afectados, nullptr);
    // The group before the text could not be stored: the text did not run
    // either, and nothing more does.
    if (GrupoPerdido()) {
        PierdeGrupo(texto);
        return true;
    }
    // Stopped from the notice while it ran (or waited for the database):
    // the run ends there, as after its last statement; no error of its own.
    if (Errores().Count() > 0 && Errores().Item(0).Number() == ado::kOperationCanceled) {
        Errores().Clear();
        detenido_ = true;
    }
    return Errores().Count() == 0;
}

void Corrida::Refusa()
{
    Suelta();
    Aviso(QStringLiteral("SE HA DETECTADO UN COMANDO DE ELIMINACION DE TABLA... NO ESTA PERMITIDO LA EJECUCION DE "
                         "ESTOS COMANDOS...")
              + kCrLf + QStringLiteral("OPERACION ABORTADA!!!"),
          16, QStringLiteral("ATENCION!"), 0);
}

bool Corrida::Guardia(const QString &texto, const QString &mostrar)
{
    if (permitir_)
        return true;
    const QString comando = scriptsql::ComandoQuePideClave(texto);
    if (comando.isEmpty())
        return true;
    Suelta();
    // With no key configured nobody can allow the command.
    if (ClaveOperador::Configurada()) {
        const QString respuesta = ClaveOperador::PideClave(
            QStringLiteral("Ingresa la Clave para permitir ejecutar este comando..") + kCrLf
                + (mostrar.isEmpty() ? comando : mostrar),
            QStringLiteral("Atencion"));
        if (ClaveOperador::Verifica(respuesta)) {
            permitir_ = true;
            return true;
        }
    }
    Refusa();
    return false;
}

Corrida::Fin Corrida::LeeLotes()
{
    QString leida;
    for (;;) {
        if (detenido_)
            return Fin::Sigue;
        const qint64 posicion = lector_.Posicion();
        bool hay = false;
        if (!Paso([&] { hay = lector_.Linea(leida); }))
            return Fin::Abandono;
        if (!hay)
            break;
        ++linea_;
        Fin fin = Fin::Sigue;
        const bool sigue = Paso([&] {
            const QStringView linea = scriptsql::QuitaMarcaUtf8(QStringView(leida));
            EstadoAnalizando();
            if (scriptsql::EsSeparadorLote(linea)) {
                // A finished batch is judged whole, before anything runs.
                if (!CierraLote(posicion)) {
                    fin = Fin::Rechazo;
                    return;
                }
                ++actual_;
                inicios_.push_back(lector_.Posicion());
            } else if (!EnBlanco(linea)) {
                AnadeLinea(linea, posicion);
            }
            Cede();
        });
        if (!sigue)
            return Fin::Abandono;
        if (fin != Fin::Sigue)
            return fin;
    }
    Fin fin = Fin::Sigue;
    if (!Paso([&] {
            if (!CierraLote(lector_.Posicion()))
                fin = Fin::Rechazo;
        }))
        return Fin::Abandono;
    return fin;
}

void Corrida::AnadeLinea(QStringView linea, qint64 posicion)
{
    // Where a part may begin: a line that starts, outside any literal,
    // quoted name or comment, with the first word of a statement of a
    // script of rows, a part's length after the last. Whether the batch
    // is one of rows alone the engine's check of each part tells.
    if (escritos_ >= kParte && lexico_.Fuera() && lexico_.EmpiezaFila(linea)) {
        cortes_.push_back(posicion);
        escritos_ = 0;
    }
    lexico_.Lee(linea);
    escritos_ += linea.size() + kCrLf.size();
    if (largo_) {
        // Of a long batch nothing is kept: it is read again when it runs.
        guardar_ = guardar_ || PideGuardia(linea);
        crea_ = crea_ || ado::ContainsIgnoreCase(linea, QLatin1StringView("CREATE"));
        borra_ = borra_ || ado::ContainsIgnoreCase(linea, QLatin1StringView("DROP"));
        return;
    }
    if (lote_.isEmpty())
        lote_.reserve(linea.size() + kCrLf.size());  // most batches are one line: no room to spare
    lote_ += linea;
    lote_ += kCrLf;
    if (enPartes_ && lote_.size() > kLoteLargo) {
        largo_ = true;
        guardar_ = PideGuardia(lote_);
        crea_ = ado::ContainsIgnoreCase(lote_, QLatin1StringView("CREATE"));
        borra_ = ado::ContainsIgnoreCase(lote_, QLatin1StringView("DROP"));
        lote_ = QString();
    }
}

bool Corrida::PideGuardia(QStringView texto)
{
    // The words every guarded command is written with (ComandoQuePideClave).
    for (const char *w : {"DROP", "TRUNCATE", "EXEC"})
        if (ado::ContainsIgnoreCase(texto, QLatin1StringView(w)))
            return true;
    return false;
}

bool Corrida::CierraLote(qint64 fin)
{
    bool sigue = true;
    if (!largo_) {
        sigue = Guardia(lote_);
    } else {
        if (guardar_) {
            const qint64 aqui = lector_.Posicion();
            sigue = Guardia(LeeParte(inicios_[std::size_t(actual_)], fin));
            lector_.Ir(aqui);
        }
        // The batch's own text would be rewritten whole when it both creates
        // and drops (EjecutaConsultaSQL): such a batch runs whole.
        if (!(crea_ && borra_))
            partes_[actual_] = Partes{std::move(cortes_), fin};
    }
    lote_ = QString();
    cortes_.clear();
    largo_ = guardar_ = crea_ = borra_ = false;
    escritos_ = 0;
    lexico_ = scriptsql::Lexico();
    return sigue;
}

QString Corrida::LeeParte(qint64 desde, qint64 hasta)
{
    lector_.Ir(desde);
    QString texto, l;
    while (lector_.Posicion() < hasta && lector_.Linea(l)) {
        const QStringView linea = scriptsql::QuitaMarcaUtf8(QStringView(l));
        if (scriptsql::EsSeparadorLote(linea))
            break;
        if (!EnBlanco(linea)) {
            texto += linea;
            texto += kCrLf;
        }
    }
    return texto;
}

QString Corrida::LeeLote(int i)
{
    return LeeParte(inicios_[std::size_t(i)], std::numeric_limits<qint64>::max());
}

void Corrida::Registra(long nativo, const QString &descripcion, const QString &texto)
{
    log_.write(util::ToCp1252(scriptsql::BloqueLog(vb::Now(), nativo, descripcion, texto)));
    log_.flush();
    registrados_ = true;
}

void Corrida::RegistraPartes(long nativo, const QString &descripcion, int lote, const Partes &p)
{
    // The batch as it ran, part by part: never all of it in one text.
    log_.write(util::ToCp1252(scriptsql::BloqueLogInicio(vb::Now(), nativo, descripcion)));
    qint64 desde = inicios_[std::size_t(lote)];
    for (std::size_t k = 0; k <= p.cortes.size(); ++k) {
        const qint64 hasta = k < p.cortes.size() ? p.cortes[k] : p.fin;
        log_.write(util::ToCp1252(Marcadores(LeeParte(desde, hasta))));
        desde = hasta;
    }
    log_.write(util::ToCp1252(scriptsql::BloqueLogFin()));
    log_.flush();
    registrados_ = true;
}

bool Corrida::CorreEnPartes(int pasada, int i, int ultimo, const Partes &p, std::vector<bool> &pendiente, bool &otra)
{
    std::vector<qint64> bordes{inicios_[std::size_t(i)]};
    bordes.insert(bordes.end(), p.cortes.begin(), p.cortes.end());
    bordes.push_back(p.fin);
    ado::Connection &cnn = gConexion->gCnn;
    // Each part runs in the engine's mode for it, and no other text the
    // window's loop may send meanwhile does.
    bool filas = true;  // every part checked is rows alone
    const auto enModo = [&](ado::Engine::BatchParts modo, const QString &texto) {
        cnn.SetBatchParts(modo);
        const auto fuera = qScopeGuard([&] { filas = cnn.SetBatchParts(ado::Engine::BatchParts::Off) && filas; });
        return CorreTexto(texto);
    };
    // First reading: what the batch's text tells (the words looked for,
    // the markers), and the engine's check of every part before any runs.
    Rasgos rasgos;
    bool elegido = buscar_.isEmpty(), cuentas = false, fallo = false;
    long nativo = 0;
    QString descripcion, cola;
    if (!Paso([&] {
            for (std::size_t k = 0; k + 1 < bordes.size() && !detenido_; ++k) {
                const QString texto = Marcadores(LeeParte(bordes[k], bordes[k + 1]));
                const Rasgos r = RasgosDe(texto);
                rasgos.marcaUnicode = rasgos.marcaUnicode || r.marcaUnicode;
                rasgos.drop = rasgos.drop || r.drop;
                rasgos.estadistica = rasgos.estadistica || r.estadistica;
                rasgos.blanco = rasgos.blanco && r.blanco;
                if (!elegido) {
                    // the text looked for may begin in the part before
                    elegido = (cola + texto).contains(buscar_, Qt::CaseInsensitive);
                    cola = texto.right(buscar_.size() - 1);
                }
                cuentas = cuentas || (vistasOCompleto_ && Contiene(texto, "CREATE VIEW dbo.SS_MA_CUENTAS"));
                if (!fallo && filas && !enModo(ado::Engine::BatchParts::Check, texto)) {
                    fallo = true;
                    nativo = PrimerNativo();
                    descripcion = PrimeraDescripcion();
                }
                Errores().Clear();
                Cede();
            }
        }))
        return false;
    if (detenido_ || !elegido)
        return true;
    if (!filas) {
        // Not rows alone after all: the batch runs whole.
        QString texto;
        if (!Paso([&] { texto = Marcadores(LeeLote(i)); }))
            return false;
        return CorreLote(pasada, i, ultimo, std::move(texto), pendiente, otra);
    }
    if (cuentas) {
        // Replaced whole (B5): a text of its own.
        const QString texto = confidencial_ ? scriptsql::VistaCuentasConfidencial() : scriptsql::VistaCuentasSimple();
        return CorreLote(pasada, i, ultimo, texto, pendiente, otra);
    }
    if (!Paso([&] { EstadoCiclo(pasada, i, ultimo); }))
        return false;
    ignorando_ = true;
    ignora_.step([&] {
        if (SeSaltaEnPasada(rasgos, pasada, pendiente, i, otra))
            return;
        // A part the check refused leaves every part unrun, as a batch;
        // the first error of a run part is the batch's.
        bool corrida = false;
        for (std::size_t k = 0; !fallo && k + 1 < bordes.size(); ++k) {
            if (detenido_ || grupoPerdido_)
                break;
            if (!enModo(ado::Engine::BatchParts::Run, Marcadores(LeeParte(bordes[k], bordes[k + 1]))) && !corrida) {
                corrida = true;
                nativo = PrimerNativo();
                descripcion = PrimeraDescripcion();
            }
            Errores().Clear();
            Cede(kCedePartesMs);
        }
        if (!fallo && !corrida)
            return;
        if (!scriptsql::ErrorEsperado(nativo))
            RegistraPartes(nativo, descripcion, i, p);
        // A batch that drops something runs only once.
        if (nativo == 208 && !rasgos.drop) {
            pendiente[std::size_t(i)] = true;
            otra = true;
        }
    });
    return true;
}

bool Corrida::CorreLote(int pasada, int i, int ultimo, QString texto, std::vector<bool> &pendiente, bool &otra)
{
    if (!Paso([&] {
            if (vistasOCompleto_ && Contiene(texto, "CREATE VIEW dbo.SS_MA_CUENTAS"))
                texto = confidencial_ ? scriptsql::VistaCuentasConfidencial() : scriptsql::VistaCuentasSimple();
            EstadoCiclo(pasada, i, ultimo);
        }))
        return false;
    ignorando_ = true;
    const Rasgos rasgos = RasgosDe(texto);
    const bool conDrop = rasgos.drop;
    ignora_.step([&] {
        if (SeSaltaEnPasada(rasgos, pasada, pendiente, i, otra))
            return;
        if (!CorreTexto(texto)) {
            const long nativo = PrimerNativo();
            if (!scriptsql::ErrorEsperado(nativo))
                Registra(nativo, PrimeraDescripcion(), texto);
            // A batch that drops something runs only once.
            if (nativo == 208 && !conDrop) {
                pendiente[std::size_t(i)] = true;
                otra = true;
            }
        }
    });
    return true;
}

void Corrida::CorreLotes()
{
    linea_ = 0;
    // B2
    if (!Paso([&] {
            if (!CorreTexto(QStringLiteral("SET NOCOUNT ON"))) {
                // Read before the commit fills the list with its own.
                const QString descripcion = PrimeraDescripcion();
                Suelta();
                Aviso(descripcion, 0, QStringLiteral("ATENCION"), 0);
            }
            Errores().Clear();
        }))
        return;

    const int ultimo = int(inicios_.size()) - 1;
    // Later passes take again only the batches that failed because an object
    // they name did not exist yet, and the ones kept for a later pass.
    std::vector<bool> pendiente(inicios_.size(), true);
    for (int pasada = 1; pasada <= 20; ++pasada) {
        bool otra = false;
        for (int i = 0; i <= ultimo && !detenido_; ++i) {
            if (pasada > 1 && !pendiente[std::size_t(i)])
                continue;
            pendiente[std::size_t(i)] = false;
            const auto partes = partes_.find(i);
            if (partes != partes_.end()) {
                if (!CorreEnPartes(pasada, i, ultimo, partes->second, pendiente, otra))
                    return;
            } else {
                QString texto;
                if (!Paso([&] {
                        texto = Marcadores(LeeLote(i));
                        Cede();
                    }))
                    return;
                if ((buscar_.isEmpty() || texto.contains(buscar_, Qt::CaseInsensitive))
                    && !CorreLote(pasada, i, ultimo, std::move(texto), pendiente, otra))
                    return;
            }
            Paso([&] {
                Errores().Clear();
                Cede();
            });
        }
        if (!otra || detenido_)
            break;
    }
}

void Corrida::InformeLinea()
{
    if (Errores().Count() == 0)
        return;
    if (mostrarErrores_) {
        const QString descripcion = PrimeraDescripcion();
        Suelta();
        const int r = ui::MsgBox(QStringLiteral("Ocurrio el siguiente error ") + descripcion + kCrLf
                                     + QStringLiteral("- De continuar los errores, desea seguir visualizandolos?"),
                                 vb::vbYesNo, QStringLiteral("Atencion"));
        if (r == vb::vbNo)
            mostrarErrores_ = false;
    }
    Estado(QStringLiteral("Ejecutando... ERROR"));
    Errores().Clear();
}

// The gathered statement, its lines joined with a blank; false when the
// guard refused it. A blank statement is not run.
bool Corrida::CorreReunida()
{
    QString s = reunida_;
    s.replace(kCrLf, QStringLiteral(" "));
    reunida_.clear();
    if (EnBlanco(s))
        return true;
    if (!Guardia(s))
        return false;
    CorreTexto(s);
    return true;
}

Corrida::Fin Corrida::CorrePorLinea()
{
    QString leida;
    for (;;) {
        if (detenido_)
            break;
        bool hay = false;
        if (!Paso([&] { hay = lector_.Linea(leida); }))
            return Fin::Abandono;
        if (!hay)
            break;
        ++linea_;
        Fin fin = Fin::Sigue;
        const bool sigue = Paso([&] {
            const QString linea = scriptsql::QuitaMarcaUtf8(leida);
            EstadoAnalizando();
            const qsizetype insert = PosicionInsert(linea);
            if (insert >= 0 && !linea.contains(QLatin1Char('#'))) {
                // L1: run at once; the gathered statement waits.
                const QString texto = Marcadores(linea.mid(insert));
                if (!Guardia(texto, linea)) {
                    fin = Fin::Rechazo;
                    return;
                }
                CorreTexto(texto);
                InformeLinea();
                Cede();
                return;
            }
            if (!Guardia(linea, linea)) {
                fin = Fin::Rechazo;
                return;
            }
            if (scriptsql::EsSeparadorLinea(linea)) {
                // GO ends the statement gathered so far.
                const QString pendiente = reunida_;
                if (!CorreReunida()) {
                    fin = Fin::Rechazo;
                    return;
                }
                if (!EnBlanco(pendiente))
                    InformeLinea();
                return;
            }
            if (linea.startsWith(QLatin1String("IF NOT EXISTS"), Qt::CaseInsensitive) && !primeraLinea_) {
                const QString pendiente = reunida_;
                if (!CorreReunida()) {
                    fin = Fin::Rechazo;
                    return;
                }
                if (!EnBlanco(pendiente))
                    InformeLinea();
                reunida_ = linea + kCrLf;
            } else if (!EnBlanco(linea)) {
                reunida_ += linea + kCrLf;
            }
            Cede();
            EstadoEjecutando(linea);
            primeraLinea_ = false;
        });
        if (!sigue)
            return Fin::Abandono;
        if (fin != Fin::Sigue)
            return fin;
    }
    // L6
    Fin fin = Fin::Sigue;
    if (!Paso([&] {
            // A stopped run leaves the statement it was gathering unrun.
            if (detenido_ || EnBlanco(reunida_))
                return;
            if (!CorreReunida()) {
                fin = Fin::Rechazo;
                return;
            }
            if (Errores().Count() > 0) {
                const QString descripcion = PrimeraDescripcion();
                Suelta();
                Aviso(descripcion, 0, QStringLiteral("ATENCION"), 0);
            }
            Errores().Clear();
        }))
        return Fin::Abandono;
    return fin;
}

} // namespace

void Ejecutar(const QString &Archivo, FormularioEstado *Frm, const QString &Buscar, bool &Permitir, bool PorLinea)
{
    if (Archivo.isEmpty())
        return;
    Corrida(Archivo, Frm, Buscar, Permitir, PorLinea).Corre();
}

void MuestraEstado(const QString &Texto, FormularioEstado *Frm)
{
    if (!Frm)
        return;
    CajaEstado *caja = Frm->CajaPorNombre(QStringLiteral("picStatus"));
    if (!caja)
        throw vb::ErrorVB(438, QStringLiteral("Object doesn't support this property or method"),
                          data::NombreEjecutable());
    PintaBarra(*caja, -1, 100, std::nullopt, Texto);
}

void PintaBarra(CajaEstado &Pic, float Valor, float Maximo, std::optional<bool> SinAjuste, const QString &Texto)
{
    if (Maximo == 0)
        throw vb::ErrorVB(vb::err::DivisionByZero, QStringLiteral("Division by zero"), data::NombreEjecutable());
    float f;
    if (Valor == -1) {
        f = gUltimoValorBarra * 100.0f / Maximo / 100.0f;
    } else {
        gUltimoValorBarra = Valor;
        f = Valor * 100.0f / Maximo / 100.0f;
    }
    long p = long(std::floor(f * 100.0f + 0.5f));
    if (!SinAjuste.value_or(false)) {
        if (p == 0)
            p = 1;
        else if (p == 100)
            p = 99;
    }
    Pic.PintaBarra({Texto + QLatin1Char(' ') + QString::number(p) + QLatin1Char('%'), double(f)});
}

QString RutaLogScript()
{
    QString carpeta = qEnvironmentVariable("TEMP").trimmed();
    if (carpeta.isEmpty())
        carpeta = util::UtilSistema::CarpetaTemporal();
    return util::UtilTexto::BarraFinal(carpeta) + scriptsql::NombreLog(vb::Time());
}

void EstableceAvisoScript(FuncionAviso f)
{
    funcionAviso() = std::move(f);
}

void EstableceCartelScript(FabricaCartelScript f)
{
    fabricaCartel() = std::move(f);
}
