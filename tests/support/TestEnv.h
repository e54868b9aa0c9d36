#pragma once
// A private temporary folder for one test: the installation settings,
// data, temporary and program folders all point into it, so no test writes
// into the source tree or the user's home.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testenv {

class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    // Folder with the repository's sources (for sql/ and fixtures).
    static QString sourceDir();

private:
    QTemporaryDir dir_;
    QByteArray saved_[5];
};

// Points the installation settings, data, temporary and program folders
// (and the suite's INI file) into folder, making the folders: the layout
// of TempHome, for a folder that outlives the process too.
void UsaCarpeta(const QString &folder);

// The batches of one of the program's view scripts (sql/scripts/<name>),
// split at its GO lines as the program runs them.
QStringList ProgramScriptBatches(const QString &name);

} // namespace testenv
