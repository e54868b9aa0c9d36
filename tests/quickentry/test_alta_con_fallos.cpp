// Every quick-entry save road with the link to the database broken at each
// of its statements (reads included) in turn, then with SQLite's own calls
// failing (every COMMIT, a sample of prepares, row steps and schema reads,
// the kinds in turn), every table of the main database, both points
// of sale and the company group dumped before and after: the main database
// holds the whole save or nothing, as reported; a target holds the article
// as saved or as before, and one that missed it is told to the operator
// and flagged pending.
#include "tests/support/EntornoReplicacion.h"

#include "quickentry/forms/FrmArtAlta.h"
#include "replication/CopiasPendientes.h"
#include "tests/support/OtraEscritura.h"
#include "tests/support/OtroPrograma.h"
#include "tests/support/Respondedor.h"
#include "platform/util/UtilControles.h"
#include "tools/servicio_maestro/ServidorMaestro.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

using namespace entorno;

namespace {

const char *const kBases[] = {"PRINCIPAL", "TPV_A", "TPV_B", "GRUPO"};

class AltaConFallos : public Entorno {
protected:
    void SetUp() override
    {
        Entorno::SetUp();
        if (HasFatalFailure())
            return;
        const QString P = QStringLiteral("PRINCIPAL");
        Ejecuta(P, QStringLiteral("INSERT INTO V_MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES ('   2', 'MOSTRADOR', 'V')"));
        Ejecuta(P, QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, NOMBRE, PRECIO1, COSTO) "
                                  "VALUES ('   2', 'V', '%1', 'MOSTRADOR', 15, 7.25)")
                       .arg(Codigo(2)));
        Ejecuta(P, QStringLiteral("INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('   1', 'UNIDAD'), ('  CJ', 'CAJA')"));
        Ejecuta(P, QStringLiteral("INSERT INTO V_TA_RUBROS (IdRubro, Descripcion, pesable) VALUES ('   1', 'BEBIDAS', 0)"));
        // An equivalence shared for the unit, inherited by new articles.
        Ejecuta(P, QStringLiteral("INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE, PARATODOS) "
                                  "VALUES ('%1', '   1', '  CJ', 12, 1)")
                       .arg(Codigo(1)));
        Ejecuta(P, QStringLiteral("UPDATE V_MA_ARTICULOS SET CodigoBarra = '%1' WHERE IdArticulo = '%2'")
                       .arg(QStringLiteral("7790000000022").rightJustified(25), Codigo(2)));
        Cfg(QStringLiteral("MAVE_ListaPr"), QStringLiteral("2"));
        Cfg(QStringLiteral("ClasePrecioVenta"), QStringLiteral("1"));
        Cfg(QStringLiteral("CodigoBarraAutomatico"), QStringLiteral("SI"));
        Cfg(QStringLiteral("TIPOEAN"), QStringLiteral("2CCCCCTTTTTT0"));
        Cfg(QStringLiteral("RutaImagenes"), home.file(QStringLiteral("imagenes")));
        foto_ = home.file(QStringLiteral("foto.png"));
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(foto_));
        Configura();
        Cierra();
        for (const char *b : kBases)
            ASSERT_TRUE(QFile::copy(Archivo(b), Archivo(b) + QStringLiteral(".original")));
        Abre();
    }

    void TearDown() override
    {
        Descarga();
        Entorno::TearDown();
    }
    // Settings of a derived table, written before the databases are kept.
    virtual void Configura() {}

    static void Descarga()
    {
        if (FrmArtAlta::Existe())
            FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Cierra()
    {
        Descarga();
        data::LiberaInstancias();
        ado::fault::Reset();
    }
    void Abre()
    {
        gUsuarioLogeado = QStringLiteral("ADMIN");
        gConexion->gServidor = QStringLiteral("local");
        gConexion->gDBName = QStringLiteral("PRINCIPAL");
        gConexion->gUsuario = QStringLiteral("sa");
        gConexion->OpenServerADODB(false, 3, QString(), true, false);
        ASSERT_TRUE(gConexion->gOpenFlag);
        gConexionQV->gServidor = QStringLiteral("local");
        gConexionQV->gDBName = QString::fromLatin1(ado::kStatisticsDatabase);
        gConexionQV->OpenServerADODB(false, 3, QString(), false, false);
    }
    // The databases as the fixture made them.
    void Restaura()
    {
        Cierra();
        for (const char *b : kBases) {
            QFile::remove(Archivo(b));
            ASSERT_TRUE(QFile::copy(Archivo(b) + QStringLiteral(".original"), Archivo(b)));
        }
        // The fixture has no pictures.
        QDir(home.file(QStringLiteral("imagenes"))).removeRecursively();
        Abre();
    }

    // Every table of every database (aside: the error log, the forms'
    // layouts written when the form closes, and the replication's own record
    // of its targets, checked by its tests), read from the
    // files once every connection is closed; dates as a mark, since the
    // server's clock runs.
    std::map<QString, QString> Huellas()
    {
        Cierra();
        std::map<QString, QString> h;
        for (const char *b : kBases) {
            sqlite3 *db = nullptr;
            EXPECT_EQ(sqlite3_open_v2(Archivo(b).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            ado::RegisterSqliteFunctions(db);
            QStringList tablas;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db,
                               "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                               "AND upper(name) NOT IN ('AUX_ERR', 'TA_CONFIG_FORM') ORDER BY name",
                               -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                tablas << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            QString texto;
            for (const QString &t : tablas) {
                texto += t + QStringLiteral(":\n");
                sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t + "\" ORDER BY rowid").toUtf8().constData(), -1, &st,
                                   nullptr);
                const bool tpv = t.compare(QLatin1String("TA_TPV"), Qt::CaseInsensitive) == 0;
                while (sqlite3_step(st) == SQLITE_ROW) {
                    for (int i = 0; i < sqlite3_column_count(st); ++i) {
                        const char *tipo = sqlite3_column_decltype(st, i);
                        const bool fecha = tipo && QByteArray(tipo).toLower().contains("date");
                        static const QStringList marcas = {QStringLiteral("PEND_ARTICULOS"), QStringLiteral("PEND_PRECIOS"),
                                                           QStringLiteral("CONECTADO"), QStringLiteral("ULTIMA_DETECCION")};
                        if (tpv && marcas.contains(QString::fromUtf8(sqlite3_column_name(st, i)), Qt::CaseInsensitive))
                            texto += QStringLiteral("<marca>");
                        else if (sqlite3_column_type(st, i) == SQLITE_NULL)
                            texto += QStringLiteral("<null>");
                        else if (fecha)
                            texto += QStringLiteral("<fecha>");
                        else
                            texto += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
                        texto += QLatin1Char('|');
                    }
                    texto += QLatin1Char('\n');
                }
                sqlite3_finalize(st);
            }
            sqlite3_close(db);
            h[QString::fromLatin1(b)] = texto;
        }
        h[QStringLiteral("imagenes")] = CarpetaImagenes();
        Abre();
        return h;
    }

    // Every file of the pictures folder, name and bytes.
    QString CarpetaImagenes() const
    {
        const QString carpeta = home.file(QStringLiteral("imagenes"));
        QStringList archivos;
        QDirIterator it(carpeta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString ruta = it.next();
            QFile f(ruta);
            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sin leer>");
            archivos << QDir(carpeta).relativeFilePath(ruta) + QLatin1Char(' ') +
                            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
        }
        archivos.sort();
        return archivos.join(QLatin1Char('\n'));
    }

    // The form as the operator leaves it before F2.
    using Prepara = std::function<void(FrmArtAlta &)>;

    FrmArtAlta &Form()
    {
        FrmArtAlta &f = FrmArtAlta::Instancia();
        f.DesdeConsulta = true;
        f.txtFields(0);
        f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(false);
        f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
        return f;
    }
    static bool Grabado(FrmArtAlta &f)
    {
        return !f.HayError() &&
               f.Etiqueta(QStringLiteral("LblProceso"))->text().startsWith(QStringLiteral("Se ha grabado correctamente"));
    }

    // leida: what the operator does with the link already armed, so that the
    // reads the save depends on (the barcode's check, the article shown)
    // break in turn too. Each road twice: the link broken once at the nth
    // statement, then broken from the nth on (reconnections too) with every
    // error report passed over.
    void Tabla(const char *camino, const Prepara &prepara, bool copia, const Prepara &leida = {})
    {
        TablaEn(camino, prepara, copia, leida, false);
        TablaEn(camino, prepara, copia, leida, true);
    }

    void TablaEn(const char *camino, const Prepara &prepara, bool copia, const Prepara &leida, bool omite)
    {
        using ado::fault::Call;
        using ado::fault::Kind;
        const Call llamadas[] = {Call::Prepare, Call::Step, Call::Commit, Call::Schema};
        Restaura();
        const auto antes = Huellas();
        int total = 0;
        int cuantas[4] = {};
        {
            testenv::Respondedor r;
            FrmArtAlta &f = Form();
            prepara(f);
            const int desde = ado::fault::ExecuteCalls();
            int desdeCada[4];
            for (int i = 0; i < 4; ++i)
                desdeCada[i] = ado::fault::Calls(llamadas[i]);
            if (leida)
                leida(f);
            f.CmdAlta_Click();
            ASSERT_TRUE(Grabado(f)) << camino << ": " << r.Titulos().toStdString();
            total = ado::fault::ExecuteCalls() - desde;
            for (int i = 0; i < 4; ++i)
                cuantas[i] = ado::fault::Calls(llamadas[i]) - desdeCada[i];
        }
        const auto entera = Huellas();
        ASSERT_NE(antes.at(QStringLiteral("PRINCIPAL")), entera.at(QStringLiteral("PRINCIPAL"))) << camino;
        for (const char *t : {"TPV_A", "TPV_B", "GRUPO"})
            ASSERT_EQ(antes.at(QString::fromLatin1(t)) != entera.at(QString::fromLatin1(t)), copia) << camino << " " << t;
        ASSERT_GT(total, 0);
        const std::string tabla = std::string(camino) + (omite ? " (omitiendo)" : "");
        int puntos = 0, sostenidos = 0;
        auto punto = [&](const std::string &rotulo, const std::function<void()> &arma) {
            bool sostiene = true;
            std::string falla;
            // A check that fails counts against the point: failed at once,
            // or printed as pending when quick entry's own faults may be
            // what it shows.
            auto cumple = [&](bool ok, const std::string &que) {
                if (!ok) {
                    sostiene = false;
                    falla += " [" + que + "]";
                }
            };
            // QV_PUNTO="<table> <point>" runs that point alone.
            if (qEnvironmentVariableIsSet("QV_PUNTO") && (tabla + " " + rotulo) != qgetenv("QV_PUNTO").toStdString())
                return;
            Restaura();
            std::unique_ptr<testenv::Respondedor> operador =
                omite ? std::make_unique<testenv::RespondedorQueOmite>() : std::make_unique<testenv::Respondedor>();
            testenv::Respondedor &r = *operador;
            QStringList bloqueadas, archivos;
            for (const char *b : kBases)
                archivos << Archivo(b);
            testenv::EscribeEnCadaCaja(r, archivos, bloqueadas);
            const std::string donde = tabla + " " + rotulo;
            bool exito = false;
            {
                FrmArtAlta &f = Form();
                prepara(f);
                arma();
                try {
                    if (leida)
                        leida(f);
                    const QString mostrada = f.txtFields(1)->text();
                    f.CmdAlta_Click();
                    exito = Grabado(f);
                    // A failed save keeps what the form showed (what the
                    // operator typed, or the article read).
                    if (!exito)
                        cumple(f.txtFields(1)->text() == mostrada, "the form lost what it showed");
                } catch (const ui::ProgramEnded &) {
                    cumple(false, "the program ended");
                }
            }
            r.alMostrar = nullptr;
            cumple(bloqueadas.isEmpty(),
                   "another program could not write during " + bloqueadas.join(QStringLiteral(" | ")).toStdString());
            const auto h = Huellas();
            const QString P = QStringLiteral("PRINCIPAL");
            if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
                std::cout << donde << " | "
                          << (h.at(P) == entera.at(P) ? "entera" : h.at(P) == antes.at(P) ? "nada" : "PARCIAL") << " | "
                          << (exito ? "exito" : "fallo") << " | "
                          << (h.at(QStringLiteral("TPV_A")) == entera.at(QStringLiteral("TPV_A")) ? "A" : "-")
                          << (h.at(QStringLiteral("TPV_B")) == entera.at(QStringLiteral("TPV_B")) ? "B" : "-")
                          << (h.at(QStringLiteral("GRUPO")) == entera.at(QStringLiteral("GRUPO")) ? "G" : "-") << " | "
                          << r.Titulos().toStdString() << "\n";
            if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS") && h.at(P) != entera.at(P) && h.at(P) != antes.at(P)) {
                const QStringList a = (exito ? entera : antes).at(P).split(QLatin1Char('\n'));
                for (const QString &l : h.at(P).split(QLatin1Char('\n')))
                    if (!a.contains(l))
                        std::cout << "   + " << l.toStdString() << "\n";
            }
            cumple(h.at(P) == (exito ? entera.at(P) : antes.at(P)),
                   exito ? "reported success, main database not whole" : "reported failure, main database changed");
            const QString I = QStringLiteral("imagenes");
            cumple(h.at(I) == (exito ? entera.at(I) : antes.at(I)), "pictures folder");
            if (!exito)
                cumple(!r.cajas.empty(), "a failure nobody was told");
            for (const char *t : {"TPV_A", "TPV_B", "GRUPO"}) {
                const QString b = QString::fromLatin1(t);
                const bool nueva = h.at(b) == entera.at(b), vieja = h.at(b) == antes.at(b);
                cumple(nueva || vieja, std::string(t) + ": part of the copy");
                if (!exito)
                    cumple(vieja, std::string(t) + ": a failed save was copied");
                else if (!nueva)
                    cumple(!r.cajas.empty(), std::string(t) + ": missed without a word");
            }
            // A point of sale that missed a save that was stored is flagged
            // (when the fault passes: one that stays fails the flag too).
            if (exito && copia && !omite) {
                const char *codigos[][2] = {{"TPV_A", "   1"}, {"TPV_B", "   2"}};
                for (const auto &c : codigos)
                    if (h.at(QString::fromLatin1(c[0])) != entera.at(QString::fromLatin1(c[0])))
                        cumple(Tpv(QString::fromLatin1(c[1]), "PEND_ARTICULOS").toInt() == 1,
                               std::string(c[0]) + ": missed and not flagged");
            }
            ++puntos;
            if (sostiene) {
                ++sostenidos;
            } else {
                ADD_FAILURE() << donde << ":" << falla << " | " << r.Titulos().toStdString();
            }
        };
        for (int n = 1; n <= total; ++n)
            punto("enlace " + std::to_string(n) + "/" + std::to_string(total),
                  [n, omite] { ado::fault::BreakLinkAtExecute(n, omite ? 1000 : 1); });
        // SQLite's calls: every COMMIT, a few schema reads, prepares and
        // row steps at an odd stride; with omite the fault stays for good.
        const Kind kinds[] = {Kind::IoErr, Kind::Busy, Kind::Full, Kind::Corrupt};
        const int muestras[] = {4, 6, 1000, 6};
        for (int c = 0; c < 4; ++c) {
            const int paso = std::max(1, cuantas[c] / muestras[c]) | 1;
            for (int n = 1, i = c; n <= cuantas[c]; n += paso, ++i) {
                const Kind k = kinds[i % 4];
                const Call llamada = llamadas[c];
                punto(std::string(ado::fault::Name(llamada)) + " " + ado::fault::Name(k) + " " + std::to_string(n) + "/" +
                          std::to_string(cuantas[c]),
                      [=] { ado::fault::FailAt(llamada, n, k, omite); });
            }
        }
        if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
            std::cout << tabla << ": " << puntos << " puntos, " << sostenidos << " sostenidos\n";
    }

    QString foto_;
};

TEST_F(AltaConFallos, ExistingArticleUpdatedWithItsPictureAndCopied)
{
    Tabla("existente", [this](FrmArtAlta &f) {
        f.txtFields(1)->setText(QStringLiteral("Agua"));
        f.txtFields(7)->setText(QStringLiteral("8"));
        f.txtFields(2)->setText(QStringLiteral("16.5"));
        f.txtFields(10)->setText(QStringLiteral("30"));
        f.txtFields(13)->setText(foto_);
        f.AsignarFoto(foto_);
    }, true);
}

TEST_F(AltaConFallos, ExistingArticleShownByItsBarcode)
{
    Tabla("existente por su codigo de barras", [](FrmArtAlta &) {}, false, [](FrmArtAlta &f) {
        f.txtFields(8)->setText(QStringLiteral("7790000000022"));
        f.CampoValida(f.txtFields(8));
        f.txtFields(7)->setText(QStringLiteral("8"));
        f.txtFields(2)->setText(QStringLiteral("16.5"));
    });
}

TEST_F(AltaConFallos, ExistingArticleGivenNewReferenceRowsByDescription)
{
    Tabla("existente con referencias nuevas", [](FrmArtAlta &f) {
        f.txtFields(1)->setText(QStringLiteral("Agua"));
        f.txtFields(2)->setText(QStringLiteral("17"));
        f.TxtDesc(0)->setText(QStringLiteral("CONGELADOS"));
        f.TxtDesc(1)->setText(QStringLiteral("O'BRIEN"));
    }, false);
}

TEST_F(AltaConFallos, NewArticleWithReferenceRowsEquivalencesAndListRow)
{
    Tabla("nuevo", [](FrmArtAlta &f) {
        f.txtFields(1)->setText(QStringLiteral("QUESO D'AMORE"));
        f.txtFields(7)->setText(QStringLiteral("100"));
        f.txtFields(2)->setText(QStringLiteral("157.3"));
        f.TxtDesc(0)->setText(QStringLiteral("LACTEOS"));
        f.TxtDesc(1)->setText(QStringLiteral("MARCA NUEVA"));
        f.TxtDesc(2)->setText(QStringLiteral("UNIDAD"));
    }, false);
}

// The new weighable article with its picture: stored, then copied.
static void JamonConFoto(FrmArtAlta &f, const QString &foto)
{
    f.txtFields(8)->clear();
    f.txtFields(1)->setText(QStringLiteral("JAMON CRUDO"));
    f.txtFields(7)->setText(QStringLiteral("900"));
    f.txtFields(2)->setText(QStringLiteral("1500"));
    f.TxtDesc(0)->setText(QStringLiteral("FIAMBRES"));
    f.TxtDesc(2)->setText(QStringLiteral("KILOGRAMO"));
    f.ChkFields(1)->setChecked(true);
    f.txtFields(13)->setText(foto);
    f.AsignarFoto(foto);
}

TEST_F(AltaConFallos, NewWeighableArticleWithPictureAndScaleCodeCopied)
{
    Tabla("pesable", [this](FrmArtAlta &f) { JamonConFoto(f, foto_); }, true);
}

// The new weighable article with its picture, the point of sale's column
// list read short (its 5th row failing once): that point of sale gets
// nothing of it, and is named to the operator and flagged; the other and
// the company group get it whole.
TEST_F(AltaConFallos, ColumnListOfAPointOfSaleReadShortIsAFailedCopy)
{
    Restaura();
    const auto antes = Huellas();
    testenv::Respondedor r;
    FrmArtAlta &f = Form();
    JamonConFoto(f, foto_);
    ado::fault::FailRowOf(QStringLiteral("pragma_table_info(?1, ?2)"), 5, ado::fault::Kind::IoErr, QStringLiteral("TPV_A"));
    f.CmdAlta_Click();
    ASSERT_TRUE(Grabado(f)) << r.Titulos().toStdString();
    QString textos;
    for (const auto &c : r.cajas)
        textos += c.texto + QLatin1Char('\n');
    const auto h = Huellas();
    EXPECT_TRUE(h.at(QStringLiteral("TPV_A")) == antes.at(QStringLiteral("TPV_A"))) << "part of the article copied";
    EXPECT_TRUE(h.at(QStringLiteral("TPV_B")) != antes.at(QStringLiteral("TPV_B")));
    EXPECT_EQ(Articulos(QStringLiteral("TPV_B")), Articulos(QStringLiteral("GRUPO")));
    EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
    EXPECT_TRUE(Tpv(QStringLiteral("   2"), "PEND_ARTICULOS").toInt() != 1);
    EXPECT_TRUE(textos.contains(QStringLiteral("SUCURSAL A"))) << textos.toStdString();
}

// The copy owed cannot be recorded (its folder is a file): the box that
// says so is shown once the save has been rolled back, so another program
// writes on every database while it is open; nothing is stored.
TEST_F(AltaConFallos, TheBoxOfACopyNotRecordedLetsAnotherProgramWrite)
{
    Restaura();
    const auto antes = Huellas();
    const QString carpeta = replicacion::CopiaPendiente::Carpeta();
    QDir(carpeta).removeRecursively();
    {
        QFile tapon(carpeta);
        ASSERT_TRUE(tapon.open(QIODevice::WriteOnly));
    }
    QStringList bloqueadas, archivos;
    for (const char *b : kBases)
        archivos << Archivo(b);
    {
        testenv::Respondedor r;
        testenv::EscribeEnCadaCaja(r, archivos, bloqueadas);
        FrmArtAlta &f = Form();
        JamonConFoto(f, foto_);
        f.CmdAlta_Click();
        EXPECT_FALSE(Grabado(f));
        QString textos;
        for (const auto &c : r.cajas)
            textos += c.texto + QLatin1Char('\n');
        EXPECT_TRUE(textos.contains(QStringLiteral("No se pudo registrar la copia"))) << textos.toStdString();
        r.alMostrar = nullptr;
    }
    QFile::remove(carpeta);
    EXPECT_TRUE(bloqueadas.isEmpty()) << bloqueadas.join(QStringLiteral(" | ")).toStdString();
    const auto h = Huellas();
    EXPECT_EQ(h.at(QStringLiteral("PRINCIPAL")), antes.at(QStringLiteral("PRINCIPAL")));
}

// A target another program holds locked (a point of sale, the company
// group): the copy waits with the notice and its Cancelar up within a
// second. Cancelar gives that target up at once as one that is down: a
// point of sale is flagged and named, the group named and its copy kept
// owed for the next start; the other targets get the copy. Left alone, the
// copy lands once the lock is let go.
TEST_F(AltaConFallos, CopyToALockedTargetShowsTheNoticeAndCancelarGivesItUp)
{
    const struct {
        const char *base, *nombre;
    } destinos[] = {{"TPV_A", "SUCURSAL A"}, {"GRUPO", "GRUPO"}};
    for (const auto &d : destinos)
        for (const bool cancela : {true, false}) {
            SCOPED_TRACE(std::string(d.base) + (cancela ? " Cancelar" : " espera"));
            const bool grupo = QLatin1String(d.base) == QLatin1String("GRUPO");
            Restaura();
            QDir(replicacion::CopiaPendiente::Carpeta()).removeRecursively();
            const QString base = QString::fromLatin1(d.base);
            const long long antes = Cuenta(base, QStringLiteral("V_MA_ARTICULOS"));
            testenv::Respondedor r;
            bool liberado = false, avisoVisto = false, cancelarVisto = false;
            {
                FrmArtAlta &f = Form();
                JamonConFoto(f, foto_);
                OtroPrograma otro(Archivo(d.base), cancela, 900, cancela ? 20000 : 1500);
                ASSERT_TRUE(otro.abierto);
                f.CmdAlta_Click();
                liberado = otro.liberado;
                avisoVisto = otro.avisoVisto;
                cancelarVisto = otro.cancelarVisto;
                ASSERT_TRUE(Grabado(f)) << r.Titulos().toStdString();
                if (!cancela)
                    otro.Espera();
            }
            EXPECT_TRUE(avisoVisto);
            EXPECT_TRUE(cancelarVisto);
            EXPECT_FALSE(gCartel.Ventana() && gCartel.Ventana()->isVisible());
            QString textos;
            for (const auto &c : r.cajas)
                textos += c.texto + QLatin1Char('\n');
            const qsizetype registros =
                QDir(replicacion::CopiaPendiente::Carpeta()).entryList(QDir::Files | QDir::NoDotAndDotDot).size();
            const QString otroPunto = grupo ? QStringLiteral("TPV_A") : QStringLiteral("GRUPO");
            EXPECT_EQ(Articulos(QStringLiteral("TPV_B")), Articulos(otroPunto));
            EXPECT_NE(Tpv(QStringLiteral("   2"), "PEND_ARTICULOS").toInt(), 1);
            if (cancela) {
                EXPECT_FALSE(liberado); // it did not wait for the other program
                EXPECT_EQ(Cuenta(base, QStringLiteral("V_MA_ARTICULOS")), antes);
                EXPECT_TRUE(textos.contains(QString::fromLatin1(d.nombre))) << textos.toStdString();
                if (grupo)
                    EXPECT_EQ(registros, 1); // owed to the group
                else
                    EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
            } else {
                EXPECT_TRUE(liberado);
                EXPECT_EQ(Articulos(base), Articulos(QStringLiteral("TPV_B")));
                EXPECT_NE(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
                EXPECT_TRUE(r.cajas.empty()) << r.Titulos().toStdString();
                EXPECT_EQ(registros, 0);
            }
        }
}

// The lookup of the article by its description failing with an error of
// the database's own (not a lost link), each kind once: the operator is
// told, the save stops and nothing is stored: no second "Agua", no copy,
// no picture.
TEST_F(AltaConFallos, ALookupThatCouldNotReadIsNoArticleMissing)
{
    using ado::fault::Kind;
    for (const Kind k : {Kind::Busy, Kind::Full, Kind::Corrupt}) {
        SCOPED_TRACE(ado::fault::Name(k));
        Restaura();
        const auto antes = Huellas();
        testenv::Respondedor r;
        FrmArtAlta &f = Form();
        f.txtFields(1)->setText(QStringLiteral("Agua"));
        f.txtFields(2)->setText(QStringLiteral("16.5"));
        f.txtFields(13)->setText(foto_);
        f.AsignarFoto(foto_);
        ado::fault::FailRowOf(QStringLiteral("RTRIM(DESCRIPCION)"), 1, k);
        f.CmdAlta_Click();
        EXPECT_FALSE(Grabado(f));
        EXPECT_FALSE(r.cajas.empty());
        EXPECT_EQ(f.txtFields(1)->text(), QStringLiteral("Agua"));
        const auto h = Huellas();
        for (const auto &[base, huella] : antes)
            EXPECT_TRUE(h.at(base) == huella) << base.toStdString() << " changed";
    }
}

// An existing article without a row in the sale list: the price typed
// gives it one, named after the list.
TEST_F(AltaConFallos, ExistingArticleGivenItsListRow)
{
    Tabla("existente sin fila en la lista", [](FrmArtAlta &f) {
        f.txtFields(1)->setText(QStringLiteral("D'Angelo Coca"));
        f.txtFields(2)->setText(QStringLiteral("14"));
        f.txtFields(7)->setText(QStringLiteral("9"));
    }, false);
}

// The article shown by its barcode, then a unit and a category typed and
// confirmed (their checks read too, with the link armed).
TEST_F(AltaConFallos, ExistingArticleWithRelatedCodesTyped)
{
    Tabla("existente con codigos tecleados", [](FrmArtAlta &) {}, false, [](FrmArtAlta &f) {
        f.txtFields(8)->setText(QStringLiteral("7790000000022"));
        f.CampoValida(f.txtFields(8));
        f.txtFields(3)->setText(QStringLiteral("CJ"));
        f.CampoValida(f.txtFields(3));
        f.txtFields(4)->setText(QStringLiteral("1"));
        f.CampoValida(f.txtFields(4));
        f.txtFields(2)->setText(QStringLiteral("18"));
    });
}

// A new barcode scanned (looked up with the link armed), the article typed.
TEST_F(AltaConFallos, NewArticleAfterItsBarcodeWasScanned)
{
    Tabla("nuevo tras su codigo de barras", [](FrmArtAlta &) {}, false, [](FrmArtAlta &f) {
        f.txtFields(8)->setText(QStringLiteral("7791234567897"));
        f.CampoValida(f.txtFields(8));
        f.txtFields(1)->setText(QStringLiteral("GALLETAS"));
        f.txtFields(7)->setText(QStringLiteral("50"));
        f.txtFields(2)->setText(QStringLiteral("80"));
        f.TxtDesc(2)->setText(QStringLiteral("CAJA"));
    });
}

// The weighable article shown by its barcode, its barcode emptied: the
// save gives it its scale code (not the automatic barcode), its box
// untouched.
TEST_F(AltaConFallos, ExistingWeighableArticleGivenItsScaleCode)
{
    auto muestra = [](FrmArtAlta &f) {
        f.txtFields(8)->setText(QStringLiteral("7790000000022"));
        f.CampoValida(f.txtFields(8));
        f.txtFields(8)->clear();
        f.txtFields(2)->setText(QStringLiteral("19"));
    };
    {
        Restaura();
        testenv::Respondedor r;
        FrmArtAlta &f = Form();
        muestra(f);
        ASSERT_TRUE(f.ChkFields(1)->isChecked());
        f.CmdAlta_Click();
        ASSERT_TRUE(Grabado(f)) << r.Titulos().toStdString();
        EXPECT_EQ(Valor(QStringLiteral("PRINCIPAL"),
                        QStringLiteral("SELECT trim(CodigoBarra) FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'").arg(Codigo(2)))
                      .toString(),
                  QStringLiteral("00002"));
    }
    Tabla("existente pesable sin codigo de barras", [](FrmArtAlta &) {}, false, muestra);
}

// The master-article answer of a new barcode names a category, a brand and
// a unit none of which exists yet: the barcode's check creates their rows
// before anything is saved. With the link broken at each statement of that
// check in turn, no row is left half made, a code box shows a code only
// when its row holds the description shown beside it, and rows that were
// not all made are told to the operator.
class MaestraConFallos : public AltaConFallos {
protected:
    void SetUp() override
    {
        servidor.Fija(QStringLiteral("/articulos/7791111111116"),
                      {200, "application/json",
                       "{\"descripcion\":\"TORTA DE MANZANA\",\"descRubro\":\"PANADERIA\","
                       "\"descMarca\":\"LA ESPIGA\",\"descUnidad\":\"DOCENA\"}",
                       {}});
        ASSERT_TRUE(servidor.Escucha());
        AltaConFallos::SetUp();
    }
    void Configura() override
    {
        Cfg(QStringLiteral("WSArticulos"), servidor.Base() + QStringLiteral("/articulos/"));
    }

    // The description of the row a code names in a reference table, or
    // nothing when there is none.
    std::optional<QString> Descripcion(const char *tabla, const char *campo, const QString &codigo)
    {
        const QVariant v = Valor(QStringLiteral("PRINCIPAL"),
                                 QStringLiteral("SELECT COALESCE(Descripcion, '') FROM %1 WHERE %2 = '%3'")
                                     .arg(QLatin1String(tabla), QLatin1String(campo), codigo.rightJustified(4)));
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return v.toString();
    }

    static QLineEdit *CajaDe(FrmArtAlta &f, const char *campo)
    {
        const auto &cajas = f.txtFieldsArray();
        return util::UtilControles::Control(cajas, util::UtilControles::IndiceCampo(QString::fromLatin1(campo), cajas));
    }

    servicio::ServidorMaestro servidor;
};

TEST_F(MaestraConFallos, ReferenceRowsOfAnAnswerMadeWholeOrTold)
{
    struct Referencia {
        const char *tabla, *campo, *descripcion;
        int indice; // of its description box
    };
    const Referencia refs[] = {{"V_TA_RUBROS", "IdRubro", "PANADERIA", 0},
                               {"V_TA_TIPOARTICULO", "IdTipo", "LA ESPIGA", 1},
                               {"V_TA_UNIDAD", "IdUnidad", "DOCENA", 2}};
    auto consulta = [](FrmArtAlta &f) {
        f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(true);
        f.txtFields(8)->setText(QStringLiteral("7791111111116"));
        f.CampoValida(f.txtFields(8));
    };
    Restaura();
    const auto antes = Huellas();
    int total = 0;
    {
        testenv::Respondedor r;
        FrmArtAlta &f = Form();
        const int desde = ado::fault::ExecuteCalls();
        consulta(f);
        total = ado::fault::ExecuteCalls() - desde;
        ASSERT_EQ(f.txtFields(1)->text(), QStringLiteral("TORTA DE MANZANA")) << r.Titulos().toStdString();
        for (const Referencia &ref : refs) {
            const QString codigo = CajaDe(f, ref.campo)->text().trimmed();
            ASSERT_FALSE(codigo.isEmpty()) << ref.tabla;
        }
    }
    const auto entera = Huellas();
    ASSERT_NE(antes.at(QStringLiteral("PRINCIPAL")), entera.at(QStringLiteral("PRINCIPAL")));
    ASSERT_GT(total, 0);
    // The link broken once at the nth statement, then from the nth on with
    // every error report passed over.
    for (const bool omite : {false, true}) {
        for (int n = 1; n <= total; ++n) {
            Restaura();
            std::unique_ptr<testenv::Respondedor> operador =
                omite ? std::make_unique<testenv::RespondedorQueOmite>() : std::make_unique<testenv::Respondedor>();
            testenv::Respondedor &r = *operador;
            std::vector<QString> codigos;
            {
                FrmArtAlta &f = Form();
                ado::fault::BreakLinkAtExecute(n, omite ? 1000 : 1);
                try {
                    consulta(f);
                } catch (const ui::ProgramEnded &) {
                    ADD_FAILURE() << "N=" << n << ": the program ended";
                }
                ado::fault::Reset();
                for (const Referencia &ref : refs) {
                    codigos.push_back(CajaDe(f, ref.campo)->text().trimmed());
                    if (codigos.back().isEmpty())
                        continue;
                    // The code shown names the row of the description shown.
                    EXPECT_EQ(Descripcion(ref.tabla, ref.campo, codigos.back()), std::optional<QString>(QString::fromLatin1(ref.descripcion)))
                        << "N=" << n << " " << ref.tabla << " " << codigos.back().toStdString();
                    EXPECT_EQ(f.TxtDesc(ref.indice)->text(), QString::fromLatin1(ref.descripcion)) << "N=" << n;
                }
            }
            const auto h = Huellas();
            const QString P = QStringLiteral("PRINCIPAL");
            if (h.at(P) != entera.at(P)) {
                EXPECT_FALSE(r.cajas.empty()) << "N=" << n << ": reference rows missing without a word";
            }
            // Whatever was made is a whole row of the answer, nothing else.
            const QStringList previas = antes.at(P).split(QLatin1Char('\n'));
            const QStringList todas = entera.at(P).split(QLatin1Char('\n'));
            for (const QString &l : h.at(P).split(QLatin1Char('\n')))
                EXPECT_TRUE(previas.contains(l) || todas.contains(l)) << "N=" << n << ": " << l.toStdString();
        }
    }
}

} // namespace
