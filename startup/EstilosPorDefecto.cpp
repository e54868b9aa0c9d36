// The program's own style sheets, one per skin number, written into the
// program's Styles folder on request so that a fresh installation has them.
#include "startup/Estilos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace startup {

namespace {

struct Hoja {
    // Relative to the Styles folder; it may include a subfolder.
    const char *ruta;
    // Written up to its first zero byte, so the text cannot contain one.
    const char *texto;
};

// Each path must equal the one that ArchivoDeEstilo and HojaDeEstilo arrive at for a skin, or the
// file is written but not found; skin 4 is a folder plus a settings file, hence
// iTunes/Normalitunes.ini. Each text must stay within kLargoMaximoHoja, or HojaDeEstilo returns
// nothing for it.
const Hoja kHojas[] = {
    {"Vista.cjstyles", R"(QWidget { background-color: #eef3fa; color: #1e2a3a; }
QPushButton { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfeff, stop:1 #d6e4f5);
              border: 1px solid #7f9db9; border-radius: 3px; padding: 3px 10px; }
QPushButton:hover { border-color: #3c7fb1; }
QLineEdit, QComboBox, QListWidget { background-color: white; border: 1px solid #a5b8d0; }
QStatusBar { background-color: #dbe6f4; }
)"},
    {"WinXP.Luna.cjstyles", R"(QWidget { background-color: #ece9d8; color: #000000; }
QPushButton { background-color: #f5f4ea; border: 1px solid #003c74; border-radius: 3px; padding: 3px 10px; }
QPushButton:hover { border-color: #e5a01a; }
QLineEdit, QComboBox, QListWidget { background-color: white; border: 1px solid #7f9db9; }
QStatusBar { background-color: #ece9d8; }
)"},
    {"WinXP.Royale.cjstyles", R"(QWidget { background-color: #ebe9ed; color: #000000; }
QPushButton { background-color: #f7f7f9; border: 1px solid #335ea8; border-radius: 3px; padding: 3px 10px; }
QLineEdit, QComboBox, QListWidget { background-color: white; border: 1px solid #335ea8; }
QStatusBar { background-color: #dcdfe8; }
)"},
    {"iTunes/Normalitunes.ini", R"(QWidget { background-color: #e6e6e6; color: #222222; }
QPushButton { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fafafa, stop:1 #c8c8c8);
              border: 1px solid #8c8c8c; border-radius: 4px; padding: 3px 10px; }
QLineEdit, QComboBox, QListWidget { background-color: white; border: 1px solid #9a9a9a; }
QStatusBar { background-color: #d2d2d2; }
)"},
    {"Office2007.cjstyles", R"(QWidget { background-color: #dfe9f5; color: #15428b; }
QPushButton { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #c3d9f3);
              border: 1px solid #8db2e3; border-radius: 2px; padding: 3px 10px; }
QLineEdit, QComboBox, QListWidget { background-color: white; border: 1px solid #a4bed4; }
QStatusBar { background-color: #c9dbf2; }
)"},
};

} // namespace

bool InstalaEstilosPorDefecto(const QString &carpetaPrograma)
{
    const QDir estilos(QDir(carpetaPrograma).filePath(QStringLiteral("Styles")));
    // A failure is remembered while the loop goes on, so the remaining sheets are still tried.
    bool ok = true;
    for (const Hoja &h : kHojas) {
        const QString ruta = estilos.filePath(QString::fromLatin1(h.ruta));
        // Existence is tested, not content, so a sheet the user has edited survives.
        if (QFileInfo::exists(ruta))
            continue;
        // Creates the folder that holds this file, so Styles and Styles/iTunes both appear as
        // needed; mkpath also succeeds when the folder is already there.
        if (!QDir().mkpath(QFileInfo(ruta).path())) {
            ok = false;
            continue;
        }
        QFile f(ruta);
        // write gives -1 on error. The file is closed by QFile's destructor at the end of each
        // pass.
        if (!f.open(QIODevice::WriteOnly) || f.write(h.texto) < 0)
            ok = false;
    }
    // True also when every sheet was already there and nothing was written.
    return ok;
}

} // namespace startup
