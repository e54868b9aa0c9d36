// The system object and the error dialog, driven through a scripted
// interaction service.
#include "platform/ui/Script.h"
#include "platform/util/DialogoError.h"
#include "platform/util/UtilSistema.h"
#include "platform/vb/ErrorTail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using util::UtilSistema;

// The last separator of either kind ends the folder, which keeps it, and the last dot after that
// point splits the name. So "/srv/img/art.01.png" gives "art.01" and "png", while the dot in
// "carpeta.d/archivo" belongs to the folder. A dot that opens the name, as in ".oculto", starts no
// extension, and a dot that ends it is dropped.
TEST(UtilSistema, PartesRutaSplitsEitherSeparator)
{
    struct Case {
        const char *path, *folder, *name, *ext;
    } cases[] = {
        {"C:\\Imagenes\\foto.JPG", "C:\\Imagenes\\", "foto", "JPG"},
        {"/srv/img/art.01.png", "/srv/img/", "art.01", "png"},
        {"mezcla\\de/rutas.bmp", "mezcla\\de/", "rutas", "bmp"},
        {"sinextension", "", "sinextension", ""},
        {"carpeta.d/archivo", "carpeta.d/", "archivo", ""},
        {"/home/u/.oculto", "/home/u/", ".oculto", ""},
        {"final.", "", "final", ""},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        const util::PartesDeRuta p = UtilSistema::PartesRuta(QString::fromUtf8(c.path));
        EXPECT_EQ(p.Carpeta, QString::fromUtf8(c.folder)) << c.path;
        EXPECT_EQ(p.Nombre, QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(p.Extension, QString::fromUtf8(c.ext)) << c.path;
    }
}

// The folder set here is state shared by the whole process. With or without a slash in the
// setting, the answer ends in exactly one, so callers can append a file name directly.
TEST(UtilSistema, CarpetaTemporalIsTheInstallationsWithOneSeparator)
{
    QTemporaryDir dir;
    UtilSistema::SetTempFolder(dir.path() + QStringLiteral("/"));
    EXPECT_EQ(UtilSistema::CarpetaTemporal(), dir.path() + QStringLiteral("/"));
    UtilSistema::SetTempFolder(dir.path());
    EXPECT_EQ(UtilSistema::CarpetaTemporal(), dir.path() + QStringLiteral("/"));
    // A null text drops the setting, which also leaves the default in place for later tests.
    // CarpetaTemporalPropia answers without a final slash and CarpetaTemporal adds it.
    UtilSistema::SetTempFolder(QString());
    EXPECT_EQ(UtilSistema::CarpetaTemporal(), UtilSistema::CarpetaTemporalPropia() + QStringLiteral("/"));
    EXPECT_TRUE(UtilSistema::CarpetaTemporal().startsWith(QDir::tempPath() + QStringLiteral("/maestro-articulos-")));
}

// The system's temporary folder is shared by every user: what another put
// there under our folder's name (a link, a folder of theirs, one anyone may
// write into, a file) is never written through; a folder of our own,
// closed to others, is used instead.
TEST(UtilSistema, CarpetaTemporalPropiaIsNeverAnotherUsersOrALink)
{
    // The first folder plays the shared temporary folder. The second is the target of the planted
    // link and must stay empty throughout.
    QTemporaryDir compartida, ajena;
    ASSERT_TRUE(compartida.isValid() && ajena.isValid());
    const QString nombre = QStringLiteral("maestro-articulos-") + UtilSistema::UsuarioWindows();
    // This is the name the function tries first, so each case puts its obstacle exactly there.
    const QString plantada = compartida.filePath(nombre);
    const QFile::Permissions propia = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // lstat describes the entry itself. With stat, a link to a closed folder would pass for a
    // closed folder. The result is -1 when nothing exists under the name.
    auto permisos = [](const QString &ruta) {
        struct stat st {};
        return ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };

    enum class Caso { Falta, Enlace, OtroDueno, Abierta, Archivo };
    for (Caso caso : {Caso::Falta, Caso::Enlace, Caso::OtroDueno, Caso::Abierta, Caso::Archivo}) {
        // The first call clears a folder and the second a file or a link, so each case starts with
        // the name free.
        QDir(plantada).removeRecursively();
        QFile::remove(plantada);
        bool esLaNuestra = false; // the planted name may be used
        switch (caso) {
        case Caso::Falta: esLaNuestra = true; break;
        case Caso::Enlace: ASSERT_TRUE(QFile::link(ajena.path(), plantada)); break;
        case Caso::OtroDueno:
            ASSERT_TRUE(QDir().mkdir(plantada));
            // Without root the case is skipped; the folder made for it is cleared at the start of
            // the next round.
            if (::geteuid() != 0 || ::chown(QFile::encodeName(plantada).constData(), 65534, 65534) != 0)
                continue; // only root can give a folder away
            break;
        case Caso::Abierta:
            // The mode passed to mkdir is cut by the process's umask, so the folder is opened with
            // a separate chmod. The function must bring it from 0777 back to 0700.
            ASSERT_TRUE(QDir().mkdir(plantada));
            ::chmod(QFile::encodeName(plantada).constData(), 0777);
            esLaNuestra = true; // ours: closed, then used
            break;
        case Caso::Archivo: {
            // The file is closed when this block ends, before the function meets it.
            QFile f(plantada);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            break;
        }
        }
        const QString ruta = UtilSistema::CarpetaTemporalPropia(compartida.path());
        const int c = int(caso);
        if (esLaNuestra)
            EXPECT_EQ(ruta, plantada) << c;
        else
            EXPECT_NE(ruta, plantada) << c;
        // This holds in both outcomes: a substitute folder's name begins with the planted one, so
        // it can still be recognised.
        EXPECT_TRUE(ruta.startsWith(plantada)) << c;
        EXPECT_EQ(permisos(ruta), 0700) << c;
        EXPECT_EQ(QFileInfo(ruta).isSymLink(), false) << c;
        // Qt reports the rights of the owner and those of the current user as separate flags. Both
        // sets are masked out, and any bit left over would belong to the group or to others.
        EXPECT_EQ(QFileInfo(ruta).permissions() & ~propia & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::Permissions()) << c;
        EXPECT_TRUE(QDir(ajena.path()).isEmpty()) << "nothing made through the link: " << c;
        // Asked again, the same folder: the error log stays in one place.
        EXPECT_EQ(UtilSistema::CarpetaTemporalPropia(compartida.path()), ruta) << c;
    }
}

// The script answers the calls in the order they were queued: two documents that open, one that
// fails, then a program started with the number 77. Results follow the ShellExecute convention,
// where a value above 32 means success and 32 or less an error.
TEST(UtilSistema, EjecutarShellOpensThroughTheDesktop)
{
    ui::Script script;
    script.expectOpenDocument()
        .expectOpenDocument()
        .expectOpenDocument(QString(), false)
        .expectStartProgram(77);
    const QString web = QStringLiteral("https://www.google.com/search?q=tornillo+fino");
    EXPECT_GT(UtilSistema::EjecutarShell(0, QStringLiteral("open"), web, QString(), QString(), 0), 32);
    // A quoted path with blanks, written with backslashes.
    EXPECT_GT(UtilSistema::EjecutarShell(0, QString(), QStringLiteral("\"docs\\mi informe.pdf\""), QString(),
                                         QStringLiteral("/srv"), 6),
              32);
    // This call takes the third scripted answer, the refusal, which must come back as an error
    // value.
    EXPECT_LE(UtilSistema::EjecutarShell(0, QString(), QStringLiteral("/no/hay"), QString(), QString(), 0), 32);
    // A call with parameters starts a program and so uses the last scripted answer.
    EXPECT_GT(UtilSistema::EjecutarShell(0, QStringLiteral("open"), QStringLiteral("/opt/suite/mi prog"),
                                         QStringLiteral("-x 1"), QString(), 0),
              32);
    // Other verbs (print, edit...) are not offered: nothing runs.
    EXPECT_LE(UtilSistema::EjecutarShell(0, QStringLiteral("print"), web, QString(), QString(), 0), 32);

    // Five calls were made but four reached the script, which shows that the "print" verb was
    // turned away before any interaction.
    ASSERT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(script.shown()[0].prompt, web);
    // The quotes are removed, the backslash becomes a slash and the relative path is joined to the
    // working folder "/srv".
    EXPECT_EQ(script.shown()[1].prompt, QStringLiteral("/srv/docs/mi informe.pdf"));
    // The program path is quoted because of its blank; otherwise the command would split at "mi".
    EXPECT_EQ(script.shown()[3].prompt, QStringLiteral("\"/opt/suite/mi prog\" -x 1"));
}

// The description is trimmed, the error's source becomes the title, and the routine's line is
// added only when a name is given. The value returned is the button that the script answered.
TEST(DialogoError, ShowsTheErrorAndHandsBackTheAnswer)
{
    ui::Script script;
    script.expectMsgBox(vb::vbIgnore).expectMsgBox(vb::vbYes);
    const vb::ErrorVB err(-2147217900, QStringLiteral("  Sintaxis incorrecta  "), QStringLiteral("Microsoft OLE DB"));
    EXPECT_EQ(util::DialogoError(err, vb::vbAbortRetryIgnore | vb::vbCritical, QStringLiteral("Cargar Datos")),
              vb::vbIgnore);
    EXPECT_EQ(util::DialogoError(vb::ErrorVB(5, QStringLiteral("x")), vb::vbYesNo), vb::vbYes);
    // An error numbered 0 is no error: no box.
    EXPECT_EQ(util::DialogoError(vb::ErrorVB(0, QString())), 0);

    const auto &first = script.shown()[0];
    EXPECT_EQ(first.prompt, QStringLiteral("Ha ocurrido el Siguiente Error (-2147217900) Sintaxis incorrecta"
                                           "\r\n\r\nRutina: Cargar Datos"));
    EXPECT_EQ(first.title, QStringLiteral("Microsoft OLE DB"));
    EXPECT_EQ(first.style, vb::vbAbortRetryIgnore | vb::vbCritical);
    EXPECT_EQ(script.shown()[1].prompt, QStringLiteral("Ha ocurrido el Siguiente Error (5) x"));
    EXPECT_EQ(script.shown()[1].buttons, vb::vbYesNo);
}

// Retry runs the same step again and abort ends the whole tail. The first step throws at tries 1,
// is retried and passes at tries 2. The second step throws error 6 and is answered with abort, so
// the third step's body does not run.
TEST(DialogoError, DrivesAnErrorTail)
{
    ui::Script script;
    script.expectMsgBox(vb::vbRetry, QStringLiteral("Rutina: RealizaAccion"), vb::vbAbortRetryIgnore)
        .expectMsgBox(vb::vbAbort);
    int tries = 0;
    bool reachedLast = false;
    vb::Tail tail(QStringLiteral("RealizaAccion"), util::DialogoErrorReport());
    tail.step([&] {
        if (++tries == 1)
            throw vb::ErrorVB(13, QStringLiteral("No coinciden los tipos"));
    });
    tail.step([&] { throw vb::ErrorVB(6, QStringLiteral("Desbordamiento")); });
    tail.step([&] { reachedLast = true; });
    EXPECT_EQ(tries, 2);      // retried once
    EXPECT_FALSE(reachedLast); // abort left the procedure
}

} // namespace
