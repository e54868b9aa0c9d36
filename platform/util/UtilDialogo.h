#pragma once
// The utility library's common dialog used as an open-file dialog: the
// caller sets the filter, the title and the two options, shows it and reads
// the chosen path ("" when cancelled). Shown through the interaction
// service, so tests script it.
#include <QString>

namespace util {

class UtilDialogo {
public:
    // "description|pattern[;pattern]|description|pattern..."
    QString Filter;
    QString DialogTitle;
    QString InitDir;
    // The numeric option: the filter shown first (1-based).
    int FilterIndex = 1;
    // The Boolean option: only a file that exists is taken.
    bool ArchivoDebeExistir = false;
    // The chosen path after ShowOpen, "" when none.
    QString FileName;

    void ShowOpen();
};

} // namespace util
