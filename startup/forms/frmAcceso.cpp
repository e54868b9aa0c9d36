#include "startup/forms/frmAcceso.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "startup/BasesTxt.h"
#include "startup/InicioAplicacion.h"
#include "startup/InstallationSettings.h"
#include "startup/TrataError.h"
#include "startup/Utilidades.h"
#include "startup/ValoresInicio.h"
#include "platform/controls/Twips.h"
#include "platform/ui/qt/QtBackend.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Runtime.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>

#include <memory>

namespace {

std::unique_ptr<frmAcceso> &instancia()
{
    static std::unique_ptr<frmAcceso> f;
    return f;
}

// How many times the default dialog is showing (its own handlers can reach
// the data layer's connection road, which would show it again), and an
// unload asked for meanwhile.
int &enUso()
{
    static int n = 0;
    return n;
}
bool &descargaPendiente()
{
    static bool b = false;
    return b;
}

// Marks the dialog in use for a scope; the last one out carries out an
// unload asked for meanwhile.
struct EnUso {
    EnUso() { ++enUso(); }
    ~EnUso()
    {
        if (--enUso() == 0 && descargaPendiente()) {
            descargaPendiente() = false;
            instancia().reset();
        }
    }
    EnUso(const EnUso &) = delete;
    EnUso &operator=(const EnUso &) = delete;
};

QLineEdit *Caja(QWidget *padre, const char *nombre, const QString &ayuda, QRect donde, bool sinBorde)
{
    auto *t = new QLineEdit(padre);
    t->setObjectName(QString::fromLatin1(nombre));
    t->setToolTip(ayuda);
    t->setGeometry(donde);
    t->setFrame(!sinBorde);
    return t;
}

// A caption wider than its button (the fonts here are wider than the ones
// the sizes were drawn for) widens the button, first to the right up to
// `derecha`, then to the left down to `izquierda`; both in pixels.
void AnchoParaTexto(QPushButton *b, int izquierda, int derecha)
{
    const int margen = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
    const int falta = QFontMetrics(b->font()).horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + 2 * margen
        - b->width();
    if (falta <= 0)
        return;
    QRect r = b->geometry();
    r.setRight(std::min(derecha, r.right() + falta));
    r.setLeft(std::max(izquierda, r.left() - (falta - (r.width() - b->width()))));
    b->setGeometry(r);
}

// Errors the registration passes over: a close of a closed connection,
// a service already running, automation errors.
bool ErrorQueSigue(long n)
{
    return n == 3704 || n == 1056 || n == -2147023840L || n == 440 || n == 20480;
}

// Text for a .desktop file's Exec key: quoted, with its reserved characters escaped.
QString ExecDesktop(const QString &ruta)
{
    QString r;
    for (QChar c : ruta) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            r += QLatin1Char('\\');
        r += c;
    }
    return QLatin1Char('"') + r + QLatin1Char('"');
}

} // namespace

frmAcceso &frmAcceso::Instancia()
{
    if (!instancia())
        instancia() = std::make_unique<frmAcceso>();
    return *instancia();
}

bool frmAcceso::Cargado()
{
    return bool(instancia());
}

void frmAcceso::Descarga()
{
    // Never under the feet of a dialog that is showing: it goes when it closes.
    if (enUso() > 0) {
        descargaPendiente() = true;
        return;
    }
    instancia().reset();
}

frmAcceso::frmAcceso() : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAcceso"));
    setWindowTitle(QStringLiteral("Control de Acceso"));
    // A column of captions left of the boxes (the placeholders go once a box
    // is filled): everything right of it moves over by its width.
    constexpr int kCaptions = 1200;
    setFixedSize(ctl::Px(7560 + kCaptions), ctl::Px(3525));

    const QString titulos[] = {QStringLiteral("COMPLETE LOS DATOS DE CONEXION"), QStringLiteral("Conexiones registradas")};
    const QRect lugares[] = {ctl::Twips(120, 120, 3855 + kCaptions, 255), ctl::Twips(4080 + kCaptions, 120, 3255, 255)};
    for (int i = 0; i < 2; ++i) {
        auto *l = new QLabel(titulos[i], this);
        l->setObjectName(QStringLiteral("Label1_%1").arg(i));
        l->setProperty("Index", i);
        l->setGeometry(lugares[i]);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("background-color: black; color: white; font-weight: bold;"));
        Label1.push_back(l);
    }

    framAcceso = new QFrame(this);
    framAcceso->setObjectName(QStringLiteral("framAcceso"));
    framAcceso->setFrameShape(QFrame::NoFrame);
    framAcceso->setGeometry(ctl::Twips(360 + kCaptions, 480, 3375, 2340));
    framAcceso->setAutoFillBackground(true);
    QPalette gris = framAcceso->palette();
    gris.setColor(QPalette::Window, QColor(224, 224, 224));
    framAcceso->setPalette(gris);

    // The boxes take the frame's width but a thin edge, so the server's
    // prompt shows whole in these fonts.
    TxtUserId = Caja(framAcceso, "TxtUserId", QStringLiteral("Ingrese el nombre de usuario"), ctl::Twips(60, 240, 3255, 345), true);
    TxtUserId->setText(QStringLiteral(" "));
    TxtUserPassword = Caja(framAcceso, "TxtUserPassword", QStringLiteral("Ingrese la contraseña"),
                           ctl::Twips(60, 600, 3255, 345), true);
    TxtUserPassword->setEchoMode(QLineEdit::Password);
    TxtUserPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    TxtDbName = Caja(framAcceso, "TxtDbName", QStringLiteral("ingrese el nombre de la base de datos"),
                     ctl::Twips(60, 960, 3255, 345), true);
    TxtServidor = Caja(framAcceso, "TxtServidor", QStringLiteral("ingrese el nombre del servidor e instancia"),
                       ctl::Twips(60, 1320, 3255, 345), true);
    CboPlataformaDB = new QComboBox(framAcceso);
    CboPlataformaDB->setObjectName(QStringLiteral("CboPlataformaDB"));
    CboPlataformaDB->addItems({QStringLiteral("SQL Server"), QStringLiteral("ORACLE")});
    CboPlataformaDB->setGeometry(ctl::Twips(105, 1890, 2190, 315));
    TxtPuerto = Caja(framAcceso, "TxtPuerto", QStringLiteral("Ingrese el Puerto "), ctl::Twips(2520, 1920, 735, 330), false);
    TxtPuerto->setText(QStringLiteral("1433"));
    // Each box's caption, level with it, in the column left of the frame.
    const struct {
        QWidget *caja;
        const char *nombre;
        QString texto;
    } rotulos[] = {{TxtUserId, "LblUsuario", QStringLiteral("Usuario:")},
                   {TxtUserPassword, "LblClave", QStringLiteral("Contraseña:")},
                   {TxtDbName, "LblBase", QStringLiteral("Base de datos:")},
                   {TxtServidor, "LblServidor", QStringLiteral("Servidor:")},
                   {CboPlataformaDB, "LblPlataforma", QStringLiteral("Motor / puerto:")}};
    for (const auto &r : rotulos) {
        auto *l = new QLabel(r.texto, this);
        l->setObjectName(QString::fromLatin1(r.nombre));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const QRect caja = r.caja->geometry().translated(framAcceso->pos());
        constexpr int margen = 4;
        l->setGeometry(QRect(margen, caja.top(), framAcceso->x() - 2 * margen, caja.height()));
        l->setBuddy(r.caja);
    }

    lstBases = new QListWidget(this);
    lstBases->setObjectName(QStringLiteral("lstBases"));
    lstBases->setGeometry(ctl::Twips(4080 + kCaptions, 360, 3255, 2370));

    // None is the dialog's default: Enter in a box presses no button.
    const ctl::AspectoBoton negrita{.negrita = true, .autoDefault = false}, normal{.autoDefault = false};
    bcAceptar = ctl::Boton(this, "bcAceptar", QStringLiteral("Aceptar"), ctl::Twips(360 + kCaptions, 2880, 1590, 375), negrita);
    bcCancelar =
        ctl::Boton(this, "bcCancelar", QStringLiteral("Cancelar"), ctl::Twips(2160 + kCaptions, 2880, 1590, 372), negrita);
    CmdRegistrar =
        ctl::Boton(this, "CmdRegistrar", QStringLiteral("Registrar"), ctl::Twips(4080 + kCaptions, 3000, 1095, 255), normal);
    CmdLineaComando =
        ctl::Boton(this, "CmdLineaComando", QStringLiteral("Crear Acceso Directo"), ctl::Twips(5280 + kCaptions, 3000, 1950, 255), normal);

    AnchoParaTexto(CmdLineaComando, CmdRegistrar->geometry().right() + 5, lstBases->geometry().right());

    setTabOrder(TxtUserId, TxtUserPassword);
    setTabOrder(TxtUserPassword, TxtDbName);
    setTabOrder(TxtDbName, TxtServidor);
    setTabOrder(TxtServidor, CboPlataformaDB);
    setTabOrder(CboPlataformaDB, TxtPuerto);
    setTabOrder(TxtPuerto, bcAceptar);
    setTabOrder(bcAceptar, bcCancelar);

    Conecta();
    Form_Load();
}

frmAcceso::~frmAcceso() = default;

void frmAcceso::Conecta()
{
    connect(bcAceptar, &QPushButton::clicked, this, &frmAcceso::bcAceptar_Click);
    connect(bcCancelar, &QPushButton::clicked, this, &frmAcceso::bcCancelar_Click);
    connect(CmdRegistrar, &QPushButton::clicked, this, &frmAcceso::CmdRegistrar_Click);
    connect(CmdLineaComando, &QPushButton::clicked, this, &frmAcceso::CmdLineaComando_Click);
    connect(lstBases, &QListWidget::currentRowChanged, this, [this](int) { lstBases_Click(); });
    connect(lstBases, &QListWidget::itemClicked, this, [this](QListWidgetItem *) { lstBases_Click(); });
    connect(lstBases, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) { lstBases_DblClick(); });
    lstBases->installEventFilter(this);
    TxtUserId->installEventFilter(this);
    for (QLineEdit *t : {TxtDbName, TxtServidor, TxtUserPassword})
        connect(t, &QLineEdit::textChanged, this, [this, t](const QString &) { MensajeInicial(t); });
}

QString frmAcceso::TextoInicial(const QLineEdit *box)
{
    const QString n = box->objectName();
    if (n == QLatin1String("TxtUserId"))
        return QStringLiteral("Ingrese el usuario");
    if (n == QLatin1String("TxtDbName"))
        return QStringLiteral("ingrese el nombre de la base de datos");
    if (n == QLatin1String("TxtServidor"))
        return QStringLiteral("ingrese el nombre del servidor e instancia");
    return QString();
}

void frmAcceso::MensajeInicial(QLineEdit *ObjTxt)
{
    if (!ObjTxt)
        return;
    // The prompt is a placeholder, so an untouched box reads as empty.
    const QString inicial = TextoInicial(ObjTxt);
    ObjTxt->setPlaceholderText(inicial);
    const QString texto = ObjTxt->text();
    if ((!inicial.isEmpty() && texto == inicial) || (!texto.isEmpty() && texto.trimmed().isEmpty()))
        ObjTxt->clear();
}

void frmAcceso::Form_Load()
{
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    llenarlist();
    for (QLineEdit *t : {TxtUserId, TxtUserPassword, TxtDbName, TxtServidor})
        MensajeInicial(t);
}

void frmAcceso::llenarlist()
{
    vb::Tail tail(QStringLiteral("FormLoad"), TrataErrorTail);
    std::vector<startup::RegistroBase> registros;
    bool existe = false;
    tail.run({
        [&] { archivo_ = startup::RutaBasesTxt(); },
        // Something other than a readable file under that name is told by
        // the read, not taken for no registered connection.
        [&] {
            const QFileInfo info(archivo_);
            existe = ExisteArchivoSinComillas(archivo_) || (info.exists() && !info.isDir());
        },
    });
    if (tail.left())
        return;
    if (!existe) {
        tail.step([&] { lstBases->clear(); });
        return;
    }
    tail.run({
        [&] { lstBases->clear(); },
        [&] { registros = startup::LeeBasesTxt(archivo_); },
        [&] {
            for (const startup::RegistroBase &r : registros) {
                campos_[0] = r.Nombre;
                campos_[1] = r.DbName;
                campos_[2] = r.Usuario;
                campos_[3] = r.Password;
                campos_[4] = r.Servidor;
                if (!r.Nombre.trimmed().isEmpty())
                    lstBases->addItem(r.Nombre);
            }
        },
        [&] {
            if (lstBases->count() > 0) {
                if (lstBases->currentRow() == 0)
                    lstBases_Click();
                else
                    lstBases->setCurrentRow(0);
            }
        },
    });
}

bool frmAcceso::DatosBase(const QString &Nombre)
{
    auto informe = [](const vb::ErrorVB &e, const QString &r) {
        TrataError(e, std::nullopt, r);
        return vb::vbAbort;
    };
    vb::Tail tail(QStringLiteral("DatosBase"), informe);
    return tail.step([&] {
        for (const startup::RegistroBase &r : startup::LeeBasesTxt(archivo_.isEmpty() ? startup::RutaBasesTxt() : archivo_)) {
            campos_[0] = r.Nombre;
            campos_[1] = r.DbName;
            campos_[2] = r.Usuario;
            campos_[3] = r.Password;
            campos_[4] = r.Servidor;
            if (r.Nombre.trimmed() == Nombre.trimmed()) {
                servidorEncontrado_ = r.Servidor;
                baseEncontrada_ = r.DbName;
                return;
            }
        }
    });
}

bool frmAcceso::ExisteBaseDeDatos(const QString &Servidor, const QString &Dbname, const QString &Usuario,
                                  const QString &Password, const QString &Proveedor)
{
    const QString servidor = servidorAlternativo_.isEmpty() ? Servidor : servidorAlternativo_;
    return startup::PruebaConexion(servidor, Dbname, Usuario, Password, Proveedor);
}

void frmAcceso::AsignarDatosBase()
{
    if (!lstBases->currentItem())
        return;
    DatosBase(lstBases->currentItem()->text().trimmed());
    const int dos = int(servidorEncontrado_.indexOf(QLatin1Char(':')));
    if (dos >= 0) {
        puerto_ = servidorEncontrado_.mid(dos + 1).trimmed();
        servidorEncontrado_ = servidorEncontrado_.left(dos).trimmed().toUpper();
    }
    TxtServidor->setText(servidorEncontrado_);
    TxtUserId->setText(QString());
    TxtUserPassword->setText(QString());
    TxtDbName->setText(baseEncontrada_);
    TxtPuerto->setText(puerto_);
}

void frmAcceso::bcAceptar_Click()
{
    Aceptar = true;
    hide();
}

void frmAcceso::bcCancelar_Click()
{
    Aceptar = false;
    hide();
    ui::EndProgram(0);
}

void frmAcceso::lstBases_Click()
{
    AsignarDatosBase();
}

void frmAcceso::lstBases_DblClick()
{
    AsignarDatosBase();
    bcAceptar_Click();
}

void frmAcceso::CmdRegistrar_Click()
{
    Registra();
}

void frmAcceso::Registra()
{
    bool saltaAlFinal = false;
    auto informe = [&](const vb::ErrorVB &e, const QString &) {
        if (ErrorQueSigue(e.Number()))
            return vb::vbIgnore;
        ui::MsgBox(QStringLiteral("SQL Server start failed.  ") + QLatin1Char('\r') + QStringLiteral("SQL-DMO error:  ")
                       + vb::Str(double(e.Number())) + QLatin1Char(' ') + e.Description(),
                   vb::vbOKOnly, ui::ApplicationTitle());
        saltaAlFinal = true;
        return vb::vbAbort;
    };
    vb::Tail tail(QStringLiteral("CmdRegistrar_Click"), informe);
    QString nombre;
    bool existe = false;
    bool leido = true;
    bool probada = false;
    bool detener = false;
    QString servidorRegistro;
    tail.run({
        [&] { nombre = startup::NombreConexion(TxtDbName->text(), TxtServidor->text()); },
        [&] {
            servidorEncontrado_.clear();
            leido = DatosBase(nombre);
            existe = !servidorEncontrado_.trimmed().isEmpty();
        },
    });
    // Unread, the file can neither be checked for the name nor safely
    // appended to: the read's message has been shown.
    if (!leido)
        return;
    if (existe && !tail.left()) {
        ui::MsgBox(QStringLiteral("La conexion que intenta registrar ya existe "), vb::vbInformation,
                   QStringLiteral("Atencion"));
        return;
    }
    tail.run({
        [&] {
            long puerto = long(util::UtilTexto::TextoAMoneda(TxtPuerto->text()).toDouble());
            if (puerto == 0)
                puerto = 1433;
            puerto_ = QString::number(puerto);
        },
        [&] {
            for (QLineEdit *t : {TxtServidor, TxtUserId, TxtUserPassword, TxtDbName})
                t->setText(t->text().trimmed());
        },
        [&] {
            // The port typed is kept with the server, which the reader parses.
            const QString s = TxtServidor->text();
            servidorRegistro = s.contains(QLatin1Char(':')) ? s : s + QLatin1Char(':') + puerto_;
        },
        [&] {
            probada = ExisteBaseDeDatos(TxtServidor->text(), TxtDbName->text().toUpper(), TxtUserId->text(),
                                        TxtUserPassword->text(), QStringLiteral("SQLOLEDB"));
        },
    });
    if (!tail.left() && probada) {
        tail.step([&] {
            GrabaDatosBase(nombre, TxtDbName->text(), TxtUserId->text(), TxtUserPassword->text(), servidorRegistro,
                           servidorAlternativo_, false);
        });
    } else if (!tail.left()) {
        tail.run({
            [&] { CierraParaReabrir(*gConexion); },
            [&] {
                gConexion->gServidor = servidorAlternativo_.isEmpty() ? TxtServidor->text() : servidorAlternativo_;
                gConexion->gUsuario = TxtUserId->text();
                gConexion->gUserPassWord = TxtUserPassword->text();
                gConexion->gDBName = TxtDbName->text();
            },
            [&] { gConexion->OpenServerADODB(false, 3, QString(), true, true); },
        });
        if (!tail.left()) {
            if (!gConexion->gOpenFlag) {
                ui::MsgBox(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR ") + TxtServidor->text()
                               + QStringLiteral(" VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO"),
                           vb::vbInformation, QStringLiteral("AVISO AL OPERADOR"));
                detener = true;
            } else {
                tail.step([&] {
                    GrabaDatosBase(nombre, TxtDbName->text(), TxtUserId->text(), TxtUserPassword->text(),
                                   servidorRegistro, servidorAlternativo_, false);
                });
            }
        }
    }
    if (detener || (tail.left() && !saltaAlFinal))
        return;

    // The data-source setup program, the list again.
    vb::Tail cierre(QStringLiteral("CmdRegistrar_Click"), [](const vb::ErrorVB &e, const QString &) {
        if (!ErrorQueSigue(e.Number()))
            ui::MsgBox(QStringLiteral("SQL Server start failed.  ") + QLatin1Char('\r') + QStringLiteral("SQL-DMO error:  ")
                           + vb::Str(double(e.Number())) + QLatin1Char(' ') + e.Description(),
                       vb::vbOKOnly, ui::ApplicationTitle());
        return vb::vbIgnore;
    });
    cierre.run({
        [&] {
            const QString programa = startup::ValorInstalacion(QStringLiteral("datasource_setup_program"), QString());
            if (programa.trimmed().isEmpty())
                return;
            const QString ruta =
                util::UtilTexto::BarraFinal(InstallationSettings::Current().programFolder()) + programa.trimmed();
            if (!QFileInfo(ruta).isFile())
                return;
            QString argumento = QStringLiteral("Server=") + TxtServidor->text() + QStringLiteral(";DB=")
                + TxtDbName->text() + QLatin1Char(';');
            argumento.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
            QString exe = ruta;
            exe.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
            ui::StartProgram(QLatin1Char('"') + exe + QStringLiteral("\" \"") + argumento + QLatin1Char('"'));
        },
        [&] { llenarlist(); },
    });
}

QString frmAcceso::ArchivoAccesoDirecto()
{
    QString escritorio = InstallationSettings::Current().value(QStringLiteral("folders"), QStringLiteral("desktop"));
    if (escritorio.trimmed().isEmpty())
        escritorio = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QDir(escritorio).filePath(data::NombreEjecutable() + QStringLiteral(".desktop"));
}

void frmAcceso::CmdLineaComando_Click()
{
    vb::Tail tail(QStringLiteral("Click"), TrataErrorTail);
    QString ruta;
    QString exe;
    tail.run({
        [&] { ruta = ArchivoAccesoDirecto(); },
        [&] {
            exe = QCoreApplication::applicationFilePath();
            if (!QFileInfo(exe).isFile())
                exe = util::UtilTexto::BarraFinal(InstallationSettings::Current().programFolder()) + data::NombreEjecutable();
        },
        [&] {
            if (!QDir().mkpath(QFileInfo(ruta).path()))
                throw vb::ErrorVB(vb::err::PathNotFound, QStringLiteral("Path not found"), QStringLiteral("Click"));
            QFile f(ruta);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw vb::ErrorVB(75, QStringLiteral("Path/File access error"), QStringLiteral("Click"));
            const QString texto = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + data::NombreEjecutable()
                + QStringLiteral("\nExec=") + ExecDesktop(exe) + QStringLiteral("\nIcon=") + exe
                + QStringLiteral("\nTerminal=false\n");
            f.write(texto.toUtf8());
            f.close();
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        },
    });
}

bool frmAcceso::EjecutarCmdRegDB(const QString &Archivo, QString &ErrDevuelto)
{
    QStringList partes = QProcess::splitCommand(Archivo);
    QProcess p;
    if (!partes.isEmpty()) {
        const QString programa = partes.takeFirst();
        p.start(programa, partes);
    }
    if (partes.isEmpty() && Archivo.trimmed().isEmpty()) {
        ErrDevuelto = QStringLiteral("Error al ejecutar el comando");
        return false;
    }
    if (!p.waitForStarted()) {
        ErrDevuelto = QStringLiteral("Error al ejecutar el comando");
        return false;
    }
    while (p.state() != QProcess::NotRunning) {
        vb::DoEvents();
        p.waitForFinished(50);
    }
    return true;
}

void frmAcceso::showModal()
{
    EnUso uso;
    ui::qt::RunModal(*this);
}

void frmAcceso::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        bcCancelar_Click();
    } else {
        QDialog::keyPressEvent(e);
    }
}

void frmAcceso::closeEvent(QCloseEvent *e)
{
    // Closing the window only hides it; Aceptar stays as it was.
    hide();
    e->accept();
}

void frmAcceso::reject()
{
    hide();
}

bool frmAcceso::eventFilter(QObject *o, QEvent *e)
{
    if (o == lstBases && e->type() == QEvent::KeyRelease)
        AsignarDatosBase();
    if (o == TxtUserId && e->type() == QEvent::FocusIn)
        MensajeInicial(TxtUserId);
    return QDialog::eventFilter(o, e);
}

void InstalaDialogoAcceso()
{
    data::EstableceDialogoAcceso([](data::CamposAcceso &c) {
        if (enUso() > 0) {
            // Asked again from inside the dialog (Registrar on a connection
            // that does not open, "try again" answered Yes): the operator is
            // already in it, so the road goes back there.
            c.Aceptar = false;
            return;
        }
        EnUso uso;
        frmAcceso &f = frmAcceso::Instancia();
        f.TxtDbName->setText(c.TxtDbName);
        f.TxtServidor->setText(c.TxtServidor);
        f.TxtUserId->setText(c.TxtUserId);
        f.TxtUserPassword->setText(c.TxtUserPassword);
        f.CboPlataformaDB->setCurrentIndex(c.CboPlataformaDB);
        ui::ShowModal(f);
        c.TxtDbName = f.TxtDbName->text();
        c.TxtServidor = f.TxtServidor->text();
        c.TxtUserId = f.TxtUserId->text();
        c.TxtUserPassword = f.TxtUserPassword->text();
        c.CboPlataformaDB = f.CboPlataformaDB->currentIndex();
        c.Aceptar = f.Aceptar;
        frmAcceso::Descarga();
    });
}
